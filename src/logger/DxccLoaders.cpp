// The four DXCC loaders of Logger: each finds its program's DXCC data, fills the table through the
// reader for that format, and tells the operator what is missing.

#include "Logger.h"

#include "AetherCountryFile.h"
#include "ClublogDxccDatabase.h"
#include "MacLoggerDxccList.h"
#include "RUMlogDxccDatabase.h"
#include "Utf8TextFile.h"

#include "platform/Alerts.h"
#include "platform/Application.h"
#include "platform/Workspace.h"
#include "base/SharedLog.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace qm {

namespace {

// The folder that holds the found application.
QString applicationFolder(const QString& applicationPath)
{
    return QFileInfo(applicationPath).path();
}

} // namespace

void Logger::MLDXinit()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = documents + QStringLiteral("/MLDX_logs/data_files/dxcclist.dat");
    auto file = Utf8TextFile::read(path);
    if (!file.text) {
        // The folder is spelt both ways in the wild; on a case-sensitive volume they are two places.
        path = documents + QStringLiteral("/MLDX_Logs/data_files/dxcclist.dat");
        file = Utf8TextFile::read(path);
    }
    if (!file.text) {
        m_platform.alerts->showCritical(
            file.error, QStringLiteral("Please check that MacLoggerDX is properly installed"));
        QM_ERROR(QStringLiteral("DXCCfile: ") + path);
        if (!file.error.isEmpty())
            QM_ERROR(file.error);
        return;
    }
    MacLoggerDxccList::parse(*file.text, m_dxccList);
    QM_DEBUG(QStringLiteral("dxccFile = ") + path);
    if (m_dbFile)
        QM_DEBUG(QStringLiteral("dbFile = ") + *m_dbFile);
}

void Logger::RUMloginit()
{
    const auto application = Workspace::applicationPath(QStringLiteral("RUMlog"));
    if (!application) {
        m_platform.alerts->showCritical(QStringLiteral("Can't find RUMlog DXCC information"),
            QStringLiteral("Please check that RUMlog is installed"));
        QM_ERROR("Can't find RUMlog DXCC file");
        return;
    }
    const QString path = applicationFolder(*application) + QStringLiteral("/DXCC.rsd");
    QM_DEBUG(QStringLiteral("DXCC file: ") + path);
    QM_DEBUG(QStringLiteral("DB file: ") + path);
    if (!RUMlogDxccDatabase::load(path, m_dxccList)) {
        m_platform.alerts->showCritical(QStringLiteral("Can't find RUMlog DXCC.rsd"),
            QStringLiteral("Please check that RUMlog is properly installed"));
        QM_ERROR("Can't find DXCC.rsd");
        if (m_platform.application)
            m_platform.application->terminate();
        return;
    }
    QM_DEBUG(QStringLiteral("dxccFile = ") + path);
    if (m_dbFile)
        QM_DEBUG(QStringLiteral("dbFile = ") + *m_dbFile);
}

void Logger::RUMlogNGinit()
{
    const auto application = Workspace::applicationPath(QStringLiteral("RUMlogNG"));
    if (!application) {
        m_platform.alerts->showCritical(QStringLiteral("Can't find RUMlogNG DXCC information"),
            QStringLiteral("Please check that RUMlogNG is installed"));
        QM_ERROR("Can't find RUMlogNG DXCC file");
        return;
    }
    // The bundle is taken as RUMlogNG.app beside whatever bundle the search found.
    const QString path
        = applicationFolder(*application) + QStringLiteral("/RUMlogNG.app/Contents/Resources/ClublogDXCC.db");
    QM_DEBUG(QStringLiteral("DB file: ") + path);
    if (!ClublogDxccDatabase::load(path, m_dxccList)) {
        m_platform.alerts->showCritical(QStringLiteral("Can't find RUMlogNG DXCC.rsd"),
            QStringLiteral("Please check that RUMlogNG is properly installed"));
        QM_ERROR("Can't open RUMlogNG DXCC file");
        if (m_platform.application)
            m_platform.application->terminate();
        return;
    }
    QM_DEBUG(QStringLiteral("dxccFile = ") + path);
    if (m_dbFile)
        QM_DEBUG(QStringLiteral("dbFile = ") + *m_dbFile);
}

void Logger::Aetherinit()
{
    const auto application = Workspace::applicationPath(QStringLiteral("Aether"));
    if (!application) {
        m_platform.alerts->showCritical(QStringLiteral("Can't find Aether DXCC information"),
            QStringLiteral("Please check that Aether is installed"));
        QM_ERROR("Can't find Aether DXCC file");
        return;
    }
    const QString path = applicationFolder(*application) + QStringLiteral("/Aether.app/Contents/Resources/cty.csv");
    const auto file = Utf8TextFile::read(path);
    if (!file.text) {
        m_platform.alerts->showCritical(file.error, QStringLiteral("Please check that Aether is properly installed"));
        QM_ERROR(QStringLiteral("DXCCfile: ") + path);
        QM_ERROR(file.error);
        return;
    }
    AetherCountryFile::parse(*file.text, m_dxccList);
    QM_DEBUG(QStringLiteral("dxccFile = ") + path);
    if (m_dbFile)
        QM_DEBUG(QStringLiteral("dbFile = ") + *m_dbFile);
}

} // namespace qm
