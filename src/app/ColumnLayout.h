#pragma once
// The CQ table's saved column layout under "NSTableView Columns CQ table": a list with one entry per
// column, in the order shown, each a dictionary {"Identifier": text, "Width": real}. Entries that are
// damaged or name no column are passed over when the layout is applied.

#include <QList>
#include <QString>
#include <QVariantList>

class QHeaderView;

namespace qm {

class ColumnLayout {
public:
    static const QString& settingKey();
    // The widest text a column is made for at first launch: a twelve-character compound call, the
    // longer DXCC entity names, a five-digit distance with its unit.
    static QString sampleText(int column);

    // The layout of 'header', whose logical sections are the CQ columns; 'widths' holds each column's
    // width by logical index, a hidden column's too (the header can't tell it).
    static QVariantList capture(const QHeaderView& header, const QList<double>& widths);
    // Puts the columns of 'layout' in its order and gives them its widths.
    static void apply(const QVariantList& layout, QHeaderView& header);
};

} // namespace qm
