#pragma once
// The view of the CQ table. It keeps the columns readable whatever the table font: when the font
// changes (a size step, bold, the reset, the size stored for launch) every column width follows the
// line height, up or down, and a column that then can't hold its title or its widest cell (nor, while
// nobody has sized it, the texts it is made for) is widened to fit, for as long as that font lasts: a
// font that needs less (bold off again) gives the widening back. A cell whose text is cut all the same
// shows the whole text as its tool tip.
//
// With a frame pacer, what rows coming and going ask of the view is done once a repaint, just before it:
// the layout (scroll bar range, header geometry), which then sees the rows of a whole frame at once, and
// the scroll to the newest row that every new record asks for. And a repaint paints only what changed on
// screen: rows appended at the end where they come into view, the rows that come into view from below
// when rows above them leave (the rest are moved, not painted again), and changed rows; anything else
// that moves rows repaints the whole table. What is on screen moves with every change of the view's
// vertical offset, the layout's own included, so that what is not painted again stands where a full
// repaint would put it.

#include <QFont>
#include <QList>
#include <QPointer>
#include <QTableView>

namespace qm {

class CqTableModel;
class FramePacer;

class CqTableView final : public QTableView {
    Q_OBJECT

public:
    explicit CqTableView(CqTableModel& model, QWidget* parent = nullptr);

    // First-launch width of a column in the current table font: its title or its sample text,
    // whichever is wider.
    int defaultWidth(int column) const;
    // Each column's width by column, a hidden column's too.
    const QList<double>& layoutWidths() const { return m_widths; }

    // The pacer of the window's repaints; null: none (the scroll is made at once).
    void setFramePacer(FramePacer* pacer);
    // Scrolls to the last row: at once without a pacer, else just before the next repaint.
    void scrollToLastRow();
    // With a pacer, made just before the next repaint.
    void doItemsLayout() override;

protected Q_SLOTS:
    // Repaints the changed rows only; the base class repaints the whole table for a change of more than one
    // cell, and a record's new status or call-book data changes a row.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = {}) override;

protected:
    bool viewportEvent(QEvent* event) override;
    // Without asking the display where the pointer is: the base class does so at every scroll, a round trip
    // to the display server each time, for the item under the pointer, which nothing here uses.
    void verticalScrollbarValueChanged(int value) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Width a column needs to show 'text' whole when drawn in 'font'.
    int fitWidth(const QString& text, const QFont& font) const;
    int cellWidth(const QModelIndex& index) const;
    // Width the column needs for its title and the widest of its current cells.
    int neededWidth(int column) const;
    // Whether the column is too narrow for the cell's text.
    bool isCut(const QModelIndex& index) const;
    void followFont();
    void scaleColumns(double ratio);
    void fitColumns();
    void setWidth(int column, double width);
    void sectionResized(int column, int oldSize, int newSize);
    // Just before a paced repaint: the layout and the scroll asked for since the last one.
    void beginFrame();
    void followRowsInserted(int first, int last);
    void followRowsRemoved(int first, int last);
    // Moves what the viewport shows, and what is marked on it for the next repaint, to where the rows are now.
    void followOffset();

    CqTableModel& m_model;
    QFont m_font;
    int m_lineHeight = 0;
    // Kept unrounded, so that steps up and back down give the widths back; the header shows them rounded.
    QList<double> m_widths;
    // Each column's width before the widening for the font: the first-launch width or the one the
    // operator or the saved layout gave it, following the line height.
    QList<double> m_baseWidths;
    // Sized by the operator or by the saved layout, as opposed to the first-launch width.
    QList<bool> m_sized;
    bool m_settingWidth = false;

    QPointer<FramePacer> m_pacer;
    bool m_inFrame = false;
    bool m_layoutPending = false;
    bool m_repaintAll = false;
    bool m_scrollPending = false;
    // The vertical offset at which the viewport's pixels, and the regions marked on it for the next repaint,
    // show the rows.
    int m_pixelOffset = 0;
};

} // namespace qm
