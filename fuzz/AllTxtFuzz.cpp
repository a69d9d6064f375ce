// WSJT-X's ALL.TXT as the file interface reads it after a change event: from the end of the file with a
// small first chunk (so the backward reader grows its reads across line and UTF-8 boundaries), and whole.

#include "FuzzSupport.h"

#include "wsjtx/AllTxtReader.h"
#include "wsjtx/BackwardLineReader.h"

#include <cstdlib>

using namespace qm;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeScratch(QStringLiteral("ALL.TXT"), fuzz::bytesOf(data, size));
    const AllTxtReader::Result result = AllTxtReader::read(path);

    // The backward reader must hand out exactly the pieces of the whole decoded file, newest first.
    QString error;
    const std::optional<QString> whole = BackwardLineReader::readWhole(path, &error);
    BackwardLineReader reader(path, 7);
    if (whole) {
        const QStringList pieces = whole->split(QLatin1Char('\n'));
        for (qsizetype i = pieces.size() - 1; i >= 0; --i) {
            const std::optional<QString> piece = reader.next();
            if (!piece || *piece != pieces.at(i))
                std::abort();
        }
        if (reader.next())
            std::abort();
        AllTxtReader::scanText(*whole);
    }
    (void)result;
    return 0;
}
