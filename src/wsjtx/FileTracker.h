#pragma once
// What the reader of a watched file keeps of it from one change event to the next: the file as the last
// event left it, and whether the watch has seen the path name no file since. Each event opens the file
// anew and learns from it whether anything was written at all (a touch, a chmod or a backup tool changes
// nothing that is read), and whether it is the file of the last event grown by appending or another one.

#include "FileMark.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <optional>

namespace qm {

class FileTracker {
public:
    // 'start' is the file as the watch found it when it began, when known.
    explicit FileTracker(QString path, std::optional<FileMark> start = std::nullopt);

    struct Event {
        enum class Kind {
            Failed, // 'error' says why, in words for the operator
            Unchanged, // the same file with the same size and last bytes: nothing was written
            Appended, // the file of the last event, with bytes appended
            Other, // another file, or written anew, or the first that is known of it
        };
        Kind kind = Kind::Failed;
        QString error;
        FileMark mark; // of the file now
        bool wasGone = false; // the path was seen naming no file since the last event
        int gone = 0;
    };

    // Opens 'file' (at the path) and tells what happened to it since the last event.
    Event begin(QFile& file) const;
    // The event has read the file: the next one is measured against it.
    void end(const Event& event);

    // The path was seen naming no file. Any thread. A new file may get the inode of the old one, so this is
    // what tells them apart.
    void fileGone() { ++m_gone; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    std::optional<FileMark> m_mark;
    std::atomic<int> m_gone = 0; // times the path was seen naming no file
    int m_goneSeen = 0; // of those, the ones an event has taken into account
};

} // namespace qm
