#include "CqTableView.h"

#include "ColumnLayout.h"
#include "CqCellDelegate.h"
#include "CqColumns.h"
#include "CqTableModel.h"
#include "FramePacer.h"

#include <QAccessible>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextDocument>
#include <QToolTip>

#include <cmath>
#include <utility>

namespace qm {

CqTableView::CqTableView(CqTableModel& model, QWidget* parent)
    : QTableView(parent)
    , m_model(model)
    , m_font(model.font())
    , m_lineHeight(model.rowHeight())
{
    setModel(&m_model);
    setItemDelegate(new CqCellDelegate(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(m_lineHeight);
    // The last column keeps its own width: stretched, it would take the window's into the saved layout.
    horizontalHeader()->setStretchLastSection(false);
    ensurePolished();
    horizontalHeader()->ensurePolished();
    for (int column = 0; column < kCqColumnCount; ++column) {
        m_sized.append(false);
        m_baseWidths.append(defaultWidth(column));
        m_widths.append(m_baseWidths.last());
        setWidth(column, m_widths.last());
    }
    // The column titles are not the cells, and no column sizes itself to its contents; yet the header
    // measures every title again at the next layout after any change of a cell it hears of: one a frame
    // while records come.
    disconnect(&m_model, &QAbstractItemModel::dataChanged, horizontalHeader(), nullptr);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &CqTableView::sectionResized);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &CqTableView::followFont);
    connect(&m_model, &CqTableModel::styleChanged, this, &CqTableView::followFont);
    // After the base class has followed them.
    connect(&m_model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex&, int first, int last) { followRowsInserted(first, last); });
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this,
        [this](const QModelIndex&, int first, int last) { followRowsRemoved(first, last); });
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] { m_repaintAll = true; });
}

int CqTableView::fitWidth(const QString& text, const QFont& font) const
{
    if (text.isEmpty())
        return 0;
    // What the item delegate asks the style for, for a cell holding this text in this font.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.font = font.resolve(option.font);
    option.fontMetrics = QFontMetrics(option.font);
    option.text = text;
    option.features |= QStyleOptionViewItem::HasDisplay;
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width();
}

int CqTableView::cellWidth(const QModelIndex& index) const
{
    // Every cell with a text draws it in the table font.
    return fitWidth(index.data(Qt::DisplayRole).toString(), m_model.font());
}

int CqTableView::neededWidth(int column) const
{
    int width = horizontalHeader()->sectionSizeHint(column);
    for (int row = 0; row < m_model.rowCount(); ++row)
        width = std::max(width, cellWidth(m_model.index(row, column)));
    return width;
}

bool CqTableView::isCut(const QModelIndex& index) const
{
    return index.isValid() && cellWidth(index) > horizontalHeader()->sectionSize(index.column());
}

int CqTableView::defaultWidth(int column) const
{
    return std::max(horizontalHeader()->sectionSizeHint(column), fitWidth(ColumnLayout::sampleText(column), m_font));
}

void CqTableView::followFont()
{
    const int lineHeight = m_model.rowHeight();
    verticalHeader()->setDefaultSectionSize(lineHeight);
    if (m_model.font() == m_font)
        return; // new rows or colours: the operator's widths stay
    if (m_lineHeight > 0 && lineHeight > 0 && lineHeight != m_lineHeight)
        scaleColumns(double(lineHeight) / m_lineHeight);
    m_font = m_model.font();
    m_lineHeight = lineHeight;
    fitColumns();
}

void CqTableView::scaleColumns(double ratio)
{
    for (double& width : m_baseWidths)
        width *= ratio;
}

void CqTableView::fitColumns()
{
    for (int column = 0; column < m_widths.size(); ++column) {
        int needed = neededWidth(column);
        // A column nobody has sized keeps fitting the texts it is made for, in whatever face: a bold
        // font is wider at the same line height.
        if (!m_sized.at(column))
            needed = std::max(needed, defaultWidth(column));
        const double base = m_baseWidths.at(column);
        setWidth(column, std::lround(base) < needed ? double(needed) : base);
    }
}

void CqTableView::setWidth(int column, double width)
{
    m_widths[column] = width;
    m_settingWidth = true;
    // A hidden column takes the width for when it is shown again.
    horizontalHeader()->resizeSection(column, int(std::lround(width)));
    m_settingWidth = false;
}

