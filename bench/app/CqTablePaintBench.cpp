#include "app/CqColumns.h"
#include "app/CqTableModel.h"
#include "app/CqTableView.h"
#include "app/StatusColors.h"
#include "platform/Settings.h"
#include "wsjtx/CqList.h"

#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace qm;

namespace {

// A full list as a busy band leaves it: every column filled, statuses of all kinds, two decode periods, the
// operator's own colours stored and "Check Band" on, so every branch of the cell rule is taken.
struct Table {
    Table()
        : settings(dir.path() + QStringLiteral("/settings.plist"))
    {
        settings.set(QStringLiteral("Check Band"), true);
        settings.set(QStringLiteral("DXCC Status for band and mode"), true);
        settings.set(StatusColors::settingKey(StatusColor::Confirmed), StatusColors::archive(QColor(0, 90, 200)));
        settings.set(StatusColors::settingKey(StatusColor::NotWorked), StatusColors::archive(QColor(230, 0, 0)));
        for (int i = 0; i < CqList::kKeep; ++i) {
            QVariantMap r;
            for (const QString& column : cqColumnIdentifiers())
                r.insert(column, column.left(3) + QString::number(i));
            r.insert(QStringLiteral("Time"), i < 80 ? QStringLiteral("1230") : QStringLiteral("1231"));
            r.insert(QStringLiteral("uuid"), QStringLiteral("u%1").arg(i));
            if (i % 3 == 0)
                r.insert(QStringLiteral("CallWorkedOnBand"), true);
            if (i % 5 == 0)
                r.insert(QStringLiteral("EntityConfirmedOnBand"), true);
            if (i % 2 == 0)
                r.insert(QStringLiteral("EntityWorkedOnMode"), true);
            list.append(r);
        }
    }

    QTemporaryDir dir;
    Settings settings;
    CqList list;
    CqTableModel model { settings, [this] { return &list; } };
};

// What the item delegate asks of every cell it paints (QStyledItemDelegate::initStyleOption).
constexpr int kPaintRoles[] = { Qt::FontRole, Qt::TextAlignmentRole, Qt::ForegroundRole, Qt::CheckStateRole,
    Qt::DecorationRole, Qt::DisplayRole, Qt::BackgroundRole };

void BM_PaintThroughModel(benchmark::State& state)
{
    Table table;
    for (auto _ : state) {
        for (int row = 0; row < table.model.rowCount(); ++row)
            for (int column = 0; column < table.model.columnCount(); ++column) {
                const QModelIndex index = table.model.index(row, column);
                for (const int role : kPaintRoles)
                    benchmark::DoNotOptimize(table.model.data(index, role));
            }
    }
    state.counters["cells"] = table.model.rowCount() * table.model.columnCount();
}
BENCHMARK(BM_PaintThroughModel)->Unit(benchmark::kMicrosecond);

// The same paint as the window draws it: the view renders every row into an image.
void BM_PaintTableView(benchmark::State& state)
{
    Table table;
    CqTableView view(table.model);
    view.resize(2400, (CqList::kKeep + 2) * table.model.rowHeight() + 60);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.viewport()->update();
        view.render(&image);
    }
}
BENCHMARK(BM_PaintTableView)->Unit(benchmark::kMicrosecond);

} // namespace
