#include "ColumnLayout.h"

#include "CqColumns.h"

#include <QHeaderView>

namespace qm {

const QString& ColumnLayout::settingKey()
{
    static const QString key = QStringLiteral("NSTableView Columns CQ table");
    return key;
}

QVariantList ColumnLayout::capture(const QHeaderView& header)
{
    QVariantList layout;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (logical < 0 || logical >= kCqColumnCount)
            continue;
        QVariantMap entry;
        entry.insert(QStringLiteral("Identifier"), cqColumnIdentifier(static_cast<CqColumn>(logical)));
        // A hidden section reports width 0; its width when shown is what the operator set.
        entry.insert(QStringLiteral("Width"),
            double(header.isSectionHidden(logical) ? header.defaultSectionSize() : header.sectionSize(logical)));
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
