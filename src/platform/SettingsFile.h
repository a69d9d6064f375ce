#pragma once
// The settings file itself: read whole, written whole in place of the old one, set aside when damaged.

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace qm {

class SettingsFile {
public:
    explicit SettingsFile(QString path);

    struct Contents {
        // Unchanged: the file holds the bytes the caller knows, which are not parsed again.
        enum class State { Missing, Unreadable, Damaged, Read, Unchanged };
        State state = State::Missing;
        QByteArray bytes;
        QVariantMap values; // when Read
        QString error; // when Unreadable
    };
    Contents read(const QByteArray& known = {}) const;

    // A new file takes the old one's place only once every byte of it is on the disk: a write that
    // can't finish (a full disk) leaves the old file whole. False, with an ERROR line, when it failed.
    bool write(const QByteArray& bytes) const;

    // Keeps a damaged file for the operator under a ".damaged" name (made unique when one is there);
    // returns that name.
    QString setAside() const;

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

} // namespace qm
