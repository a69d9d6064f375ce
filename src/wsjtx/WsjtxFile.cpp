#include "WsjtxFile.h"

#include "AdifLogReader.h"
#include "AllTxtReader.h"
#include "AppShell.h"
#include "FileEventRunner.h"
#include "FileWatch.h"
#include "ReadFailureAlert.h"
#include "WsjtxRecords.h"
#include "base/SharedLog.h"
#include "logger/Logger.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/Settings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace qm {

namespace {

const QString kPleaseCheck = QStringLiteral("Please check your preferences");

} // namespace

WsjtxFile::WsjtxFile(const Platform& platform, AppShell& shell, std::shared_ptr<const StationServices> services,
    std::shared_ptr<QsoRepeats> qsoRepeats, QObject* parent)
    : WsjtxInterface(platform, shell, std::move(services), std::move(qsoRepeats), parent)
{
    if (const auto marks = openBoth())
        watchBoth(marks->first, marks->second);
}

// Handlers still running find the object gone.
WsjtxFile::~WsjtxFile() = default;

std::optional<std::pair<FileMark, FileMark>> WsjtxFile::openBoth()
{
    const std::optional<QString> directory = m_platform.settings->url(QStringLiteral("WSJTX directory"));
    if (!directory) {
        // A damaged setting names no folder: nothing to open, and the operator is told as for a missing file.
        fileNotExistAlert(QStringLiteral("ALL.TXT"));
        return std::nullopt;
    }
    m_allTxtPath = *directory + QStringLiteral("/ALL.TXT");
    m_adifLogPath = *directory + QStringLiteral("/wsjtx_log.adi");
    // Opened to learn that each can be read and how each is when the watch begins (what is in
    // wsjtx_log.adi then was handed on before); every event opens its file again and closes it at once.
    QFile allTxt(m_allTxtPath);
    const std::optional<FileMark> allTxtMark = allTxt.open(QIODevice::ReadOnly) ? FileMark::of(allTxt) : std::nullopt;
    if (!allTxtMark) {
        fileNotExistAlert(m_allTxtPath);
        return std::nullopt;
    }
    QFile adifLog(m_adifLogPath);
    const std::optional<FileMark> adifLogMark
        = adifLog.open(QIODevice::ReadOnly) ? FileMark::of(adifLog) : std::nullopt;
    if (!adifLogMark) {
        allTxt.close();
        fileNotExistAlert(m_adifLogPath);
        return std::nullopt;
    }
    return std::pair { *allTxtMark, *adifLogMark };
}

void WsjtxFile::watchBoth(const FileMark& allTxt, const FileMark& adifLog)
{
    auto allTxtWatch = std::make_unique<FileWatch>(m_allTxtPath);
    auto adifLogWatch = std::make_unique<FileWatch>(m_adifLogPath);
    for (FileWatch* watch : { allTxtWatch.get(), adifLogWatch.get() }) {
        if (!watch->start()) {
            // Never half-watching: both watches go.
            QM_ERROR(QStringLiteral("Can't watch ") + watch->path());
            return;
        }
    }
    QM_DEBUG(QStringLiteral("Notifications for ") + m_allTxtPath + QStringLiteral(" created"));
    QM_DEBUG(QStringLiteral("Notifications for ") + m_adifLogPath + QStringLiteral(" created"));

    const QPointer<WsjtxFile> self(this);
    auto allTxtReader = std::make_shared<AllTxtReader>(m_allTxtPath, allTxt);
    m_allTxtEvents = std::make_unique<FileEventRunner>(
        [self, reader = allTxtReader, failure = ReadFailureAlert(m_platform.alerts)]() mutable {
            allTxtChanged(*reader, failure, self);
        });
    m_adifLog = std::make_shared<AdifLogReader>(m_adifLogPath, adifLog);
    m_adifLogEvents = std::make_unique<FileEventRunner>(
        [reader = m_adifLog, failure = ReadFailureAlert(m_platform.alerts), platform = m_platform, shell = &m_shell,
            repeats = m_qsoRepeats]() mutable { adifLogChanged(*reader, failure, platform, *shell, *repeats); });

    connect(allTxtWatch.get(), &FileWatch::changed, this, [this] { m_allTxtEvents->changed(); });
    connect(adifLogWatch.get(), &FileWatch::changed, this, [this] { m_adifLogEvents->changed(); });
    connect(allTxtWatch.get(), &FileWatch::vanished, this, [reader = allTxtReader] { reader->fileGone(); });
    connect(adifLogWatch.get(), &FileWatch::vanished, this, [reader = m_adifLog] { reader->fileGone(); });
    m_allTxtWatch = std::move(allTxtWatch);
    m_adifLogWatch = std::move(adifLogWatch);
    m_active = true;
    wsjtxInfo();
}

