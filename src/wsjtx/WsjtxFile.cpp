#include "WsjtxFile.h"

#include "AdifLogReader.h"
#include "AllTxtReader.h"
#include "AppShell.h"
#include "FileEventRunner.h"
#include "logger/Logger.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/Settings.h"
#include "wsjtx/shared/SharedLog.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace qm {

namespace {

const QString kPleaseCheck = QStringLiteral("Please check your preferences");

// A file that can't be read at an event: the operator learns why; the worker waits for the dismissal.
void readFailed(Alerts* alerts, const QString& error)
{
    if (alerts)
        alerts->showCritical(error, kPleaseCheck);
    QM_ERROR(error);
}

QString describe(const QVariantMap& record)
{
    QString text;
    QDebug(&text).nospace() << record;
    return text;
}

} // namespace

WsjtxFile::WsjtxFile(
    const Platform& platform, AppShell& shell, std::shared_ptr<const StationServices> services, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_shell(shell)
    , m_services(std::move(services))
    , m_intake(std::make_shared<CqIntake>(*platform.settings, shell, m_services))
{
    if (openBoth())
        watchBoth();
}

WsjtxFile::~WsjtxFile()
{
    // Handlers still running find the object gone; answers of the intake's workers are dropped.
    m_intake->retire();
}

bool WsjtxFile::openBoth()
{
    const std::optional<QString> directory = m_platform.settings->url(QStringLiteral("WSJTX directory"));
    if (!directory) {
        // A damaged setting names no folder: nothing to open, and the operator is told as for a missing file.
        fileNotExistAlert(QStringLiteral("ALL.TXT"));
        return false;
    }
    m_allTxtPath = *directory + QStringLiteral("/ALL.TXT");
    m_adifLogPath = *directory + QStringLiteral("/wsjtx_log.adi");
    // Opened only to learn that each can be read; every event opens its file again and closes it at once.
    QFile allTxt(m_allTxtPath);
    if (!allTxt.open(QIODevice::ReadOnly)) {
        fileNotExistAlert(m_allTxtPath);
        return false;
    }
    QFile adifLog(m_adifLogPath);
    if (!adifLog.open(QIODevice::ReadOnly)) {
        allTxt.close();
        fileNotExistAlert(m_adifLogPath);
        return false;
    }
    return true;
}

void WsjtxFile::watchBoth()
{
    auto watcher = std::make_unique<QFileSystemWatcher>();
    for (const QString& path : { m_allTxtPath, m_adifLogPath }) {
        if (!watcher->addPath(path)) {
            // Never half-watching: the watcher and whatever it holds go with it.
            QM_ERROR(QStringLiteral("Can't watch ") + path);
            return;
        }
    }
    QM_DEBUG(QStringLiteral("Notifications for ") + m_allTxtPath + QStringLiteral(" created"));
    QM_DEBUG(QStringLiteral("Notifications for ") + m_adifLogPath + QStringLiteral(" created"));

    const QPointer<WsjtxFile> self(this);
    m_allTxtEvents = std::make_unique<FileEventRunner>(
        [self, path = m_allTxtPath, alerts = m_platform.alerts] { allTxtChanged(path, alerts, self); });
    m_adifLog = std::make_shared<AdifLogReader>(m_adifLogPath);
    m_adifLogEvents
        = std::make_unique<FileEventRunner>([reader = m_adifLog, path = m_adifLogPath, platform = m_platform,
                                                shell = &m_shell] { adifLogChanged(path, *reader, platform, *shell); });

    connect(watcher.get(), &QFileSystemWatcher::fileChanged, this, &WsjtxFile::fileChanged);
    m_watcher = std::move(watcher);
    m_active = true;
    wsjtxInfo();
}

void WsjtxFile::allTxtChanged(const QString& path, Alerts* alerts, const QPointer<WsjtxFile>& owner)
{
    QElapsedTimer started;
    started.start();
    QM_DEBUG(path + QStringLiteral(" changed"));
    AllTxtReader::Result result = AllTxtReader::read(path);
    if (!result.period) {
        readFailed(alerts, result.error);
        return;
    }
    Dispatch::main([owner, period = std::move(*result.period), started] {
        if (owner && owner->m_active)
            owner->takePeriod(period, started);
    });
}

void WsjtxFile::adifLogChanged(const QString& path, AdifLogReader& reader, const Platform& platform, AppShell& shell)
{
    QM_DEBUG(path + QStringLiteral(" changed"));
    const AdifLogReader::Newest newest = reader.readNewest();
    if (newest.kind == AdifLogReader::Newest::Kind::Failed) {
        readFailed(platform.alerts, newest.error);
        return;
    }
    if (newest.kind != AdifLogReader::Newest::Kind::New || !platform.settings->boolean(QStringLiteral("Log QSOs")))
        return;
    // The shell's Logger of this moment; a replacement on the GUI thread leaves this one alive until done.
    if (const std::shared_ptr<Logger> logger = shell.logger()) {
        reader.handedOn(newest.line);
        logger->logQSO(newest.qso);
    }
}

void WsjtxFile::fileChanged(const QString& path)
{
    // The watcher lets go of a file that was deleted or renamed, and tells so as a change: that is no
    // write, and the watch stays ended until the interface is restarted.
    if (!m_active || !m_watcher->files().contains(path))
        return;
    if (path == m_allTxtPath)
        m_allTxtEvents->changed();
    else if (path == m_adifLogPath)
        m_adifLogEvents->changed();
}

void WsjtxFile::takePeriod(const AllTxtPeriod& period, const QElapsedTimer& eventStart)
{
    for (const QString& line : period.lines)
        checkOwnCall(line);
    for (const QVariantMap& record : period.records) {
        QM_VERBOSE(QStringLiteral("Object = ") + describe(record));
        m_intake->takeFromFile(record, eventStart);
    }
}

void WsjtxFile::checkOwnCall(const QString& line)
{
    Settings& settings = *m_platform.settings;
    if (!settings.boolean(QStringLiteral("Notification for own call")))
        return;
    const std::optional<QString> call = settings.string(QStringLiteral("Call"));
    if (!call)
        return;
    const QString own = call->toUpper();
    QM_VERBOSE(QStringLiteral("Looking for ") + own);
    if (!line.contains(own, Qt::CaseSensitive))
        return;
    // Word 5 of a decode line is the first word of the message.
    const QStringList words = AllTxtReader::words(line);
    if (words.size() <= 6 || words.at(5) != own)
        return;
    const QString& caller = words.at(6);
    QM_DEBUG(own + QStringLiteral(" called by ") + caller);
    m_shell.sendNotification(QStringLiteral("You are being called by ") + caller, QString(""));
}

void WsjtxFile::stop()
{
    if (m_active) {
        m_watcher.reset();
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
