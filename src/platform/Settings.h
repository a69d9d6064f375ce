#pragma once
// The user-defaults store: typed values of the property-list kinds in one XML property-list file,
// registered defaults that are never written, and observers of single keys.
//
// Reading rules (those of the desktop's user defaults):
//  - integer of a text: its leading decimal number (blanks and a sign allowed), of a Boolean 0/1,
//    of a real its whole part, of anything else 0;
//  - Boolean of a text: true for "Y…", "y…", "T…", "t…" or a non-zero number, of a number != 0;
//  - string of a number: its decimal text;
//  - url of a text: a file location with a leading "~" expanded ("file://" texts are taken apart);
//  - an absent key with no registered default reads as 0, false or absent.
// Other programs may change the file while this one runs (an editor, a second copy, a sync tool). A
// write puts only the keys changed here over what the file holds then; what changed elsewhere is taken
// in as if it had been changed here, at that write or, while the file is watched, when it happens.
// Safe from any thread. Observers run synchronously on the writer's thread (for a change made elsewhere
// that the watch finds, on the watching thread), after the store changed, with no lock held, so they
// may read and write the store themselves.

#include "SettingsMerge.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qm {

class SettingsFileWatcher;

class Settings {
public:
    // old and new stored value; an invalid QVariant stands for "absent"
    using Observer = std::function<void(const QVariant& oldValue, const QVariant& newValue)>;
    using ObserverId = quint64;

    // Loads 'filePath' (a missing file is an empty store; a damaged one is set aside and logged).
    explicit Settings(QString filePath);
    ~Settings();

    // The program's own store at the system's place for it, its file watched from the first use on
    // (which is on the GUI thread).
    static Settings& standard();
    static QString standardFilePath();

    void registerDefaults(const QVariantMap& defaults);

    // Stored value, else registered default, else invalid.
    QVariant object(const QString& key) const;
    // Stored value only (registered defaults don't count).
    QVariant storedObject(const QString& key) const;
    bool isStored(const QString& key) const;

    std::optional<QString> string(const QString& key) const;
    qlonglong integer(const QString& key) const;
    double real(const QString& key) const;
    bool boolean(const QString& key) const;
    std::optional<QString> url(const QString& key) const;
    std::optional<QVariantList> array(const QString& key) const;
    std::optional<QStringList> stringArray(const QString& key) const; // only when every item is a text
    std::optional<QVariantMap> dictionary(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    // An invalid value removes the key.
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    ObserverId observe(const QString& key, Observer observer);
    void unobserve(ObserverId id);

    // Takes in changes made elsewhere as they happen, on the calling thread's event loop (the GUI
    // thread's, where every change of this program is made). Call it on the application's main thread.
    void watchFile();

    const QString& filePath() const { return m_merge.path(); }

    // Value conversions by the rules above, for values that come from elsewhere (other programs' preferences).
    static qlonglong integerValue(const QVariant& value);
    static bool booleanValue(const QVariant& value);
    static double realValue(const QVariant& value);
    static std::optional<QString> stringValue(const QVariant& value);
    static std::optional<QString> urlValue(const QVariant& value);
    // The value itself when it is of that kind.
    static std::optional<QVariantList> arrayValue(const QVariant& value);
    static std::optional<QByteArray> dataValue(const QVariant& value);
    // An integer or real of any width (a Boolean is no number here).
    static bool isNumber(const QVariant& value);

    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

private:
    using Change = SettingsChange;
    struct Call {
        Change change;
        std::shared_ptr<Observer> observer;
    };

    void change(const QString& key, const QVariant& value);
    void takeInOutsideChanges();
    std::vector<Call> callsForLocked(const std::vector<Change>& changes) const;
    static void call(const std::vector<Call>& calls);

    struct ObserverEntry {
        ObserverId id;
        QString key;
        std::shared_ptr<Observer> observer;
    };

    mutable std::mutex m_mutex;
    SettingsMerge m_merge;
    QVariantMap m_stored;
    QVariantMap m_defaults;
    std::vector<ObserverEntry> m_observers;
    ObserverId m_nextObserverId = 1;
    QPointer<SettingsFileWatcher> m_watcher;
};

// Expands a leading "~" to the user's home folder.
QString expandTilde(const QString& path);

} // namespace qm
