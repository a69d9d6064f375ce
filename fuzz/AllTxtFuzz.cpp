// WSJT-X's ALL.TXT as the file interface handles a change event: the period read from the end of the file
// (with a small first chunk, so the backward reader grows its reads across line and UTF-8 boundaries),
// then what the event hands on: the own-call check of each line and the period's records into a CQ
// intake with its worker enrichment.

#include "FuzzSupport.h"
#include "WsjtxStandIns.h"

#include "wsjtx/AllTxtReader.h"
#include "wsjtx/BackwardLineReader.h"

#include <cstdlib>

using namespace qm;

namespace {

Settings* settings = nullptr;

// The backward reader must hand out exactly the pieces of the whole decoded file, newest first.
void checkPieces(const QString& path)
{
    QString error;
    const std::optional<QString> whole = BackwardLineReader::readWhole(path, &error);
    if (!whole)
        return;
    BackwardLineReader reader(path, 7);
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    settings = fuzz::linkSettings(fuzz::writeScratch(QStringLiteral("settings.plist"), {}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeScratch(QStringLiteral("ALL.TXT"), fuzz::bytesOf(data, size));
    const AllTxtReader::Result result = AllTxtReader::read(path);
    checkPieces(path);
    if (!result.period)
        return 0;

    fuzz::QuietShell shell;
    auto intake = std::make_shared<CqIntake>(*settings, shell, std::make_shared<fuzz::AnsweringServices>());
    QElapsedTimer eventStart;
    eventStart.start();
    for (const QString& line : result.period->lines)
        AllTxtReader::words(line);
    for (const QVariantMap& record : result.period->records)
        intake->takeFromFile(record, eventStart);
    fuzz::drain(*intake);
    return 0;
}
