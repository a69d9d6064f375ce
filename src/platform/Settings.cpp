#include "Settings.h"

#include "PropertyList.h"
#include "SettingsFileWatcher.h"
#include "base/SharedLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QUrl>

namespace qm {

namespace {

QString envOr(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// Values are kept in the kinds a property list can hold, so that a value reads back the same after the
// file has been written and loaded again (observers compare old and new values).
QVariant normalized(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QVariant(v.toLongLong());
    case QMetaType::Float:
        return QVariant(v.toDouble());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant& item : v.toList())
            out.append(normalized(item));
        return out;
    }
    case QMetaType::QVariantMap: {
        QVariantMap out;
        const QVariantMap in = v.toMap();
        for (auto it = in.constBegin(); it != in.constEnd(); ++it)
            out.insert(it.key(), normalized(it.value()));
        return out;
    }
    case QMetaType::QUrl:
        return QVariant(v.toUrl().isLocalFile() ? v.toUrl().toLocalFile() : v.toUrl().toString());
    default:
        return v;
    }
}

// A file that can't be used: a damaged one is kept for the operator under another name, instead of being
// overwritten at the next change; either is logged with what the store does instead.
void setAsideOrReport(const SettingsFile& file, const SettingsFile::Contents& contents, const QString& instead)
{
    if (contents.state == SettingsFile::Contents::State::Damaged) {
        const QString aside = file.setAside();
        QM_ERROR(QStringLiteral("Settings file ") + file.path() + QStringLiteral(" is damaged; set aside as ") + aside
            + QStringLiteral(", ") + instead);
    } else {
        QM_ERROR(QStringLiteral("Can't read settings file ") + file.path() + QStringLiteral(": ") + contents.error
            + QStringLiteral(", ") + instead);
    }
}

} // namespace

Settings::Settings(QString filePath)
    : m_file(std::move(filePath))
{
    load();
}

Settings::~Settings()
{
    delete m_watcher;
}

QString Settings::standardFilePath()
{
#ifdef Q_OS_MACOS
    return QDir::homePath() + QStringLiteral("/Library/Preferences/org.quellmark.quellmark.plist");
#else
    return envOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"))
        + QStringLiteral("/Quellmark/org.quellmark.quellmark.plist");
#endif
}

Settings& Settings::standard()
{
    static Settings store(standardFilePath());
    [[maybe_unused]] static const bool watching = [] {
        store.watchFile();
        return true;
    }();
    return store;
}

void Settings::load()
{
    const SettingsFile::Contents contents = m_file.read();
    switch (contents.state) {
    case SettingsFile::Contents::State::Missing:
    case SettingsFile::Contents::State::Unchanged:
        return;
    case SettingsFile::Contents::State::Read:
        m_stored = contents.values;
        m_fileBytes = contents.bytes;
        return;
    case SettingsFile::Contents::State::Unreadable:
    case SettingsFile::Contents::State::Damaged:
        setAsideOrReport(m_file, contents, QStringLiteral("starting from the defaults"));
        return;
    }
}

void Settings::watchFile()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        QM_ERROR(QStringLiteral("Settings file ") + m_file.path()
            + QStringLiteral(" is not watched: changes made elsewhere are taken in at the next write"));
        return;
    }
    if (m_watcher)
        return;
    // A child of the application, so that it ends with the event loop that serves it even when this
    // store outlives the application (the standard store does).
    m_watcher = new SettingsFileWatcher(
        m_file.path(), [this] { takeInOutsideChanges(); }, application);
}

void Settings::takeInOutsideChanges()
{
    std::vector<Call> calls;
    {
        std::lock_guard lock(m_mutex);
        const SettingsFile::Contents contents = m_file.read(m_fileBytes);
        // A missing file takes nothing away; a damaged one (perhaps half written) is set aside at the next write.
        if (contents.state != SettingsFile::Contents::State::Read)
            return;
        m_fileBytes = contents.bytes;
        calls = callsForLocked(takeInLocked(contents.values));
    }
    call(calls);
}

