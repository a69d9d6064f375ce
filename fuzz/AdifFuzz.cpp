// WSJT-X's wsjtx_log.adi as the file interface reads it: the newest record line from the end of the
// file and its fields, then the field reader on every line of the input.

#include "FuzzSupport.h"

#include "wsjtx/AdifLogReader.h"

using namespace qm;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    AdifLogReader reader(fuzz::writeScratch(QStringLiteral("wsjtx_log.adi"), bytes));
    const AdifLogReader::Newest newest = reader.readNewest();
    if (newest.kind == AdifLogReader::Newest::Kind::New)
        reader.handedOn(newest.line);
    reader.readNewest();

    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        AdifLogReader::isRecordLine(line);
        AdifLogReader::fields(line);
    }
    return 0;
}
