#include "SettingsMerge.h"

#include "PropertyList.h"
#include "base/SharedLog.h"

#include <QElapsedTimer>
#include <QStringList>

#include <thread>

namespace qm {

namespace {

using State = SettingsFile::Contents::State;

// How often a file that doesn't parse is read again while another program may still be writing it.
constexpr std::chrono::milliseconds kRereadInterval { 2 };
// A write that finds the file changed elsewhere each time it is ready to replace it leaves it to the
// other program after this many rounds: its change waits for the next write.
constexpr int kWriteRounds = 32;

// A file that can't be used: a damaged one is kept for the operator under another name, instead of being
// overwritten at the next change; either is logged with what the store does instead.
void setAsideOrReport(const SettingsFile& file, const SettingsFile::Contents& contents, const QString& instead)
{
    if (contents.state == State::Damaged) {
        const QString aside = file.setAside();
        QM_ERROR(QStringLiteral("Settings file ") + file.path() + QStringLiteral(" is damaged; set aside as ") + aside
            + QStringLiteral(", ") + instead);
    } else {
        QM_ERROR(QStringLiteral("Can't read settings file ") + file.path() + QStringLiteral(": ") + contents.error
            + QStringLiteral(", ") + instead);
    }
}

} // namespace

SettingsMerge::SettingsMerge(QString filePath)
    : m_file(std::move(filePath))
{
}

SettingsFile::Contents SettingsMerge::readSettled() const
{
    QElapsedTimer waited;
    waited.start();
    SettingsFile::Contents contents = m_file.read(m_fileBytes);
    while (contents.state == State::Damaged && !waited.hasExpired(SettingsFile::settleTime.count())) {
        std::this_thread::sleep_for(kRereadInterval);
        contents = m_file.read(m_fileBytes);
    }
    return contents;
}

QVariantMap SettingsMerge::load()
{
    if (const int removed = m_file.removeStaleTemporaries(std::chrono::system_clock::now()); removed > 0)
        QM_INFO(QStringLiteral("Removed %1 temporary settings file(s) left beside ").arg(removed) + m_file.path()
            + QStringLiteral(" by writes that never finished"));
    const SettingsFile::Contents contents = readSettled();
    switch (contents.state) {
    case State::Missing:
    case State::Unchanged:
        return {};
    case State::Read:
        m_fileBytes = contents.bytes;
        return contents.values;
    case State::Unreadable:
    case State::Damaged:
        setAsideOrReport(m_file, contents, QStringLiteral("starting from the defaults"));
        return {};
    }
    return {};
}

std::vector<SettingsChange> SettingsMerge::takeIn(QVariantMap& inUse)
{
    const SettingsFile::Contents contents = m_file.read(m_fileBytes);
    if (contents.state != State::Read)
        return {};
    m_fileBytes = contents.bytes;
    return takeInValues(inUse, contents.values);
}

std::vector<SettingsChange> SettingsMerge::takeInValues(QVariantMap& inUse, const QVariantMap& inFile) const
{
    QStringList keys = inUse.keys() + inFile.keys();
    keys.sort();
    keys.removeDuplicates();
    std::vector<SettingsChange> changes;
    for (const QString& key : std::as_const(keys)) {
        if (m_changedHere.contains(key))
            continue;
        const QVariant here = inUse.value(key);
        const QVariant there = inFile.value(key);
        if (here.isValid() == there.isValid() && (!here.isValid() || here == there))
            continue;
        if (there.isValid())
            inUse.insert(key, there);
        else
            inUse.remove(key);
        changes.push_back({ key, here, there });
    }
    if (!changes.empty()) {
        QStringList changed;
        for (const SettingsChange& c : changes)
            changed.append(c.key);
        QM_DEBUG(QStringLiteral("Settings changed elsewhere: ") + changed.join(QStringLiteral(", ")));
    }
    return changes;
}

std::vector<SettingsChange> SettingsMerge::write(QVariantMap& inUse, const QString& key)
{
    m_changedHere.insert(key);
    std::vector<SettingsChange> outside;
    for (int round = 1; round <= kWriteRounds; ++round) {
        SettingsFile::Contents contents = readSettled();
        switch (contents.state) {
        case State::Read: {
            std::vector<SettingsChange> taken = takeInValues(inUse, contents.values);
            outside.insert(outside.end(), taken.begin(), taken.end());
            m_fileBytes = contents.bytes;
            break;
        }
        case State::Unchanged:
            break;
        case State::Damaged:
            setAsideOrReport(m_file, contents, QStringLiteral("writing the settings in use"));
            // What is at the path now (nothing, once set aside) is what the new file replaces.
            contents.stamp = m_file.stamp();
            break;
        case State::Unreadable:
            setAsideOrReport(m_file, contents, QStringLiteral("writing the settings in use"));
            break;
        case State::Missing:
            // Nothing to keep: the settings in use are written whole.
            break;
        }
        // Every key not changed here now holds what the file holds, so the values in use are the file's
        // with this program's changes on top.
        const QByteArray bytes = PropertyList::toXml(inUse);
        const bool inFile = contents.state == State::Read || contents.state == State::Unchanged;
        if (inFile && bytes == contents.bytes) {
            m_changedHere.clear();
            return outside;
        }
        if (m_pauseBeforeReplace)
            m_pauseBeforeReplace();
        switch (m_file.write(bytes, contents)) {
        case SettingsFile::Written::Done:
            m_changedHere.clear();
            m_fileBytes = bytes;
            return outside;
        case SettingsFile::Written::Failed:
            return outside;
        case SettingsFile::Written::ChangedMeanwhile:
            QM_DEBUG(QStringLiteral("Settings file ") + m_file.path()
                + QStringLiteral(" changed elsewhere while it was written; merging again"));
            break;
        }
    }
    QM_ERROR(QStringLiteral("Settings file ") + m_file.path()
        + QStringLiteral(" kept changing elsewhere while it was written; it stays as the other program wrote it, "
                         "and this program's changes go into it at its next write"));
    return outside;
}

} // namespace qm
