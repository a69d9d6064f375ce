#pragma once
// The preferences window and its controller. The window is built the first time it is shown: the
// controller's fields are loaded just before (the WSJT-X directory, the data modes, the installed
// logging programs, the log database, the call-book account) and the three pop-ups are set just after.
// Later showings bring the same window forward without reading anything again. Each page builds its
// controls from those fields and binds the settings that no operation writes straight to their keys;
// what the operator does on a page comes here as one of the actions below.

#include "PrefDataModes.h"
#include "platform/Dispatch.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QListWidget;
class QLineEdit;
class QWidget;

namespace qm {

class AlertPresenter;
class DesktopOpener;
class FileChooser;
class Keychain;
class Settings;
class SettingsBinding;
struct FileChooserOptions;
struct Platform;

// Where the window's choosers and desktop requests go; tests put fakes in.
struct PrefControllerSeams {
    FileChooser* chooser = nullptr; // null: window-modal QFileDialogs
    DesktopOpener* desktop = nullptr; // null: the desktop's own services
    AlertPresenter* alerts = nullptr; // null: message boxes
};

class PrefController final : public QObject {
    Q_OBJECT

public:
    using Seams = PrefControllerSeams;

    // Uses the platform's settings and keychain (a missing keychain holds no account). 'showColumns'
    // applies the "Show " settings to the main window's table.
    PrefController(
        const Platform& platform, std::function<void()> showColumns, Seams seams = {}, QObject* parent = nullptr);
    ~PrefController() override;

    // Shows the window, loading it the first time.
    void showWindow();
    // The window closes, or the program ends: what its controls still hold back (steps with the keys or
    // the wheel, a number being typed into a spin box) is written now. An item of a path pop-up is an
    // action, not a setting: one still held back is dropped, and the pop-up shows its path again.
    void windowWillClose();
    // Null until the window is first shown.
    QWidget* window() const;

    // The window's fields.
    const QString& wsjtxPath() const { return m_wsjtxPath; }
    void setWsjtxPath(const QString& path);
    const QStringList& installedLoggers() const { return m_installedLoggers; }
    void setInstalledLoggers(const QStringList& loggers);
    const std::optional<QString>& dbFile() const { return m_dbFile; }
    void setDbFile(const std::optional<QString>& path);
    const std::optional<QString>& cbPassword() const { return m_cbPassword; }
    void setCbPassword(const std::optional<QString>& password);
    const std::optional<QString>& cbUsername() const { return m_cbUsername; }
    void setCbUsername(const std::optional<QString>& name);
    const QStringList& modes() const { return m_dataModes.modes(); }

    // Finds the log database that the chosen logging program's own preferences name, shows it and
    // stores it as "Log File"; keeps what is shown when they name nothing.
    void setDbFile();

    // The window's actions.
    void selectAFolder();
    void selectLogFile();
    void setDefaultLogFile();
    void setLogger();
    void addRow() { m_dataModes.addRow(); }
    void removeRow() { m_dataModes.removeRow(); }
    void setCBPassword();
    void openNotificationPreferences();
    void showColumns();

    // The data-mode list's data source.
    int numberOfRows() const { return m_dataModes.numberOfRows(); }
    QString objectValue(int row) const { return m_dataModes.objectValue(row); }
    void setObjectValue(int row, const QString& value) { m_dataModes.setObjectValue(row, value); }

    // The controls (test and wiring aid); null until the window is loaded.
    QComboBox* folderButton() const { return m_folderButton; }
    QComboBox* dbFileButton() const { return m_dbFileButton; }
    QComboBox* loggerButton() const { return m_loggerButton; }
    QListWidget* myTableView() const { return m_dataModes.myTableView(); }
    QLineEdit* usernameField() const { return m_usernameField; }
    QLineEdit* passwordField() const { return m_passwordField; }
    // The control bound to a settings key; null when there is none.
    QWidget* boundControl(const QString& key) const;

Q_SIGNALS:
    // The keychain store answered the load of the account or stored it (its calls run on a worker, in
    // the order they were asked for).
    void keychainDone();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowWillLoad();
    void loadWindow();
    void windowDidLoad();
    // Runs the open panel for a path pop-up; 'done' gets the path chosen, or nothing for a cancel.
    void choosePath(const FileChooserOptions& options, std::function<void(const std::optional<QString>&)> done);
    void loadAccount();
    void accountLoaded(const std::optional<QString>& name, const std::optional<QString>& password);

    Settings& m_settings;
    Keychain* m_keychain;
    std::function<void()> m_showColumns;
    std::unique_ptr<FileChooser> m_ownChooser;
    std::unique_ptr<DesktopOpener> m_ownDesktop;
    std::unique_ptr<AlertPresenter> m_ownAlerts;
    FileChooser* m_chooser;
    DesktopOpener* m_desktop;
    AlertPresenter* m_alerts;

    QString m_wsjtxPath;
    QStringList m_installedLoggers { QStringLiteral("None") };
    std::optional<QString> m_dbFile;
    std::optional<QString> m_cbPassword;
    std::optional<QString> m_cbUsername;
    PrefDataModes m_dataModes;

    std::unique_ptr<QWidget> m_window;
    SettingsBinding* m_binding = nullptr;
    QComboBox* m_folderButton = nullptr;
    QComboBox* m_dbFileButton = nullptr;
    QComboBox* m_loggerButton = nullptr;
    QLineEdit* m_usernameField = nullptr;
    QLineEdit* m_passwordField = nullptr;
    bool m_accountEdited = false; // the operator typed before the keychain answered the load
    bool m_accountLoading = false; // the keychain hasn't answered the load yet
    bool m_storeAfterLoad = false; // Store was pressed before it had

    // The keychain talks to its service synchronously; it runs here, never on the GUI thread. Last
    // member: it waits for its tasks before the rest goes away.
    SerialQueue m_keychainQueue;
};

} // namespace qm
