#pragma once
// The "Logger" page of the preferences window: the logging program and its log database, whether QSOs
// are logged, the QSL kinds that confirm, the data modes and the call-book account.

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLineEdit;

namespace qm {

class PrefDataModes;
class SettingsBinding;

class PrefLoggerPage final : public QWidget {
    Q_OBJECT

public:
    // The items of the log-database pop-up: the first shows the path itself.
    enum DbFileItem { DbFilePath, DbFileChoose, DbFileDefault };

    // The pop-ups offer 'loggers' and show 'dbFile' first.
    PrefLoggerPage(SettingsBinding& binding, PrefDataModes& dataModes, const QStringList& loggers,
        const QString& dbFile, QWidget* parent = nullptr);

    QComboBox* loggerButton() const { return m_loggerButton; }
    QComboBox* dbFileButton() const { return m_dbFileButton; }
    QLineEdit* usernameField() const { return m_usernameField; }
    QLineEdit* passwordField() const { return m_passwordField; }

Q_SIGNALS:
    // The operator settled on a logging program, or on an item of the log-database pop-up.
    void setLogger();
    void selectLogFile();
    void setDefaultLogFile();
    // The operator typed in a field of the call-book account, or pressed Store.
    void cbUsernameEdited(const QString& text);
    void cbPasswordEdited(const QString& text);
    void setCBPassword();

private:
    QWidget* buildCallBook(SettingsBinding& binding);

    QComboBox* m_loggerButton;
    QComboBox* m_dbFileButton;
    QLineEdit* m_usernameField = nullptr;
    QLineEdit* m_passwordField = nullptr;
};

} // namespace qm
