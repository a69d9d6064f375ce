#include "ColumnLayout.h"

#include "CqColumns.h"

#include <QHeaderView>

namespace qm {

const QString& ColumnLayout::settingKey()
{
    static const QString key = QStringLiteral("NSTableView Columns CQ table");
    return key;
}

int ColumnLayout::defaultWidth(int column)
{
    static const int widths[kCqColumnCount] = { 50, 90, 120, 40, 50, 50, 150, 35, 35, 45, 65, 55, 55, 55, 90, 60 };
    return column >= 0 && column < kCqColumnCount ? widths[column] : 60;
}

QVariantList ColumnLayout::capture(const QHeaderView& header, const QVariantList& previous)
{
    QVariantMap previousWidths;
    for (const QVariant& item : previous) {
        const QVariantMap entry = item.toMap();
        previousWidths.insert(
            entry.value(QStringLiteral("Identifier")).toString(), entry.value(QStringLiteral("Width")));
    }

    QVariantList layout;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (logical < 0 || logical >= kCqColumnCount)
            continue;
        const QString identifier = cqColumnIdentifier(static_cast<CqColumn>(logical));
        double width = header.sectionSize(logical);
        if (header.isSectionHidden(logical)) {
            bool ok = false;
            width = previousWidths.value(identifier).toDouble(&ok);
            if (!ok || width < 1.0)
                width = defaultWidth(logical);
        }
        QVariantMap entry;
        entry.insert(QStringLiteral("Identifier"), identifier);
        entry.insert(QStringLiteral("Width"), width);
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
        header.moveSection(header.visualIndex(logical), visual++);
        bool ok = false;
        const double width = entry.value(QStringLiteral("Width")).toDouble(&ok);
        if (ok && width >= 1.0 && width <= 10000.0)
            header.resizeSection(logical, static_cast<int>(width));
    }
}

} // namespace qm
