/*
 * Turns a header's visual order and widths into a list that can be saved, and puts such a list
 * back onto a header, matching columns by identifier rather than by position.
 */
#include "ColumnLayout.h"

#include "CqColumns.h"

#include <QHeaderView>

#include <cmath>

namespace qm {

const QString& ColumnLayout::settingKey()
{
    static const QString key = QStringLiteral("NSTableView Columns CQ table");
    return key;
}

QString ColumnLayout::sampleText(int column)
{
    static const char* const samples[kCqColumnCount]
        = { "0000", "VP2/WW1MMM/P", "Joseph Taylor", "-30", "2190M", "JT65", "Fed. Rep. of Germany", "40", "90", "WA",
              "NA-123", "JO62QM", "LoTW", "eQSL", "16,076 km", "360\u00B0" };
    return column >= 0 && column < kCqColumnCount ? QString::fromUtf8(samples[column]) : QString();
}

QVariantList ColumnLayout::capture(const QHeaderView& header, const QList<double>& widths)
{
    QVariantList layout;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (logical < 0 || logical >= kCqColumnCount)
            continue;
        // A column past the end of 'widths' takes the header's own size, which is 0 while it is
        // hidden.
        QVariantMap entry;
        entry.insert(QStringLiteral("Identifier"), cqColumnIdentifier(static_cast<CqColumn>(logical)));
        // Whole pixels, as the header shows them.
        entry.insert(QStringLiteral("Width"),
            logical < widths.size() ? std::round(widths.at(logical)) : double(header.sectionSize(logical)));
        layout.append(entry);
    }
    return layout;
}

void ColumnLayout::apply(const QVariantList& layout, QHeaderView& header)
{
    int visual = 0;
    for (const QVariant& item : layout) {
        const QVariantMap entry = item.toMap();
        const std::optional<CqColumn> column
            = cqColumnFromIdentifier(entry.value(QStringLiteral("Identifier")).toString());
        if (!column || static_cast<int>(*column) >= header.count())
            continue;
        const int logical = static_cast<int>(*column);
        // Only entries that are used advance 'visual', so columns the layout doesn't name end up
        // behind the named ones: sections 0, 1, 2 with a layout of 2, 0 become 2, 0, 1.
        header.moveSection(header.visualIndex(logical), visual++);
        bool ok = false;
        const double width = entry.value(QStringLiteral("Width")).toDouble(&ok);
        // A width that is missing, not a number or out of range leaves the section's size alone,
        // though its place has already changed.
        if (ok && width >= 1.0 && width <= 10000.0)
            header.resizeSection(logical, static_cast<int>(width));
    }
}

} // namespace qm
