#pragma once
// The store's side of its file, which other programs may change too: what the file held when this
// program last read or wrote it, and which keys were changed here since. Each write reads the file
// again first and puts only this program's changes over what it holds then; every other key takes
// the file's value, as if it had been changed here. When another program puts its file in place before
// the new one takes it, that file stays, and the write starts over from what it holds; after a bounded
// number of such rounds the write leaves the file to the other program and its change waits for the
// next write. A file that doesn't parse may be half way through another program's write: it is read
// again until it does, and counts as damaged only when it still doesn't once that write would have
// ended. Not safe by itself: the store calls it under its lock.

#include "SettingsFile.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace qm {

// A key's stored value before and after; an invalid QVariant stands for "absent".
struct SettingsChange {
    QString key;
    QVariant oldValue;
    QVariant newValue;
};

class SettingsMerge {
public:
    explicit SettingsMerge(QString filePath);

    // The values in the file at start-up: none for a missing file; a damaged one is set aside and logged.
    // Temporary files left beside it by writes that never finished are removed first.
    QVariantMap load();

    // Puts what changed in the file since it was last read or written here into 'inUse' and returns
    // those changes. A missing file takes nothing away; a damaged one (perhaps half written) is set
    // aside at the next write.
    std::vector<SettingsChange> takeIn(QVariantMap& inUse);

    // Writes 'inUse', in which 'key' was just changed, over the file as it is now; returns the changes
    // made elsewhere that were taken in first. When the write fails, or is left to another program that
    // kept changing the file, the key stays changed here, so that a change elsewhere doesn't undo it
    // before a later write gets it into the file.
    std::vector<SettingsChange> write(QVariantMap& inUse, const QString& key);

    const QString& path() const { return m_file.path(); }

    // Runs in every write between the read of the file and the new file taking its place (tests stand
    // another program's write in there).
    void setPauseBeforeReplace(std::function<void()> pause) { m_pauseBeforeReplace = std::move(pause); }
    // The file itself, whose seams tests set.
    SettingsFile& file() { return m_file; }

private:
    // The file, read again while it doesn't parse until the settle time has passed.
    SettingsFile::Contents readSettled() const;
    // The file's keys that weren't changed here replace the values in use.
    std::vector<SettingsChange> takeInValues(QVariantMap& inUse, const QVariantMap& inFile) const;

    SettingsFile m_file;
    // Keys changed here and not yet in the file (a write failed).
    QSet<QString> m_changedHere;
    // The file as last read or written here, to tell changes made elsewhere from this program's own.
    QByteArray m_fileBytes;
    std::function<void()> m_pauseBeforeReplace;
};

} // namespace qm
