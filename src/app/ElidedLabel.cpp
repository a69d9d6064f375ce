#include "ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace qm {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    // The shown text follows the width it is given; it never asks for more.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The text comes from outside (what a script said): shown as it stands, never as markup, which
    // couldn't be cut short anyway.
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_fullText = text;
    setToolTip(text);
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void ElidedLabel::elide()
{
    const int width = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideRight, std::max(width, 0));
    // setText() asks for a new layout, which resizes the label again: only a changed text is set.
    if (shown != text())
        setText(shown);
}

} // namespace qm
