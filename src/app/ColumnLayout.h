#pragma once
// The CQ table's saved column layout under "NSTableView Columns CQ table": a list with one entry per
// column, in the order shown, each a dictionary {"Identifier": text, "Width": real}. Entries that are
// damaged or name no column are passed over when the layout is applied.

#include <QString>
#include <QVariantList>

class QHeaderView;

namespace qm {

class ColumnLayout {
public:
    static const QString& settingKey();
    // Width of a column at the first launch, wide enough for its usual texts at the built-in font size.
    static int defaultWidth(int column);

    // The layout of 'header', whose logical sections are the CQ columns. A hidden column keeps the width
    // it has in 'previous' (the header can't tell it), else its first-launch width.
    static QVariantList capture(const QHeaderView& header, const QVariantList& previous = {});
    // Puts the columns of 'layout' in its order and gives them its widths.
    static void apply(const QVariantList& layout, QHeaderView& header);
};

} // namespace qm
