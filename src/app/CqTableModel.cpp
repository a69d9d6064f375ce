/*
 * Feeds a Qt table view from a list of CQ records, with one cache entry in m_rows beside each
 * record. A cell request first picks up changed settings, then fills the row's entry if it is
 * stale, and takes the colour from a brush table by cell style and by the row's side of
 * m_newestFirst. The list reports added or removed rows in two calls: the first keeps the range
 * and opens Qt's begin/end bracket, the second alters the cache, moves the period border and
 * closes the bracket. Settings observers only raise a shared flag and hand the refresh to the GUI
 * thread.
 */
#include "CqTableModel.h"

#include "CqCellRule.h"
#include "platform/Dispatch.h"
#include "platform/Settings.h"

#include <QBrush>
#include <QFontMetrics>
#include <QPointer>

#include <algorithm>

namespace qm {

CqTableModel::CqTableModel(Settings& settings, ListProvider list, QObject* parent)
    : QAbstractTableModel(parent)
    , m_settings(settings)
    , m_list(std::move(list))
    , m_font(defaultFont())
    , m_fontValue(m_font)
{
    // A changed setting shows at the next cell asked for; the view is told on the GUI thread.
    const QPointer<CqTableModel> self = this;
    for (const QString& key : CqCellSettings::keys())
        m_observers.push_back(
            m_settings.observe(key, [changed = m_cellSettingsChanged, self](const QVariant&, const QVariant&) {
                changed->store(true);
                Dispatch::main([self] {
                    if (self)
                        self->refreshCells();
                });
            }));
    // No reset bracket is needed, since no view can be attached during construction. Without a
    // provider the table starts empty.
    show(m_list ? m_list() : nullptr);
}

CqTableModel::~CqTableModel()
{
    for (const quint64 id : m_observers)
        m_settings.unobserve(id);
    // The list may have been given another observer meanwhile; that one must stay registered.
    if (m_shown && m_shown->observer() == this)
        m_shown->setObserver(nullptr);
}

void CqTableModel::show(const CqList* list)
{
    if (list != m_shown) {
        if (m_shown && m_shown->observer() == this)
            m_shown->setObserver(nullptr);
        m_shown = list;
        if (m_shown)
            m_shown->setObserver(this);
    }
    // Done for the same list too: a reload has to drop every cached cell and find the period
    // border from scratch.
    m_rows.assign(m_shown ? static_cast<std::size_t>(m_shown->size()) : 0, RowCells {});
    m_newestFirst = m_shown ? CqCellRule::firstRowOfNewestPeriod(*m_shown) : 0;
}

void CqTableModel::followCellSettings() const
{
    // Cleared before reading: a change made while the settings are read marks them changed again.
    if (!m_cellSettingsChanged->exchange(false))
        return;
    m_cellSettings = CqCellSettings::fromSettings(m_settings);
    for (std::size_t style = 0; style < m_brushes.size(); ++style)
        for (const bool newest : { false, true }) {
            const std::optional<QColor> color
                = CqCellRule::color(static_cast<CqCellStyle>(style), newest, m_cellSettings.colors);
            m_brushes[style][newest ? 1 : 0] = color ? QVariant(QBrush(*color)) : QVariant();
        }
    // The cached styles were chosen under the old settings, so they are as stale as the brushes.
    for (RowCells& row : m_rows)
        row.valid = false;
}

const CqTableModel::RowCells& CqTableModel::rowCells(int row) const
{
    RowCells& cells = m_rows[static_cast<std::size_t>(row)];
    if (cells.valid)
        return cells;
    const QVariantMap& record = m_shown->at(row);
    for (int column = 0; column < kCqColumnCount; ++column) {
        Cell& cell = cells.cells[static_cast<std::size_t>(column)];
        const auto value = record.constFind(cqColumnIdentifier(static_cast<CqColumn>(column)));
        // Only a value stored as a string is shown; a missing key or a number gives an empty
        // string.
        cell.text = value != record.cend() && value->typeId() == QMetaType::QString ? *value : QVariant(QString());
        // The style leaves the decode period out, so a moved period border needs a repaint but no
        // new cache entry.
        cell.style = CqCellRule::style(record, static_cast<CqColumn>(column), m_cellSettings);
    }
    cells.valid = true;
    return cells;
}

QVariant CqTableModel::brush(CqCellStyle style, int row) const
{
    // With ten rows and m_newestFirst at 7, rows 7 to 9 take the newest brush; at 10 no row does.
    return m_brushes[static_cast<std::size_t>(style)][row >= m_newestFirst ? 1 : 0];
}

QFont CqTableModel::defaultFont()
{
    return QFont(QStringLiteral("Helvetica"), 13);
}

void CqTableModel::setFont(const QFont& font)
{
    m_font = font;
    m_fontValue = font;
}

int CqTableModel::rowCount(const QModelIndex& parent) const
{
    // Counted from the cache, not the list: between the two calls of a change the view must still
    // see the old number of rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CqTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kCqColumnCount;
}

QVariant CqTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() < 0 || index.column() >= kCqColumnCount)
        return {};
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::FontRole)
        return {};
    // The rows are those the view was told of, so a view never asks beyond them; an index kept from before
    // a change still reads nothing outside the list.
    const int row = index.row();
    if (!m_shown || row < 0 || row >= rowCount() || row >= m_shown->size())
        return {};
    // Has to come before rowCells(), because it marks the rows stale whose styles a changed
    // setting affects.
    followCellSettings();
    const Cell& cell = rowCells(row).cells[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::ForegroundRole:
        return brush(cell.style, row);
    case Qt::FontRole:
        return cell.style == CqCellStyle::Plain ? QVariant() : m_fontValue;
    default:
        return {};
    }
}

