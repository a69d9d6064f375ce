// MacLoggerDX's dxcclist.dat as the loader reads it: the file's bytes as UTF-8 text, then the lines.

#include "FuzzSupport.h"

#include "logger/MacLoggerDxccList.h"
#include "logger/Utf8TextFile.h"

using namespace qm;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto file
        = Utf8TextFile::read(fuzz::writeScratch(QStringLiteral("dxcclist.dat"), fuzz::bytesOf(data, size)));
    if (!file.text)
        return 0;
    DxccTable table;
    MacLoggerDxccList::parse(*file.text, table);
    return 0;
}
