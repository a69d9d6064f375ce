// The four DXCC loaders of Logger: each finds its program's DXCC data, fills the table through the
// reader for that format, and tells the operator what is missing.

#include "Logger.h"

#include "AetherCountryFile.h"
#include "ClublogDxccDatabase.h"
#include "MacLoggerDxccList.h"
#include "RUMlogDxccDatabase.h"
#include "Utf8TextFile.h"

#include "base/SharedLog.h"
#include "platform/Alerts.h"
#include "platform/Application.h"
#include "platform/Workspace.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <initializer_list>
#include <source_location>

namespace qm {

namespace {

// What a loader tells the operator and the log. Its lines carry the loader's name, as the loader's own
// lines do, so the log says which program's data failed.
class LoadReport {
public:
    enum class Then { GoOn, Terminate };

    LoadReport(const Platform& platform, const char* loader)
        : m_platform(platform)
        , m_loader(loader)
    {
    }

    // No DXCC data, no entity for any CQ: a critical alert, then the error lines, and the end of the
    // program where the loader asks for it.
    void missing(const QString& message, const QString& information, std::initializer_list<QString> errors,
        Then then = Then::GoOn, std::source_location where = std::source_location::current()) const
    {
        m_platform.alerts->showCritical(message, information);
        for (const QString& error : errors)
            write(LogLevel::Error, error, where);
        if (then == Then::Terminate && m_platform.application)
            m_platform.application->terminate();
    }

    void loaded(const QString& dxccFile, const std::optional<QString>& dbFile,
        std::source_location where = std::source_location::current()) const
    {
        write(LogLevel::Debug, QStringLiteral("dxccFile = ") + dxccFile, where);
        if (dbFile)
            write(LogLevel::Debug, QStringLiteral("dbFile = ") + *dbFile, where);
    }

    // The folder that holds the program's application; absent, and said so, when there is none.
    std::optional<QString> applicationFolder(
        const QString& program, std::source_location where = std::source_location::current()) const
    {
        const auto application = Workspace::applicationPath(program);
        if (!application) {
            missing(QStringLiteral("Can't find %1 DXCC information").arg(program),
                QStringLiteral("Please check that %1 is installed").arg(program),
                { QStringLiteral("Can't find %1 DXCC file").arg(program) }, Then::GoOn, where);
            return std::nullopt;
        }
        return QFileInfo(*application).path();
    }

private:
    void write(LogLevel level, const QString& line, const std::source_location& where) const
    {
        if (sharedLog().shouldLog(level))
            sharedLog().write(level, line, m_loader, where.file_name(), static_cast<int>(where.line()));
    }

    const Platform& m_platform;
    const char* m_loader;
};

} // namespace

void Logger::MLDXinit()
{
    const LoadReport report(m_platform, __func__);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = documents + QStringLiteral("/MLDX_logs/data_files/dxcclist.dat");
    auto file = Utf8TextFile::read(path);
    if (!file.text) {
        // The folder is spelt both ways in the wild; on a case-sensitive volume they are two places.
        path = documents + QStringLiteral("/MLDX_Logs/data_files/dxcclist.dat");
        file = Utf8TextFile::read(path);
    }
    if (!file.text) {
        report.missing(file.error, QStringLiteral("Please check that MacLoggerDX is properly installed"),
            { QStringLiteral("DXCCfile: ") + path, file.error });
        return;
    }
    MacLoggerDxccList::parse(*file.text, m_dxccList);
    report.loaded(path, m_dbFile);
}

void Logger::RUMloginit()
{
    const LoadReport report(m_platform, __func__);
    const auto folder = report.applicationFolder(QStringLiteral("RUMlog"));
    if (!folder)
        return;
    const QString path = *folder + QStringLiteral("/DXCC.rsd");
    QM_DEBUG(QStringLiteral("DXCC file: ") + path);
    QM_DEBUG(QStringLiteral("DB file: ") + path);
    if (!RUMlogDxccDatabase::load(path, m_dxccList)) {
        report.missing(QStringLiteral("Can't find RUMlog DXCC.rsd"),
            QStringLiteral("Please check that RUMlog is properly installed"), { QStringLiteral("Can't find DXCC.rsd") },
            LoadReport::Then::Terminate);
        return;
    }
    report.loaded(path, m_dbFile);
}

void Logger::RUMlogNGinit()
{
    const LoadReport report(m_platform, __func__);
    const auto folder = report.applicationFolder(QStringLiteral("RUMlogNG"));
    if (!folder)
        return;
    // The bundle is taken as RUMlogNG.app beside whatever bundle the search found.
    const QString path = *folder + QStringLiteral("/RUMlogNG.app/Contents/Resources/ClublogDXCC.db");
    QM_DEBUG(QStringLiteral("DB file: ") + path);
    if (!ClublogDxccDatabase::load(path, m_dxccList)) {
        report.missing(QStringLiteral("Can't find RUMlogNG DXCC.rsd"),
            QStringLiteral("Please check that RUMlogNG is properly installed"),
            { QStringLiteral("Can't open RUMlogNG DXCC file") }, LoadReport::Then::Terminate);
        return;
    }
    report.loaded(path, m_dbFile);
}

void Logger::Aetherinit()
{
    const LoadReport report(m_platform, __func__);
    const auto folder = report.applicationFolder(QStringLiteral("Aether"));
    if (!folder)
        return;
    const QString path = *folder + QStringLiteral("/Aether.app/Contents/Resources/cty.csv");
    const auto file = Utf8TextFile::read(path);
    if (!file.text) {
        report.missing(file.error, QStringLiteral("Please check that Aether is properly installed"),
            { QStringLiteral("DXCCfile: ") + path, file.error });
        return;
    }
    AetherCountryFile::parse(*file.text, m_dxccList);
    report.loaded(path, m_dbFile);
}

} // namespace qm
