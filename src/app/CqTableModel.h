#pragma once
// The CQ table: one row per record of the active WSJT-X interface's CQ list, oldest first, and the
// sixteen columns of CqColumn. The list belongs to the WSJT-X link, which changes it on the GUI thread
// and then asks for reloadData(); every call here takes the list anew, so a row beyond its end (the
// list shrank since the view last counted) is an empty cell.
//
// A paint asks for every cell several times, so what all cells share is worked out once: the cell rule's
// settings and colours once per change of those settings (observed, from any thread), the first row of
// the newest decode period once per change of the list (its revision).

#include "CqCellRule.h"
#include "CqColumns.h"

#include <QAbstractTableModel>
#include <QFont>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class CqList;
class Settings;

class CqTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // The current CQ list, or nullptr for none (an empty table).
    using ListProvider = std::function<const CqList*()>;
    // Answers the station of a row (the interface selector's reply).
    using ReplyHandler = std::function<void(int row)>;

    // Header data role that gives a column's identifier.
    static constexpr int IdentifierRole = Qt::UserRole + 1;

    CqTableModel(Settings& settings, ListProvider list, QObject* parent = nullptr);
    ~CqTableModel() override;

    void setReplyHandler(ReplyHandler handler) { m_reply = std::move(handler); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The table font; every text cell is drawn in it.
    const QFont& font() const { return m_font; }
    void setFont(const QFont& font) { m_font = font; }
    // Height of one row: that of the text "Test" in the table font; the same for every row.
    int rowHeight() const;

    // Whether each column is shown, by its "Show " setting, in column order.
    QList<bool> shownColumns() const;

    // Every cell is asked for again (new records, changed colours, fonts or settings).
    void reloadData();
    // A double-click on 'row'; -1 (no row) and rows outside the list are ignored.
    void doubleClick(int row);
    // The actions of the "Check Band" and "Check Mode" switches: the status cells follow them.
    void checkBand() { reloadData(); }
    void checkMode() { reloadData(); }

    // The table's font when nothing was stored: Helvetica at 13 points.
    static QFont defaultFont();

private:
    const CqCellSettings& cellSettings() const;
    bool inNewestPeriod(const CqList& list, int row) const;

    Settings& m_settings;
    ListProvider m_list;
    ReplyHandler m_reply;
    QFont m_font;

    // Set by the observers of the cell rule's settings, on the writer's thread; shared, so that an observer
    // still running elsewhere while the model goes never reaches a destroyed object.
    std::shared_ptr<std::atomic<bool>> m_cellSettingsChanged = std::make_shared<std::atomic<bool>>(true);
    std::vector<quint64> m_observers;
    mutable CqCellSettings m_cellSettings;

    struct NewestPeriod {
        const CqList* list = nullptr;
        quint64 revision = 0;
        int firstRow = 0;
    };
    // Forgotten at every reload, so that a new list at a freed list's address starts afresh.
    mutable std::optional<NewestPeriod> m_newestPeriod;
};

} // namespace qm
