#include "SettingsMerge.h"

#include "PropertyList.h"
#include "base/SharedLog.h"

#include <QStringList>

namespace qm {

namespace {

using State = SettingsFile::Contents::State;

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

QVariantMap SettingsMerge::load()
{
    const SettingsFile::Contents contents = m_file.read();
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
    const SettingsFile::Contents contents = m_file.read(m_fileBytes);
    switch (contents.state) {
    case State::Read:
        outside = takeInValues(inUse, contents.values);
        m_fileBytes = contents.bytes;
        break;
    case State::Unchanged:
        break;
    case State::Unreadable:
    case State::Damaged:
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
    } else if (m_file.write(bytes)) {
        m_changedHere.clear();
        m_fileBytes = bytes;
    }
    return outside;
}

} // namespace qm
