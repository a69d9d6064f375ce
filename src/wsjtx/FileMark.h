#pragma once
// What a change event needs to know of a watched file to tell a write from a touch (a backup or sync tool,
// chmod), and a file that grew by appending from one that was replaced or rewritten: which file the path
// names (device and inode), its size and its last bytes.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace qm {

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;

    // The file 'path' names now; nothing when there is none.
    static std::optional<FileIdentity> of(const QString& path);

    bool operator==(const FileIdentity&) const = default;
};

struct FileMark {
    static constexpr qint64 kTail = 64;

    FileIdentity identity;
    qint64 size = 0;
    QByteArray tail; // the last kTail bytes (all of a smaller file)

    // The mark of an open file; nothing when it can't be read.
    static std::optional<FileMark> of(QFile& file);

    // Whether 'file', marked 'now', is this file with bytes only appended since: the same file, no smaller,
    // and this mark's last bytes still where they were.
    bool grewInto(QFile& file, const FileMark& now) const;

    bool operator==(const FileMark&) const = default;
};

} // namespace qm