QVariant CqTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::SizeHintRole && section >= 0)
            return QSize(0, rowHeight());
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (section < 0 || section >= kCqColumnCount)
        return {};
    if (role == Qt::DisplayRole || role == IdentifierRole)
        return cqColumnIdentifier(static_cast<CqColumn>(section));
    return {};
}

int CqTableModel::rowHeight() const
{
    return QFontMetrics(m_font).size(Qt::TextSingleLine, QStringLiteral("Test")).height();
}

QList<bool> CqTableModel::shownColumns() const
{
    QList<bool> shown;
    for (const QString& identifier : cqColumnIdentifiers())
        shown.append(m_settings.boolean(QStringLiteral("Show ") + identifier));
    return shown;
}

void CqTableModel::reloadData()
{
    beginResetModel();
    show(m_list ? m_list() : nullptr);
    endResetModel();
}

void CqTableModel::refreshCells()
{
    for (RowCells& row : m_rows)
        row.valid = false;
    // An empty table has no corner cells to name in the signal.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kCqColumnCount - 1));
}

void CqTableModel::restyle()
{
    // The view takes the new font first (the row height, the column widths), so that what it asks for
    // next is laid out in it.
    Q_EMIT styleChanged();
    if (!m_rows.empty())
        Q_EMIT headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    refreshCells();
}

void CqTableModel::doubleClick(int row)
{
    // The reply takes the record without a bound check of its own.
    if (!m_shown || row < 0 || row >= rowCount() || row >= m_shown->size() || !m_reply)
        return;
    m_reply(row);
}

void CqTableModel::followNewestPeriod(int before, int fresh)
{
    // Example: the border was at 5 and row 8 arrives with a new time, so border and 'fresh' are
    // both 8 and rows 5 to 7 are repainted as older. If the time is the same, the border stays at
    // 5 and nothing is sent.
    const int first = std::min(before, m_newestFirst);
    const int end = std::min({ std::max(before, m_newestFirst), fresh, rowCount() });
    if (first < end)
        Q_EMIT dataChanged(index(first, 0), index(end - 1, kCqColumnCount - 1), { Qt::ForegroundRole });
}

void CqTableModel::cqRowsAboutToBeAppended(int first, int last)
{
    m_pendingFirst = first;
    m_pendingLast = last;
    beginInsertRows({}, first, last);
}

void CqTableModel::cqRowsAppended()
{
    const int first = m_pendingFirst;
    m_rows.insert(m_rows.begin() + first, static_cast<std::size_t>(m_pendingLast - first + 1), RowCells {});
    const int before = m_newestFirst;
    // Cache and border must be right before endInsertRows(), as views may ask for cells while it
    // runs.
    m_newestFirst = CqCellRule::firstRowOfNewestPeriodAfterAppend(*m_shown, first, before);
    endInsertRows();
    followNewestPeriod(before, first);
}

void CqTableModel::cqRowsAboutToBeRemoved(int first, int last)
{
    m_pendingFirst = first;
    m_pendingLast = last;
    beginRemoveRows({}, first, last);
}

void CqTableModel::cqRowsRemoved()
{
    const int first = m_pendingFirst;
    const int last = m_pendingLast;
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    // The first newest row among those that stay, counted as they stand now.
    int before = m_newestFirst;
    // Example with the border at 6: removing rows 0 to 3 moves it to 2; removing rows 5 to 7 puts
    // it at 5, where the next surviving row now stands.
    if (before > last)
        before -= last - first + 1;
    else if (before > first)
        before = first;
    // Takes the old border in the old numbering, as 'first' and 'last' are; 'before' is already
    // renumbered and serves only the repaint below.
    m_newestFirst = CqCellRule::firstRowOfNewestPeriodAfterRemoval(*m_shown, first, last, m_newestFirst);
    endRemoveRows();
    followNewestPeriod(before, rowCount());
}

void CqTableModel::cqRowChanged(int row)
{
    m_rows[static_cast<std::size_t>(row)].valid = false;
    const int before = m_newestFirst;
    m_newestFirst = CqCellRule::firstRowOfNewestPeriodAfterChange(*m_shown, row, before);
    // The whole row goes out for all roles, since its texts may differ too; the other rows the
    // border passed need only their colour.
    Q_EMIT dataChanged(index(row, 0), index(row, kCqColumnCount - 1));
    followNewestPeriod(before, rowCount());
}

void CqTableModel::cqListDestroyed()
{
    beginResetModel();
    // The list is going away, so the pointer is dropped without calling setObserver() on it.
    // Inside the reset, the view lets go of its old rows as well.
    m_shown = nullptr;
    m_rows.clear();
    m_newestFirst = 0;
    endResetModel();
}

} // namespace qm
