#pragma once
// Watches one file by its path, also across the file being deleted or renamed and made anew: WSJT-X writes
// a new ALL.TXT or wsjtx_log.adi after the operator, or a tool that rotates logs, has moved the old one
// away. While the path names no file its folder is watched, and the new file is watched from the moment it
// appears; both moments are logged. A file put in the old one's place in one step (renamed over it) is
// watched in its place at once. Lives on the GUI thread.
//
// The system reports changes of a file's attributes (touch, chmod, a backup or sync tool) like writes:
// telling them apart is for the reader of the file, which sees whether anything was written.

#include "FileMark.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <optional>

namespace qm {

class FileWatch : public QObject {
    Q_OBJECT

public:
    explicit FileWatch(QString path, QObject* parent = nullptr);

    // Begins watching the file; false, with nothing watched, when the system refuses.
    bool start();

    const QString& path() const { return m_path; }

Q_SIGNALS:
    // The file at the path may have changed, or the path names a file again.
    void changed();
    // The path named no file when looked at: whatever appears there next is a new file.
    void vanished();

private:
    void fileChanged();
    void folderChanged();
    bool watchFile();
    // Lets go of the file and watches the folder for a new one.
    void waitForFile();

    QString m_path;
    QString m_folder;
    QFileSystemWatcher m_watcher;
    std::optional<FileIdentity> m_identity; // of the file watched; nothing while waiting for one
};

} // namespace qm
