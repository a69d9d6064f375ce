#include "FileWatch.h"

#include "base/SharedLog.h"

#include <QFileInfo>

namespace qm {

FileWatch::FileWatch(QString path, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_folder(QFileInfo(m_path).absolutePath())
{
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::fileChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::folderChanged);
}

bool FileWatch::start()
{
    return watchFile();
}

bool FileWatch::watchFile()
{
    if (m_watcher.files().contains(m_path))
        m_watcher.removePath(m_path);
    m_identity = FileIdentity::of(m_path);
    if (!m_identity || !m_watcher.addPath(m_path)) {
        m_identity.reset();
        return false;
    }
    return true;
}

void FileWatch::fileChanged()
{
    if (!m_identity)
        return; // a report that was on its way while the file went
    const std::optional<FileIdentity> now = FileIdentity::of(m_path);
    if (!now) {
        // Deleted or renamed: the system has let go of it, or will. Nothing is read until a new one is there.
        QM_ERROR(m_path + QStringLiteral(" is gone (deleted or renamed): waiting for WSJT-X to write a new one"));
        waitForFile();
        Q_EMIT vanished();
        folderChanged(); // it may be there again already
        return;
    }
    if (*now != *m_identity || !m_watcher.files().contains(m_path)) {
        QM_ERROR(m_path + QStringLiteral(" was replaced by another file: watching the new one"));
        if (!watchFile()) {
            waitForFile();
            return;
        }
    }
    Q_EMIT changed();
}

void FileWatch::waitForFile()
{
    if (m_watcher.files().contains(m_path))
        m_watcher.removePath(m_path);
    m_identity.reset();
    if (!m_watcher.directories().contains(m_folder) && !m_watcher.addPath(m_folder))
        QM_ERROR(QStringLiteral("Can't watch ") + m_folder + QStringLiteral(": ") + m_path
            + QStringLiteral(" won't be read again until the WSJT-X interface is restarted"));
}

void FileWatch::folderChanged()
{
    if (m_identity || !FileIdentity::of(m_path))
        return;
    if (!watchFile())
        return; // gone again already, or refused: the next change of the folder tries again
    m_watcher.removePath(m_folder);
    QM_INFO(m_path + QStringLiteral(" is there again: watching it"));
    Q_EMIT changed();
}

} // namespace qm
