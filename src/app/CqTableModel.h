#pragma once
// The CQ table: one row per record of the active WSJT-X interface's CQ list, oldest first, and the
// sixteen columns of CqColumn.
//
// The model observes the list it shows and passes each change on as it happens: appended rows as row
// inserts, cut or removed rows as row removals, a merged record as a change of its row (and of the rows
// whose decode period it ends). So the view lays out and paints only what changed and keeps the
// operator's selection on its station. Another font or other colours change every cell and the row
// height, not the rows, so the selection stays through them too. A reset happens only where the whole
// table is read anew (reloadData(): an interface restart, the launch).
//
// A paint asks for every cell several times, so each row's cells are worked out once per change of its
// record or of the cell rule's settings (observed, from any thread): their texts and what colours them.
// The colours, brushes and the font are made once per change of those settings.

#include "CqCellRule.h"
#include "CqColumns.h"
#include "wsjtx/CqList.h"

#include <QAbstractTableModel>
#include <QFont>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class Settings;

class CqTableModel final : public QAbstractTableModel, private CqListObserver {
    Q_OBJECT

public:
    // The current CQ list, or nullptr for none (an empty table).
    using ListProvider = std::function<const CqList*()>;
    // Answers the station of a row (the interface selector's reply).
    using ReplyHandler = std::function<void(int row)>;

    // Header data role that gives a column's identifier.
    static constexpr int IdentifierRole = Qt::UserRole + 1;

    // Shows and observes the provider's list from the start.
    CqTableModel(Settings& settings, ListProvider list, QObject* parent = nullptr);
    ~CqTableModel() override;

    void setReplyHandler(ReplyHandler handler) { m_reply = std::move(handler); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The table font; every text cell is drawn in it. It shows at the next restyle() or reloadData().
    const QFont& font() const { return m_font; }
    void setFont(const QFont& font);
    // Height of one row: that of the text "Test" in the table font; the same for every row.
    int rowHeight() const;

    // Whether each column is shown, by its "Show " setting, in column order.
    QList<bool> shownColumns() const;

    // The whole table anew: the provider's list (observed from now on when it is another one), the font and
    // the settings. The selection goes with the old rows.
    void reloadData();
    // Every cell is asked for again with the settings as they are now; the rows and the selection stay.
    void refreshCells();
    // The font, bold or the colours changed: styleChanged() goes out, then every row's height and every
    // cell are asked for again. The rows and the selection stay.
    void restyle();
    // A double-click on 'row'; -1 (no row) and rows outside the list are ignored.
    void doubleClick(int row);
    // The actions of the "Check Band" and "Check Mode" switches: the status cells follow them.
    void checkBand() { refreshCells(); }
    void checkMode() { refreshCells(); }

    // The table's font when nothing was stored: Helvetica at 13 points.
    static QFont defaultFont();

Q_SIGNALS:
    // The table font or colours may have changed (restyle()); the rows are those shown before.
    void styleChanged();

private:
    struct Cell {
        QVariant text; // the record's text, or the plain empty text
        CqCellStyle style = CqCellStyle::Plain;
    };
    struct RowCells {
        bool valid = false;
        std::array<Cell, kCqColumnCount> cells;
    };

    // CqListObserver
    void cqRowsAboutToBeAppended(int first, int last) override;
    void cqRowsAppended() override;
    void cqRowsAboutToBeRemoved(int first, int last) override;
    void cqRowsRemoved() override;
    void cqRowChanged(int row) override;
    void cqListDestroyed() override;

    void show(const CqList* list);
    // Reads the cell rule's settings again when one of them changed since the last read; every row's cells
    // are then worked out anew.
    void followCellSettings() const;
    const RowCells& rowCells(int row) const;
    QVariant brush(CqCellStyle style, int row) const;
    // Tells the view of the rows whose decode period changed since 'before' (the first newest row, counted
    // as the rows stand now); the rows from 'fresh' on are new and need no word.
    void followNewestPeriod(int before, int fresh);

    Settings& m_settings;
    ListProvider m_list;
    ReplyHandler m_reply;
    QFont m_font;
    QVariant m_fontValue;

    // The list shown and observed; null for none.
    const CqList* m_shown = nullptr;
    // First row of the newest decode period of the shown list.
    int m_newestFirst = 0;
    // What an "about to" call of the list said, for the call that follows it.
    int m_pendingFirst = 0;
    int m_pendingLast = -1;

    // Set by the observers of the cell rule's settings, on the writer's thread; shared, so that an observer
    // still running elsewhere while the model goes never reaches a destroyed object.
    std::shared_ptr<std::atomic<bool>> m_cellSettingsChanged = std::make_shared<std::atomic<bool>>(true);
    std::vector<quint64> m_observers;
    mutable CqCellSettings m_cellSettings;
    // The foreground brush of each cell style, in an older and in the newest decode period, as the cell rule
    // colours them (none for the plain cell).
    mutable std::array<std::array<QVariant, 2>, kCqCellStyleCount> m_brushes;
    mutable std::vector<RowCells> m_rows;
};

} // namespace qm
