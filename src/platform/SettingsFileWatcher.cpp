#include "SettingsFileWatcher.h"

#include "SettingsFile.h"

#include <QDir>
#include <QFileInfo>

namespace qm {

SettingsFileWatcher::SettingsFileWatcher(QString path, std::function<void()> changed, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_folder(QFileInfo(m_path).absolutePath())
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettingsFile::settleTime);
    connect(&m_settle, &QTimer::timeout, this, [this, changed = std::move(changed)] {
        rewatch();
        changed();
    });
    const auto event = [this] {
        rewatch();
        m_settle.start();
    };
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, event);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, event);
    // The folder is made now, as the first write would, so that a file made there later is seen.
    if (QDir().mkpath(m_folder))
        m_watcher.addPath(m_folder);
    rewatch();
}

void SettingsFileWatcher::rewatch()
{
    // The watch follows the file that has the name now, not one that was renamed over or removed.
    if (!m_watcher.files().isEmpty())
        m_watcher.removePath(m_path);
    if (QFileInfo::exists(m_path))
        m_watcher.addPath(m_path);
}

} // namespace qm
