#include "CqCellDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace qm {

const QStaticText& CqCellDelegate::laidOut(const QString& text, const QFont& font) const
{
    if (font != m_font || m_lineHeight == 0) {
        m_font = font;
        m_lineHeight = QFontMetrics(font).height();
        m_laidOut.clear();
    } else if (m_laidOut.size() >= kMostKept) {
        m_laidOut.clear();
    }
    auto it = m_laidOut.find(text);
    if (it == m_laidOut.end()) {
        QStaticText laid(text);
        // Outside texts (call-book names, decodes) are shown as they are, never as markup.
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), font);
        it = m_laidOut.insert(text, laid);
    }
    return *it;
}

void CqCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A selected or focused cell, and a text that has to be cut, are drawn by the style itself.
    constexpr QStyle::State ownLook = QStyle::State_Selected | QStyle::State_HasFocus;
    if (option.state & ownLook) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Any other cell of the CQ table shows its panel as the style draws it (nothing, in most styles) and
    // its text; no check and no icon.
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) {
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
        return;
    }
    QFont font = option.font;
    if (const QVariant cellFont = index.data(Qt::FontRole); cellFont.isValid())
        font = qvariant_cast<QFont>(cellFont).resolve(font);
    // The style's own margins of an item's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    const QStaticText& laid = laidOut(text, font);
    if (laid.size().width() > textRect.width()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    QColor color;
    if (const QVariant brush = index.data(Qt::ForegroundRole); brush.isValid()) {
        color = qvariant_cast<QBrush>(brush).color();
    } else {
        QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
            group = QPalette::Inactive;
        color = option.palette.color(group, QPalette::Text);
    }
    // The table sets what it draws with itself; the cell keeps to its rectangle, which the text fits across
    // and, in a row as high as the font's lines, also up and down.
    const bool clip = m_lineHeight > option.rect.height();
    if (clip) {
        painter->save();
        painter->setClipRect(option.rect);
    }
    painter->setPen(color);
    painter->setFont(font);
    const QRect line = QStyle::alignedRect(
        option.direction, option.displayAlignment, QSize(textRect.width(), m_lineHeight), textRect);
    painter->drawStaticText(line.topLeft(), laid);
    if (clip)
        painter->restore();
}

} // namespace qm
