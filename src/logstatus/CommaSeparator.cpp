/*
 * Walks the text one grapheme cluster at a time and collects characters until a separator closes
 * the piece, so "A,,B" gives "A" and "B".
 */
#include "CommaSeparator.h"

#include <QTextBoundaryFinder>

namespace qm {

bool isCommaSeparator(QStringView character)
{
    if (character == u",")
        return true;
    // Only clusters of several code units need normalizing; a comma with a combining mark keeps
    // its mark and compares unequal.
    return character.size() > 1 && character.toString().normalized(QString::NormalizationForm_C) == u",";
}

QStringList splitAtCommaSeparators(const QString& text)
{
    QStringList pieces;
    QString piece;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next >= 0; next = finder.toNextBoundary()) {
        const QStringView character = QStringView(text).mid(start, next - start);
        if (isCommaSeparator(character)) {
            if (!piece.isEmpty())
                pieces.append(piece);
            piece.clear();
        } else {
            piece += character;
        }
        start = next;
    }
    // No separator follows the last piece, so it is added here.
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

} // namespace qm
