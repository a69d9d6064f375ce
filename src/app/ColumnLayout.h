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

    // The layout of 'header', whose logical sections are the CQ columns.
    static QVariantList capture(const QHeaderView& header);
    // Puts the columns of 'layout' in its order and gives them its widths.
    static void apply(const QVariantList& layout, QHeaderView& header);
};

} // namespace qm
