#pragma once
// The main window: the CQ table, the two status lines, the switches bound to their settings and the
// menus. It decides nothing: every menu item and switch is a signal for the shell.

#include <QMainWindow>

#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QTableView;

namespace qm {

class CqTableModel;
class Settings;

class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    // The switch titles are the settings they are bound to.
    static const QStringList& switchKeys();

    MainWindow(Settings& settings, CqTableModel& model, QWidget* parent = nullptr);
    ~MainWindow() override;

    QTableView* tableView() const { return m_table; }

    void setAppTitle(const QString& title);
    // The status lines; absent clears the line.
    void setWsjtxInfo(const std::optional<QString>& text);
    void setCatPort(const std::optional<QString>& text);
    QString wsjtxInfoText() const;
    QString catPortText() const;

    // Shows or hides each column as 'shown' says (one entry per column, in column order).
    void showColumns(const QList<bool>& shown);
    // Puts the saved column layout into the table; call once launch has dropped a stale one.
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    QWidget* buildSwitches();
    void followRowHeight();
    QAction* addAction(QMenu* menu, const QString& title, void (MainWindow::*signal)(), const QString& name);

    Settings& m_settings;
    CqTableModel& m_model;
    QTableView* m_table = nullptr;
    QLabel* m_wsjtxInfo = nullptr;
    QLabel* m_catPort = nullptr;
    QList<quint64> m_observers;
    bool m_layoutRestored = false;
};

} // namespace qm