std::vector<Settings::Change> Settings::takeInLocked(const QVariantMap& inFile)
{
    QStringList keys = m_stored.keys() + inFile.keys();
    keys.sort();
    keys.removeDuplicates();
    std::vector<Change> changes;
    for (const QString& key : std::as_const(keys)) {
        if (m_changedHere.contains(key))
            continue;
        const QVariant inUse = m_stored.value(key);
        const QVariant there = inFile.value(key);
        if (inUse.isValid() == there.isValid() && (!inUse.isValid() || inUse == there))
            continue;
        if (there.isValid())
            m_stored.insert(key, there);
        else
            m_stored.remove(key);
        changes.push_back({ key, inUse, there });
    }
    if (!changes.empty()) {
        QStringList keys;
        for (const Change& c : changes)
            keys.append(c.key);
        QM_DEBUG(QStringLiteral("Settings changed elsewhere: ") + keys.join(QStringLiteral(", ")));
    }
    return changes;
}

std::vector<Settings::Change> Settings::writeLocked()
{
    std::vector<Change> outside;
    const SettingsFile::Contents contents = m_file.read(m_fileBytes);
    switch (contents.state) {
    case SettingsFile::Contents::State::Read:
        outside = takeInLocked(contents.values);
        m_fileBytes = contents.bytes;
        break;
    case SettingsFile::Contents::State::Unchanged:
        break;
    case SettingsFile::Contents::State::Unreadable:
    case SettingsFile::Contents::State::Damaged:
        setAsideOrReport(m_file, contents, QStringLiteral("writing the settings in use"));
        break;
    case SettingsFile::Contents::State::Missing:
        // Nothing to keep: the settings in use are written whole.
        break;
    }
    // Every key not changed here now holds what the file holds, so the values in use are the file's
    // with this program's changes on top.
    const QByteArray bytes = PropertyList::toXml(m_stored);
    const bool inFile = contents.state == SettingsFile::Contents::State::Read
        || contents.state == SettingsFile::Contents::State::Unchanged;
    if (inFile && bytes == contents.bytes) {
        m_changedHere.clear();
    } else if (m_file.write(bytes)) {
        m_changedHere.clear();
        m_fileBytes = bytes;
    }
    return outside;
}

std::vector<Settings::Call> Settings::callsForLocked(const std::vector<Change>& changes) const
{
    std::vector<Call> calls;
    for (const Change& change : changes)
        for (const auto& entry : m_observers)
            if (entry.key == change.key)
                calls.push_back({ change, entry.observer });
    return calls;
}

void Settings::call(const std::vector<Call>& calls)
{
    for (const Call& c : calls)
        (*c.observer)(c.change.oldValue, c.change.newValue);
}

void Settings::registerDefaults(const QVariantMap& defaults)
{
    std::lock_guard lock(m_mutex);
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
        m_defaults.insert(it.key(), normalized(it.value()));
}

QVariant Settings::object(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_stored.constFind(key);
    if (it != m_stored.constEnd())
        return it.value();
    return m_defaults.value(key);
}

QVariant Settings::storedObject(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_stored.value(key);
}

bool Settings::isStored(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_stored.contains(key);
}

void Settings::change(const QString& key, const QVariant& given)
{
    const QVariant value = normalized(given);
    std::vector<Call> calls;
    {
        std::lock_guard lock(m_mutex);
        const QVariant old = m_stored.value(key);
        if (value.isValid())
            m_stored.insert(key, value);
        else
            m_stored.remove(key);
        std::vector<Change> changes;
        if (old.isValid() || value.isValid()) {
            m_changedHere.insert(key);
            changes = writeLocked();
        }
        changes.push_back({ key, old, value });
        calls = callsForLocked(changes);
    }
    call(calls);
}

void Settings::set(const QString& key, const QVariant& value)
{
    change(key, value);
}

void Settings::remove(const QString& key)
{
    change(key, QVariant());
}

Settings::ObserverId Settings::observe(const QString& key, Observer observer)
{
    std::lock_guard lock(m_mutex);
    const ObserverId id = m_nextObserverId++;
    m_observers.push_back({ id, key, std::make_shared<Observer>(std::move(observer)) });
    return id;
}

void Settings::unobserve(ObserverId id)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observers, [id](const ObserverEntry& e) { return e.id == id; });
}

} // namespace qm
