// The four DXCC loaders of Logger: each finds its program's DXCC data, fills the table through the
// reader for that format, and tells the operator what is missing.

#include "Logger.h"

#include "AetherCountryFile.h"
#include "ClublogDxccDatabase.h"
#include "MacLoggerDxccList.h"
#include "RUMlogDxccDatabase.h"
#include "Utf8TextFile.h"

#include "base/SharedLog.h"
#include "logstatus/StatusLog.h"
#include "platform/Alerts.h"
#include "platform/Application.h"
#include "platform/Workspace.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <initializer_list>
#include <source_location>

namespace qm {

namespace {

// What a loader tells the operator and the log, and the two ways a loader gets its data: a text file
// it reads whole, or a database that its reader opens. Its lines carry the loader's name, as the
// loader's own lines do, so the log says which program's data failed.
class LoadReport {
public:
    enum class Then { GoOn, Terminate };

    LoadReport(const Platform& platform, const char* loader, QString program, const std::optional<QString>& dbFile)
        : m_platform(platform)
        , m_log(loader)
        , m_program(std::move(program))
        , m_dbFile(dbFile)
    {
    }

    // 'file' in the folder that holds the program's application; absent, and said so, when there is none.
    std::optional<QString> besideApplication(
        const QString& file, std::source_location where = std::source_location::current()) const
    {
        const auto application = Workspace::applicationPath(m_program);
        if (!application) {
            missing(QStringLiteral("Can't find %1 DXCC information").arg(m_program),
                QStringLiteral("Please check that %1 is installed").arg(m_program),
                { QStringLiteral("Can't find %1 DXCC file").arg(m_program) }, Then::GoOn, where);
            return std::nullopt;
        }
        return QFileInfo(*application).path() + file;
    }

    // The first of 'paths' that reads as text goes to 'parse'; when none does, the alert says why the last
    // one didn't.
    template <typename Parse>
    void fromTextFile(std::initializer_list<QString> paths, Parse parse,
        std::source_location where = std::source_location::current()) const
    {
        QString path;
        Utf8TextFile::Result file;
        for (const QString& candidate : paths) {
            path = candidate;
            file = Utf8TextFile::read(path);
            if (file.text)
                break;
        }
        if (!file.text) {
            missing(file.error, installedProperly(), { QStringLiteral("DXCCfile: ") + path, file.error }, Then::GoOn,
                where);
            return;
        }
        parse(*file.text);
        loaded(path, where);
    }

    // A database 'load' can't open ends the program after the alert: without it no CQ finds its entity.
    template <typename Load>
    void fromDatabase(const QString& path, Load load, const QString& message, const QString& error,
        std::source_location where = std::source_location::current()) const
    {
        if (!load(path)) {
            missing(message, installedProperly(), { error }, Then::Terminate, where);
            return;
        }
        loaded(path, where);
    }

private:
    // No DXCC data, no entity for any CQ: a critical alert, then the error lines, and the end of the
    // program where the loader asks for it.
    void missing(const QString& message, const QString& information, std::initializer_list<QString> errors, Then then,
        const std::source_location& where) const
    {
        m_platform.alerts->showCritical(message, information);
        for (const QString& error : errors)
            m_log.error(error, where);
        if (then == Then::Terminate && m_platform.application)
            m_platform.application->terminate();
    }

    void loaded(const QString& dxccFile, const std::source_location& where) const
    {
        m_log.progress(QStringLiteral("dxccFile = ") + dxccFile, where);
        if (m_dbFile)
            m_log.progress(QStringLiteral("dbFile = ") + *m_dbFile, where);
    }

    QString installedProperly() const
    {
        return QStringLiteral("Please check that %1 is properly installed").arg(m_program);
    }

    const Platform& m_platform;
    StatusLog m_log;
    QString m_program;
    const std::optional<QString>& m_dbFile;
};

} // namespace

void Logger::MLDXinit()
{
    const LoadReport report(m_platform, __func__, QStringLiteral("MacLoggerDX"), m_dbFile);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The folder is spelt both ways in the wild; on a case-sensitive volume they are two places.
    report.fromTextFile({ documents + QStringLiteral("/MLDX_logs/data_files/dxcclist.dat"),
                            documents + QStringLiteral("/MLDX_Logs/data_files/dxcclist.dat") },
        [this](const QString& text) { MacLoggerDxccList::parse(text, m_dxccList); });
}

void Logger::RUMloginit()
{
    const LoadReport report(m_platform, __func__, QStringLiteral("RUMlog"), m_dbFile);
    const auto path = report.besideApplication(QStringLiteral("/DXCC.rsd"));
    if (!path)
        return;
    QM_DEBUG(QStringLiteral("DXCC file: ") + *path);
    QM_DEBUG(QStringLiteral("DB file: ") + *path);
    report.fromDatabase(
        *path, [this](const QString& file) { return RUMlogDxccDatabase::load(file, m_dxccList); },
        QStringLiteral("Can't find RUMlog DXCC.rsd"), QStringLiteral("Can't find DXCC.rsd"));
}

void Logger::RUMlogNGinit()
{
    const LoadReport report(m_platform, __func__, QStringLiteral("RUMlogNG"), m_dbFile);
    // The bundle is taken as RUMlogNG.app beside whatever bundle the search found.
    const auto path = report.besideApplication(QStringLiteral("/RUMlogNG.app/Contents/Resources/ClublogDXCC.db"));
    if (!path)
        return;
    QM_DEBUG(QStringLiteral("DB file: ") + *path);
    report.fromDatabase(
        *path, [this](const QString& file) { return ClublogDxccDatabase::load(file, m_dxccList); },
        QStringLiteral("Can't find RUMlogNG DXCC.rsd"), QStringLiteral("Can't open RUMlogNG DXCC file"));
}

void Logger::Aetherinit()
{
    const LoadReport report(m_platform, __func__, QStringLiteral("Aether"), m_dbFile);
    if (const auto path = report.besideApplication(QStringLiteral("/Aether.app/Contents/Resources/cty.csv")))
        report.fromTextFile({ *path }, [this](const QString& text) { AetherCountryFile::parse(text, m_dxccList); });
}

} // namespace qm
