// What the file interface hands on when ALL.TXT changed: the newest period of the input (ALL.TXT's text,
// read as the reader reads a file's decoded text) goes through the own-call check of its lines and its
// records into a CQ intake with its worker enrichment, as at a change event.
//
// What every input needs (the application, the settings, the services) is made once; the worker road runs
// on the input's own thread (InlineDispatch.cpp), and each input leaves no work behind it.

#include "FuzzSupport.h"
#include "WsjtxStandIns.h"

#include "platform/Dispatch.h"
#include "platform/Utf8Text.h"
#include "wsjtx/AllTxtReader.h"

using namespace qm;

namespace {

Settings* settings = nullptr;
std::shared_ptr<const StationServices> services;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The detailed lines carry a whole record several times over for each record: at that level they would
    // take most of every input's time. The datagram target makes a record's description.
    fuzz::setUp(LogLevel::Info);
    settings = fuzz::linkSettings(fuzz::writeScratch(QStringLiteral("settings.plist"), {}));
    services = std::make_shared<fuzz::AnsweringServices>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QString> text = Utf8Text::decode(fuzz::bytesOf(data, size), Utf8Text::InitialBom::Drop);
    if (!text)
        return 0;
    const AllTxtPeriod period = AllTxtReader::scanText(*text);

    static fuzz::QuietShell shell;
    auto intake = std::make_shared<CqIntake>(*settings, shell, services);
    QElapsedTimer eventStart;
    eventStart.start();
    intake->checkOwnCalls(period.lines, period.messageWord);
    for (const QVariantMap& record : period.records)
        intake->takeFromFile(record, eventStart);
    fuzz::drain(*intake);
    Dispatch::waitForDone();
    return 0;
}
