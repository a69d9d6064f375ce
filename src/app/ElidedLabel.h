#pragma once
// A one-line label for a text that may not fit: what doesn't fit ends in "…" at the right, at a character
// boundary, in the label's font and at its current width, and the whole text is the tool tip.

#include <QLabel>

namespace qm {

class ElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The whole text; the label shows as much of it as fits.
    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_fullText;
};

} // namespace qm
