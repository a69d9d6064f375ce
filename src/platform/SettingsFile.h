#pragma once
// The settings file itself: read whole, written whole in place of the old one, set aside when damaged.

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <utility>

namespace qm {

class SettingsFile {
public:
    // How long another program may take to write the file once (truncate, write, rename): a burst of
    // changes within it is one change, and a file that doesn't parse may still be half way through.
    static constexpr std::chrono::milliseconds settleTime { 100 };

    explicit SettingsFile(QString path);

    // Which file the path names and how it was last written: a file put in its place, or written again
    // where it is, has another stamp (unless it was rewritten to the same size within one tick of the
    // clock that stamps writes).
    struct Stamp {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const Stamp&) const = default;
    };

    struct Contents {
        // Unchanged: the file holds the bytes the caller knows, which are not parsed again.
        enum class State { Missing, Unreadable, Damaged, Read, Unchanged };
        State state = State::Missing;
        QByteArray bytes;
        QVariantMap values; // when Read
        QString error; // when Unreadable
        Stamp stamp; // of the file as it was opened, before its bytes were read
    };
    Contents read(const QByteArray& known = {}) const;
    Stamp stamp() const;

    enum class Written { Done, Failed, ChangedMeanwhile };
    // A new file takes the old one's place only once every byte of it is on the disk: a write that
    // can't finish (a full disk) leaves the old file whole (Failed, with an ERROR line). It takes the
    // place of the file 'over' describes (what the new one was made from) and of no other. The file is
    // compared with 'over' first; then, where there was none, the new one is placed only while there
    // still is none; otherwise the two change places in one step and the file that comes out is compared
    // with 'over' again. When another program has put its own file there meanwhile, that file stays or
    // goes back in its place and this program's is removed (ChangedMeanwhile: read the file again and
    // merge). Where the file system can't exchange two files, a plain rename follows the comparison.
    Written write(const QByteArray& bytes, const Contents& over) const;

    // Keeps a damaged file for the operator under a ".damaged" name (made unique when one is there);
    // returns that name.
    QString setAside() const;

    // A write's temporary file is named "<file>.quellmark-temp-" and 16 hexadecimal digits: a name that
    // no person or other program picks, so that the clean-up below can tell the program's own files.
    static constexpr const char* temporaryMarker = "quellmark-temp-";
    static constexpr int temporaryDigits = 16;

    // How long a temporary file of a write may stand unchanged before it counts as left by a write that
    // never finished (the process ended between making it and putting it in place).
    static constexpr std::chrono::minutes staleAge { 1 };
    // Removes the temporary files of this program's writes (by their name) beside the file that are older
    // than 'staleAge' at 'now' and that no write holds any more; returns how many.
    int removeStaleTemporaries(std::chrono::system_clock::time_point now) const;

    const QString& path() const { return m_path; }

    // Seams for tests: a call right before the new file takes the old one's place (after the last look
    // at the file), and the plain rename that serves where the file system can't exchange two files.
    void setBeforePlace(std::function<void()> call) { m_beforePlace = std::move(call); }
    void setPlainRenameOnly(bool plain) { m_plainRenameOnly = plain; }

private:
    bool isStill(const Contents& over) const;

    QString m_path;
    std::function<void()> m_beforePlace;
    bool m_plainRenameOnly = false;
};

} // namespace qm
