// Aether's cty.csv as the loader reads it: the file's bytes as UTF-8 text, then the country records.

#include "FuzzSupport.h"

#include "logger/AetherCountryFile.h"
#include "logger/Utf8TextFile.h"

using namespace qm;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto file = Utf8TextFile::read(fuzz::writeScratch(QStringLiteral("cty.csv"), fuzz::bytesOf(data, size)));
    if (!file.text)
        return 0;
    DxccTable table;
    AetherCountryFile::parse(*file.text, table);
    return 0;
}
