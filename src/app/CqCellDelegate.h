#pragma once
// Draws the CQ table's cells as the style's item delegate draws a cell that holds one line of text in its
// colour and font, but keeps each text laid out: the same texts come back paint after paint (times, bands,
// entities, the calls of the listed records), and laying them out again each time was most of what a
// repaint of the table cost. The selected row, the focused cell and a text that doesn't fit its cell are
// left to the style, which draws the selection and the focus frame and cuts the text as it does for every
// item.

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace qm {

class CqCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Texts kept laid out; all are dropped when more would be kept.
    static constexpr int kMostKept = 4096;

private:
    // 'text' laid out in 'font'.
    const QStaticText& laidOut(const QString& text, const QFont& font) const;

    mutable QFont m_font;
    mutable int m_lineHeight = 0;
    mutable QHash<QString, QStaticText> m_laidOut;
};

} // namespace qm
