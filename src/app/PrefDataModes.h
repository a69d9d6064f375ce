#pragma once
// The data-mode list of the preferences window: the "Data modes" rows, the table that edits them and its
// two buttons. An edited row is printed and stored at once; an added row is stored with the next edit or
// removal.

#include <QObject>
#include <QString>
#include <QStringList>

class QGroupBox;
class QListWidget;

namespace qm {

class Settings;

class PrefDataModes final : public QObject {
    Q_OBJECT

public:
    explicit PrefDataModes(Settings& settings, QObject* parent = nullptr);

    // Reads the rows from "Data modes" (none when it isn't a list of texts).
    void load();
    // The "Data modes" group: a line saying what the list is for, the table showing the rows, "+" and "−".
    // Made once, with the window.
    QGroupBox* makeBox();

    const QStringList& modes() const { return m_modes; }
    // Null until the box is made.
    QListWidget* myTableView() const { return m_myTableView; }

    // The table's data source.
    int numberOfRows() const { return static_cast<int>(m_modes.size()); }
    QString objectValue(int row) const { return m_modes.value(row); }
    void setObjectValue(int row, const QString& value);

    void addRow();
    void removeRow();

private:
    void reloadModes();
    void writeModes();

    Settings& m_settings;
    QStringList m_modes { QString() };
    QListWidget* m_myTableView = nullptr;
};

} // namespace qm
