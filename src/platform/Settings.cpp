/*
 * Holds the settings in memory beside registered defaults and hands each change to m_merge, which
 * deals with the file. A new value is normalized, put into the stored map and written under one
 * mutex; the write also returns a list of changes. That list is matched against the observers
 * while the mutex is held, and the observers are called once it is released. Changes the file
 * watcher finds take the same way from the matching on.
 */
#include "Settings.h"

#include "SettingsFileWatcher.h"
#include "base/SharedLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QUrl>

namespace qm {

namespace {

// A variable that is set but empty counts as unset, so an empty XDG_CONFIG_HOME still leads to
// ~/.config.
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
        // An int 5 is thus held as a 64-bit 5, whichever integer type the caller used.
        return QVariant(v.toLongLong());
    case QMetaType::Float:
        return QVariant(v.toDouble());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        // A string list becomes a list of variants, and items are normalized in turn, so nested
        // lists and maps come out in the same kinds.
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

} // namespace

// m_merge must stay declared before m_stored, because loading the stored values uses it during
// construction.
Settings::Settings(QString filePath)
    : m_merge(std::move(filePath))
    , m_stored(m_merge.load())
{
}

Settings::~Settings()
{
    // The watcher's callback holds this store's address, so it must go first. If the application
    // has already deleted it, the QPointer is null and the delete does nothing.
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
    // The watch is attempted once, by the first caller, so that call needs the application to
    // exist and must come from its thread.
    [[maybe_unused]] static const bool watching = [] {
        store.watchFile();
        return true;
    }();
    return store;
}

void Settings::watchFile()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        QM_ERROR(QStringLiteral("Settings file ") + m_merge.path()
            + QStringLiteral(" is not watched: changes made elsewhere are taken in at the next write"));
        return;
    }
    if (m_watcher)
        return;
    // A child of the application, so that it ends with the event loop that serves it even when this
    // store outlives the application (the standard store does).
    m_watcher = new SettingsFileWatcher(
        m_merge.path(), [this] { takeInOutsideChanges(); }, application);
}

void Settings::takeInOutsideChanges()
{
    std::vector<Call> calls;
    {
        std::lock_guard lock(m_mutex);
        calls = callsForLocked(m_merge.takeIn(m_stored));
    }
    call(calls);
}

// The caller holds m_mutex, as the observer list is read here. Calls follow the order of the
// changes and, within one change, the order of registration. Sharing the observer keeps it alive
// if it is unobserved before its turn; it is then still called from this list.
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
    // A later default for the same key replaces the earlier one, and no observer is told.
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
        // Old and new are not compared: setting 5 over 5 writes again and calls the observers with
        // 5 and 5.
        const QVariant old = m_stored.value(key);
        if (value.isValid())
            m_stored.insert(key, value);
        else
            m_stored.remove(key);
        std::vector<Change> changes;
        // Removing an absent key leaves the file as it is; its observers are told all the same.
        if (old.isValid() || value.isValid())
            changes = m_merge.write(m_stored, key);
        // This key's own change goes last, after those the write returned.
        changes.push_back({ key, old, value });
        calls = callsForLocked(changes);
    }
    // The mutex is not recursive, so an observer that calls set() would deadlock if this ran
    // inside the block above.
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
    // Ids count up from 1 and are not reused, so a stale id can't remove a later observer.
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
