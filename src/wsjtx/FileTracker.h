#pragma once
// What the reader of a watched file keeps of it from one change event to the next: the file as the last
// event left it, and whether the watch has seen the path name no file since. Each event opens the file
// anew and learns from it whether anything was written at all (a touch, a chmod or a backup tool changes
// nothing that is read), and whether it is the file of the last event grown by appending or another one.

#include "FileMark.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>

#include <mutex>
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
        std::optional<QDateTime> goneAt; // when it was first seen so since the last event
        qsizetype gone = 0; // how often
    };

    // Opens 'file' (at the path) and tells what happened to it since the last event.
    Event begin(QFile& file) const;
    // The event has read the file: the next one is measured against it.
    void end(const Event& event);

    // The path was seen naming no file at 'at'. Any thread. A new file may get the inode of the old one, so
    // this is what tells them apart.
    void fileGone(const QDateTime& at = QDateTime::currentDateTimeUtc());
    const QString& path() const { return m_path; }

private:
    QString m_path;
    std::optional<FileMark> m_mark;
    mutable std::mutex m_goneMutex;
    QList<QDateTime> m_gone; // when the path was seen naming no file, since an event last took them into account
};

} // namespace qm
