#pragma once
// The main window: the CQ table, the two status lines, the switches bound to their settings and the
// menus. It decides nothing: every menu item and switch is a signal for the shell.

#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;

namespace qm {

class CqTableModel;
class CqTableView;
class ElidedLabel;
class Settings;
class SettingsBinding;

class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    // The switch titles are the settings they are bound to.
    static const QStringList& switchKeys();

    MainWindow(Settings& settings, CqTableModel& model, QWidget* parent = nullptr);
    ~MainWindow() override;

    CqTableView* tableView() const { return m_table; }

    void setAppTitle(const QString& title);
    // The status lines; absent clears the line.
    void setWsjtxInfo(const std::optional<QString>& text);
    void setCatPort(const std::optional<QString>& text);
    QString wsjtxInfoText() const;
    QString catPortText() const;
    // The line that says a QSO did not reach the logging program; absent clears it. The window shows as
    // much of it as fits, the whole in its tool tip; qsoInfoText() is the whole.
    void setQsoInfo(const std::optional<QString>& text);
    QString qsoInfoText() const;
    // While a check for updates that the operator asked for runs, its menu item is off and the window
    // says so.
    void setCheckingForUpdates(bool checking);
    QString updateInfoText() const;
    // Raises and activates the window, showing it again when it is minimized or hidden; a maximized or
    // full-screen window keeps its state.
    void bringToFront();

    // Shows or hides each column as 'shown' says (one entry per column, in column order).
    void showColumns(const QList<bool>& shown);
    // Puts the saved column layout into the table; call once launch has dropped a stale one. From then
    // on every change of the layout is saved (at most once a second), and once more on close.
    void restoreColumnLayout();
    void saveColumnLayout();

    // The menu item or switch that sends 'name' (test and wiring aid); null when there is none.
    QAction* action(const QString& name) const;
    QCheckBox* settingSwitch(const QString& key) const;

Q_SIGNALS:
    void openPreferences();
    void checkForUpdate();
    void goToWebPage();
    void colorPanel();
    void toggleBold();
    void decreaseFontSize();
    void increaseFontSize();
    void setDefaultColors();
    void checkBand();
    void checkMode();
    // One of "Not Worked", "Not Confirmed", "Confirmed".
    void openColorPanel(const QString& title);
    // A double-click on the table; -1 when it hit no row.
    void doubleClick(int row);
    // The window is closing: the application ends.
    void windowWillClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    // The first showing sizes the window to its columns, within its screen.
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    QWidget* buildSwitches();
    void buildUpdateInfo();
    void buildQsoInfo();
    void followLayoutChanges();
    void layoutChanged();
    QAction* addAction(QMenu* menu, const QString& title, void (MainWindow::*signal)(), const QString& name);
    // Wide enough for every column shown, at the widths it has now, beside the vertical scroll bar that a
    // list taller than the window brings; at least the built-in size; but never more than the free area of
    // its screen (the frame included), where columns that need more scroll.
    QSize startSize() const;

    Settings& m_settings;
    CqTableModel& m_model;
    CqTableView* m_table = nullptr;
    QLabel* m_wsjtxInfo = nullptr;
    QLabel* m_catPort = nullptr;
    QLabel* m_updateInfo = nullptr;
    ElidedLabel* m_qsoInfo = nullptr;
    QTimer m_layoutSave;
    std::unique_ptr<SettingsBinding> m_switches;
    bool m_layoutRestored = false;
    bool m_shownBefore = false;
};

} // namespace qm