void CqTableView::sectionResized(int column, int, int newSize)
{
    if (m_settingWidth || column < 0 || column >= m_widths.size())
        return;
    // Hiding a column sizes it to nothing first; it keeps the width it had for when it is shown again.
    if (newSize <= 0)
        return;
    m_widths[column] = newSize;
    m_baseWidths[column] = newSize;
    m_sized[column] = true;
}

void CqTableView::setFramePacer(FramePacer* pacer)
{
    if (m_pacer)
        disconnect(m_pacer, nullptr, this, nullptr);
    m_pacer = pacer;
    if (m_pacer)
        connect(m_pacer, &FramePacer::aboutToPaint, this, &CqTableView::beginFrame);
}

void CqTableView::beginFrame()
{
    m_inFrame = true;
    // Rows that changed since the base class's own layout timer last ran leave a layout pending there, which
    // the scroll below would make in full, repainting the whole table: it is made here, as this frame's.
    executeDelayedItemsLayout();
    if (std::exchange(m_layoutPending, false)) {
        if (std::exchange(m_repaintAll, false)) {
            QTableView::doItemsLayout();
        } else {
            // Rows came at the end and left above the rows shown, which were moved as they left: the scroll
            // bar follows, and what the rows changed on screen is already marked for the repaint.
            updateGeometries();
            if (!verticalHeader()->updatesEnabled())
                verticalHeader()->setUpdatesEnabled(true);
        }
    }
    if (std::exchange(m_scrollPending, false))
        scrollToBottom();
    m_inFrame = false;
}

void CqTableView::followOffset()
{
    const int offset = verticalHeader()->offset();
    if (offset == m_pixelOffset)
        return;
    viewport()->scroll(0, m_pixelOffset - offset);
    m_pixelOffset = offset;
}

void CqTableView::updateGeometries()
{
    // The base class moves the rows to another offset here (at the end of the list the last row sits at the
    // bottom of the view, elsewhere the first row shown at the top) without moving what is on screen.
    QTableView::updateGeometries();
    followOffset();
}

void CqTableView::scrollContentsBy(int dx, int dy)
{
    // The base class moves the pixels by the change of offset it makes itself.
    QTableView::scrollContentsBy(dx, dy);
    m_pixelOffset = verticalHeader()->offset();
}

void CqTableView::followRowsInserted(int first, int last)
{
    if (!m_pacer)
        return;
    if (last != model()->rowCount() - 1) {
        m_repaintAll = true;
        return;
    }
    // Rows added at the end show where nothing was shown, if they come into view at all.
    const int top = rowViewportPosition(first);
    if (top < viewport()->height())
        viewport()->update(QRect(0, top, viewport()->width(), viewport()->height() - top));
}

void CqTableView::followRowsRemoved(int first, int last)
{
    if (!m_pacer)
        return;
    // Rows that leave above the first row shown move every row shown up: the pixels move with them, and
    // only what comes into view at the bottom is painted anew.
    if (verticalScrollMode() != ScrollPerItem || last >= verticalScrollBar()->value()) {
        m_repaintAll = true;
        return;
    }
    viewport()->scroll(0, -(last - first + 1) * verticalHeader()->defaultSectionSize());
}

void CqTableView::doItemsLayout()
{
    if (!m_pacer) {
        QTableView::doItemsLayout();
        return;
    }
    m_layoutPending = true;
    if (!m_inFrame)
        m_pacer->requestFrame();
}

void CqTableView::scrollToLastRow()
{
    if (!m_pacer) {
        scrollToBottom();
        return;
    }
    m_scrollPending = true;
    m_pacer->requestFrame();
}

void CqTableView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // Screen readers are told of changes by the base class.
    if (QAccessible::isActive() || !topLeft.isValid() || !bottomRight.isValid()) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const int top = rowViewportPosition(topLeft.row());
    const int bottom = rowViewportPosition(bottomRight.row()) + rowHeight(bottomRight.row());
    viewport()->update(QRect(0, top, viewport()->width(), bottom - top));
}

void CqTableView::verticalScrollbarValueChanged(int)
{
    // The model fetches nothing more, and neither the entered() signal nor status tips are used.
}

bool CqTableView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (!isCut(index)) {
        QToolTip::hideText();
        return true;
    }
    // Outside texts (call-book names, decodes) are shown as they are, never as markup.
    QString text = index.data(Qt::DisplayRole).toString();
    if (Qt::mightBeRichText(text))
        text = Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
    QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
    return true;
}

} // namespace qm