void WsjtxFile::allTxtChanged(AllTxtReader& reader, ReadFailureAlert& failure, const QPointer<WsjtxFile>& owner)
{
    QElapsedTimer started;
    started.start();
    AllTxtReader::Result result = reader.read();
    if (result.unchanged)
        return;
    if (!result.period) {
        failure.failed(reader.path(), result.error);
        return;
    }
    failure.passed();
    Dispatch::main([owner, period = std::move(*result.period), started] {
        if (owner && owner->m_active)
            owner->takePeriod(period, started);
    });
}

void WsjtxFile::adifLogChanged(
    AdifLogReader& reader, ReadFailureAlert& failure, const Platform& platform, AppShell& shell, QsoRepeats& repeats)
{
    const AdifLogReader::Records records = reader.readNew();
    if (records.kind == AdifLogReader::Records::Kind::Unchanged)
        return;
    if (records.kind == AdifLogReader::Records::Kind::Failed) {
        failure.failed(reader.path(), records.error);
        return;
    }
    failure.passed();
    // A record finished while "Log QSOs" is off is passed over for good, like one of before the watch.
    if (records.qsos.isEmpty() || !platform.settings->boolean(QStringLiteral("Log QSOs")))
        return;
    // The shell's Logger of this moment; a replacement on the GUI thread leaves this one alive until done.
    const std::shared_ptr<Logger> logger = shell.logger();
    if (!logger)
        QM_ERROR(QStringLiteral("No logging program to hand %1 QSO(s) to").arg(records.qsos.size()));
    // Whatever became of each QSO is told to the operator. A QSO handed on in this run already (a log put back
    // after it was deleted holds the newest ones again) is passed over; one that didn't reach the log is
    // forgotten, as on the UDP road.
    for (const QVariantMap& qso : records.qsos) {
        const std::optional<QsoRepeats::Key> key = QsoRepeats::of(qso);
        if (key && repeats.isRepeat(*key))
            continue;
        const std::optional<QString> outcome
            = logger ? logger->logQSO(qso) : std::optional<QString>(QStringLiteral("no logging program was ready"));
        if (outcome && key)
            repeats.writeFailed(*key);
        shell.qsoHandedOn(qso, outcome);
    }
}

void WsjtxFile::takePeriod(const AllTxtPeriod& period, const QElapsedTimer& eventStart)
{
    m_intake->checkOwnCalls(period.lines, period.messageWord);
    for (const QVariantMap& record : period.records) {
        QM_VERBOSE(QStringLiteral("Object = ") + describeRecord(record));
        m_intake->takeFromFile(record, eventStart);
    }
}

void WsjtxFile::stop()
{
    if (m_active) {
        m_allTxtWatch.reset();
        m_adifLogWatch.reset();
        m_active = false;
        m_intake->retire();
        QM_DEBUG(QStringLiteral("Notifications for ") + m_allTxtPath + QStringLiteral(" canceled"));
        QM_DEBUG(QStringLiteral("Notifications for ") + m_adifLogPath + QStringLiteral(" canceled"));
    }
    wsjtxInfo();
}

void WsjtxFile::reply(qint64 row)
{
    Q_UNUSED(row);
}

void WsjtxFile::wsjtxInfo()
{
    m_shell.setWsjtxInfo(m_active ? std::optional<QString>(QStringLiteral("WSJTX files found")) : std::nullopt);
}

void WsjtxFile::fileNotExistAlert(const QString& path)
{
    QM_ERROR(QStringLiteral("Can't open ") + path);
    if (m_platform.alerts)
        m_platform.alerts->showCritical(QStringLiteral("Can't open ") + QFileInfo(path).fileName(), kPleaseCheck);
}

void WsjtxFile::waitForHandlers() const
{
    if (m_allTxtEvents)
        m_allTxtEvents->waitForIdle();
    if (m_adifLogEvents)
        m_adifLogEvents->waitForIdle();
}

} // namespace qm
