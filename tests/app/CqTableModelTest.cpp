#include "app/CqTableModel.h"
#include "TestSupport.h"
#include "app/ColorRgb.h"
#include "app/CqCellRule.h"
#include "app/CqColumns.h"
#include "app/StatusColors.h"
#include "wsjtx/CqList.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QTableView>

#include <thread>

#include <gtest/gtest.h>

namespace {

using qm::StatusColor;
using qm::StatusColors;

QVariantMap record(const QString& time, const QVariantMap& extra = {})
{
    QVariantMap r { { QStringLiteral("Time"), time }, { QStringLiteral("Call"), QStringLiteral("K1ABC") },
        { QStringLiteral("dB"), QStringLiteral("-12") }, { QStringLiteral("Band"), QStringLiteral("20m") },
        { QStringLiteral("Mode"), QStringLiteral("JT65") },
        { QStringLiteral("Entity"), QStringLiteral("United States") }, { QStringLiteral("CQ"), QStringLiteral("5") },
        { QStringLiteral("ITU"), QStringLiteral("8") }, { QStringLiteral("State"), QStringLiteral("MA") },
        { QStringLiteral("IOTA"), QStringLiteral("NA-046") }, { QStringLiteral("Grid"), QStringLiteral("FN42") },
        { QStringLiteral("Name"), QStringLiteral("Ann") } };
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

struct Fixture {
    qm::test::TestPlatform p;
    qm::CqList list;
    qm::CqTableModel model { *p.settings, [this] { return &list; } };

    QVariant cell(int row, qm::CqColumn column, int role)
    {
        return model.data(model.index(row, static_cast<int>(column)), role);
    }
    QColor color(int row, qm::CqColumn column) { return cell(row, column, Qt::ForegroundRole).value<QBrush>().color(); }
};

const QColor kNotWorked = StatusColors::defaultColor(StatusColor::NotWorked);
const QColor kNotConfirmed = StatusColors::defaultColor(StatusColor::NotConfirmed);
const QColor kConfirmed = StatusColors::defaultColor(StatusColor::Confirmed);
const QColor kBlack = qm::CqCellRule::periodColor(true);
const QColor kGrey = qm::CqCellRule::periodColor(false);

} // namespace

TEST(ColorRgb, TakesTheLowTwentyFourBits)
{
    struct Case {
        quint64 rgb;
        int r, g, b;
    };
    for (const Case& c :
        { Case { 0x000000, 0, 0, 0 }, Case { 0xFFFFFF, 255, 255, 255 }, Case { 0xFFFFFF + (1ull << 24), 255, 255, 255 },
            Case { 0x66331A, 102, 51, 26 }, Case { 0xCA0104, 202, 1, 4 } }) {
        const QColor color = qm::colorWithRgb(c.rgb);
        EXPECT_EQ(color.red(), c.r) << c.rgb;
        EXPECT_EQ(color.green(), c.g) << c.rgb;
        EXPECT_EQ(color.blue(), c.b) << c.rgb;
        EXPECT_EQ(color.alphaF(), 1.0f);
    }
    EXPECT_NEAR(qm::colorWithRgb(0x66331A).redF(), 0.4, 1e-6);
    EXPECT_EQ(kNotWorked, QColor(202, 1, 4));
    EXPECT_EQ(kNotConfirmed, QColor(102, 51, 26));
    EXPECT_EQ(kConfirmed, QColor(25, 127, 26));
}

TEST(CqCellRule, StatusColourFollowsCheckBandAndCheckMode)
{
    struct Case {
        bool checkBand, checkMode;
        QVariantMap keys;
        QColor expected;
    };
    const auto t = [](const char* key) { return QVariantMap { { QString::fromLatin1(key), true } }; };
    const QVariantMap bandWorkedOnly { { QStringLiteral("GridWorkedOnBand"), true },
        { QStringLiteral("GridWorked"), false }, { QStringLiteral("GridConfirmed"), true } };
    const std::vector<Case> cases {
        { false, false, {}, kNotWorked },
        { false, false, t("GridWorked"), kNotConfirmed },
        { false, false, t("GridConfirmed"), kConfirmed }, // confirmed without worked
        { false, false, { { QStringLiteral("GridWorked"), QStringLiteral("YES") } },
            kNotWorked }, // only the Boolean true
        { true, false, bandWorkedOnly, kNotConfirmed },
        { true, false, t("GridWorked"), kNotWorked },
        { false, true, t("GridConfirmedOnMode"), kConfirmed },
        { false, true, t("GridWorkedOnBand"), kNotWorked },
        { true, true, t("GridWorkedOnBandAndMode"), kNotConfirmed },
        { true, true, t("GridConfirmedOnMode"), kNotWorked },
    };
    for (const Case& c : cases) {
        Fixture f;
        f.p.settings->set(QStringLiteral("Check Band"), c.checkBand);
        f.p.settings->set(QStringLiteral("Check Mode"), c.checkMode);
        f.list.append(record(QStringLiteral("1200"), c.keys));
        EXPECT_EQ(f.color(0, qm::CqColumn::Grid), c.expected)
            << c.checkBand << c.checkMode << c.keys.keys().join(',').toStdString();
    }
}

TEST(CqCellRule, EveryStatusColumnReadsItsOwnKeys)
{
    for (const QString& id : { QStringLiteral("Call"), QStringLiteral("Entity"), QStringLiteral("CQ"),
             QStringLiteral("ITU"), QStringLiteral("State"), QStringLiteral("IOTA"), QStringLiteral("Grid") }) {
        Fixture f;
        f.p.settings->set(QStringLiteral("Check Band"), true);
        f.p.settings->set(QStringLiteral("Check Mode"), true);
        f.list.append(record(QStringLiteral("1200"), { { id + QStringLiteral("ConfirmedOnBandAndMode"), true } }));
        EXPECT_EQ(f.color(0, *qm::cqColumnFromIdentifier(id)), kConfirmed) << id.toStdString();
    }
}

TEST(CqCellRule, BandAndModeShowTheEntityInTheDataModes)
{
    const QVariantMap keys { { QStringLiteral("EntityWorkedOnMode"), true },
        { QStringLiteral("EntityWorkedOnBand"), true }, { QStringLiteral("EntityConfirmedOnBand"), true } };
    struct Case {
        bool dxccStatus;
        QVariantMap keys;
        QColor expected;
    };
    for (const Case& c :
        { Case { true, keys, kNotConfirmed }, Case { false, keys, kBlack }, Case { true, {}, kNotWorked },
            Case { true, { { QStringLiteral("EntityConfirmedOnMode"), true } }, kConfirmed } }) {
        Fixture f;
        f.p.settings->set(QStringLiteral("DXCC Status for band and mode"), c.dxccStatus);
        f.list.append(record(QStringLiteral("1200"), c.keys));
        EXPECT_EQ(f.color(0, qm::CqColumn::Band), c.expected);
        EXPECT_EQ(f.color(0, qm::CqColumn::Mode), c.expected);
    }
}

TEST(CqCellRule, NewestPeriodIsTheRunAtTheEnd)
{
    struct Case {
        QStringList times;
        int firstNewest;
    };
    const std::vector<Case> cases {
        { { "A", "B", "A", "B", "B" }, 3 },
        { { "A", "A", "A" }, 0 },
        { {}, 0 },
        { { "A", "B" }, 1 },
    };
    for (const Case& c : cases) {
        Fixture f;
        for (const QString& t : c.times)
            f.list.append(record(t));
        EXPECT_EQ(qm::CqCellRule::firstRowOfNewestPeriod(f.list), c.firstNewest) << c.times.join(',').toStdString();
        for (int row = 0; row < c.times.size(); ++row)
            EXPECT_EQ(f.color(row, qm::CqColumn::Name), row >= c.firstNewest ? kBlack : kGrey) << row;
    }

    // A last record without a "Time" text: no row is newest.
    Fixture f;
    f.list.append(record(QStringLiteral("A")));
    QVariantMap last = record(QString());
    last.insert(QStringLiteral("Time"), 1200);
    f.list.append(last);
    EXPECT_EQ(qm::CqCellRule::firstRowOfNewestPeriod(f.list), 2);
    EXPECT_EQ(f.color(0, qm::CqColumn::dB), kGrey);
    EXPECT_EQ(f.color(1, qm::CqColumn::dB), kGrey);
}

TEST(CqTableModel, CellWithoutTextIsPlainAndEmpty)
{
    Fixture f;
    QVariantMap r = record(QStringLiteral("1200"));
    r.insert(QStringLiteral("dB"), -12); // a number, not a text
    f.list.append(r);
    for (qm::CqColumn column : { qm::CqColumn::dB, qm::CqColumn::LoTW }) {
        EXPECT_EQ(f.cell(0, column, Qt::DisplayRole), QVariant(QString()));
        EXPECT_FALSE(f.cell(0, column, Qt::ForegroundRole).isValid());
        EXPECT_FALSE(f.cell(0, column, Qt::FontRole).isValid());
    }
    EXPECT_EQ(f.cell(0, qm::CqColumn::Call, Qt::DisplayRole).toString(), QStringLiteral("K1ABC"));
    EXPECT_EQ(f.cell(0, qm::CqColumn::Call, Qt::FontRole).value<QFont>(), f.model.font());

    // A row the list no longer has (it shrank after the view counted).
    EXPECT_EQ(qm::CqCellRule::cell(f.list, 5, QStringLiteral("Call"), {}).text, QString());
    EXPECT_FALSE(qm::CqCellRule::cell(f.list, -1, QStringLiteral("Call"), {}).color);
}

TEST(CqTableModel, StoredColourReplacesTheDefaultUntilRemoved)
{
    Fixture f;
    f.list.append(record(QStringLiteral("1200"), { { QStringLiteral("CallConfirmed"), true } }));
    f.p.settings->set(QStringLiteral("Confirmed Color"), StatusColors::archive(QColor(1, 2, 3)));
    EXPECT_EQ(f.color(0, qm::CqColumn::Call), QColor(1, 2, 3));
    EXPECT_EQ(f.color(0, qm::CqColumn::Grid), kNotWorked);
    f.p.settings->remove(QStringLiteral("Confirmed Color"));
    EXPECT_EQ(f.color(0, qm::CqColumn::Call), kConfirmed);

    // Damaged values leave the default.
    for (const QVariant& damaged : { QVariant(QByteArray("\x04\x0bstreamtyped", 13)), QVariant(QByteArray("#12345")),
             QVariant(QByteArray("#zz112233")), QVariant(QStringLiteral("#ff010203")), QVariant(7) }) {
        f.p.settings->set(QStringLiteral("Confirmed Color"), damaged);
        EXPECT_EQ(f.color(0, qm::CqColumn::Call), kConfirmed);
    }
}

// The model keeps the cell rule's settings between paints: a change of any of them, written on the GUI
// thread or on a worker and without a reload, shows at the next cell asked for.
TEST(CqTableModel, CellSettingsFollowEveryChange)
{
    struct Case {
        const char* key;
        QVariant value;
        qm::CqColumn column;
        QColor before, after;
    };
    const QVariantMap statuses { { QStringLiteral("CallWorkedOnBand"), true },
        { QStringLiteral("EntityWorkedOnMode"), true }, { QStringLiteral("GridConfirmedOnMode"), true },
        { QStringLiteral("StateWorked"), true }, { QStringLiteral("ITUConfirmed"), true } };
    const Case cases[] = {
        { "Check Band", true, qm::CqColumn::Call, kNotWorked, kNotConfirmed },
        { "Check Mode", true, qm::CqColumn::Grid, kNotWorked, kConfirmed },
        { "DXCC Status for band and mode", true, qm::CqColumn::Band, kBlack, kNotConfirmed },
        { "Not Worked Color", StatusColors::archive(QColor(1, 2, 3)), qm::CqColumn::Call, kNotWorked, QColor(1, 2, 3) },
        { "Not Confirmed Color", StatusColors::archive(QColor(4, 5, 6)), qm::CqColumn::State, kNotConfirmed,
            QColor(4, 5, 6) },
        { "Confirmed Color", StatusColors::archive(QColor(7, 8, 9)), qm::CqColumn::ITU, kConfirmed, QColor(7, 8, 9) },
    };
    for (const bool fromWorker : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.key) + (fromWorker ? " from a worker" : ""));
            Fixture f;
            f.list.append(record(QStringLiteral("1200"), statuses));
            EXPECT_EQ(f.color(0, c.column), c.before);
            const QString key = QString::fromLatin1(c.key);
            if (fromWorker)
                std::thread([&] { f.p.settings->set(key, c.value); }).join();
            else
                f.p.settings->set(key, c.value);
            EXPECT_EQ(f.color(0, c.column), c.after);
            f.p.settings->remove(key);
            EXPECT_EQ(f.color(0, c.column), c.before);
        }
    }
}

// The first row of the newest period is kept between cells too: every change of the list moves it, also
// one that no reload follows.
TEST(CqTableModel, NewestPeriodFollowsTheListWithoutAReload)
{
    Fixture f;
    f.list.append(record(QStringLiteral("1200")));
    f.list.append(record(QStringLiteral("1201")));
    EXPECT_EQ(f.color(0, qm::CqColumn::Time), kGrey);
    EXPECT_EQ(f.color(1, qm::CqColumn::Time), kBlack);
    f.list.append(record(QStringLiteral("1202")));
    EXPECT_EQ(f.color(1, qm::CqColumn::Time), kGrey);
    EXPECT_EQ(f.color(2, qm::CqColumn::Time), kBlack);
    f.list.removeIf([](const QVariantMap& r) { return r.value(QStringLiteral("Time")) == QLatin1String("1202"); });
    EXPECT_EQ(f.color(1, qm::CqColumn::Time), kBlack);
    f.list.append(record(QStringLiteral("1201")));
    f.list.cutToNewest(2);
    EXPECT_EQ(f.color(0, qm::CqColumn::Time), kBlack);
    EXPECT_EQ(f.color(1, qm::CqColumn::Time), kBlack);

    // Another list in place of this one (a restart) is read afresh.
    qm::CqList other;
    other.append(record(QStringLiteral("1300")));
    other.append(record(QStringLiteral("1301")));
    const qm::CqList* shown = &f.list;
    qm::CqTableModel model(*f.p.settings, [&] { return shown; });
    const auto color
        = [&](int row) { return model.data(model.index(row, 0), Qt::ForegroundRole).value<QBrush>().color(); };
    EXPECT_EQ(color(0), kBlack);
    shown = &other;
    EXPECT_EQ(color(0), kGrey);
}

TEST(CqTableModel, RowsFollowTheListAndEmptyWithoutOne)
{
    Fixture f;
    EXPECT_EQ(f.model.rowCount(), 0);
    f.list.append(record(QStringLiteral("1200")));
    f.list.append(record(QStringLiteral("1201")));
    EXPECT_EQ(f.model.rowCount(), 2);
    EXPECT_EQ(f.model.columnCount(), 16);
    EXPECT_EQ(
        f.model.headerData(5, Qt::Horizontal, qm::CqTableModel::IdentifierRole).toString(), QStringLiteral("Mode"));

    qm::CqTableModel none(*f.p.settings, [] { return static_cast<const qm::CqList*>(nullptr); });
    EXPECT_EQ(none.rowCount(), 0);
    int replies = 0;
    none.setReplyHandler([&](int) { ++replies; });
    none.doubleClick(0);
    EXPECT_EQ(replies, 0);
}

TEST(CqTableModel, PassesTheItemModelTester)
{
    Fixture f;
    QAbstractItemModelTester tester(&f.model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int i = 0; i < 5; ++i)
        f.list.append(record(QString::number(1200 + i / 2)));
    f.model.reloadData();
    f.model.checkBand();
    f.list.cutToNewest(2);
    f.model.reloadData();
    EXPECT_EQ(f.model.rowCount(), 2);
}

TEST(CqTableModel, ShownColumnsFollowTheirSettings)
{
    Fixture f;
    QVariantMap defaults;
    for (const QString& id : qm::cqColumnIdentifiers())
        defaults.insert(QStringLiteral("Show ") + id, true);
    defaults.remove(QStringLiteral("Show Bearing")); // no registered default: reads false
    f.p.settings->registerDefaults(defaults);
    f.p.settings->set(QStringLiteral("Show dB"), false);

    const QList<bool> shown = f.model.shownColumns();
    ASSERT_EQ(shown.size(), 16);
    for (int i = 0; i < 16; ++i) {
        const QString id = qm::cqColumnIdentifiers().at(i);
        EXPECT_EQ(shown.at(i), id != QLatin1String("dB") && id != QLatin1String("Bearing")) << id.toStdString();
    }
}

TEST(CqTableModel, RowHeightFollowsTheFont)
{
    Fixture f;
    const int small = f.model.rowHeight();
    QFont big = f.model.font();
    big.setPointSizeF(26);
    f.model.setFont(big);
    EXPECT_GT(f.model.rowHeight(), small);
    EXPECT_EQ(f.model.headerData(0, Qt::Vertical, Qt::SizeHintRole).toSize().height(), f.model.rowHeight());
    EXPECT_EQ(
        f.model.headerData(7, Qt::Vertical, Qt::SizeHintRole), f.model.headerData(0, Qt::Vertical, Qt::SizeHintRole));
}

TEST(CqTableModel, DoubleClickRepliesOnlyWithinTheList)
{
    Fixture f;
    f.list.append(record(QStringLiteral("1200")));
    f.list.append(record(QStringLiteral("1200")));
    std::vector<int> replied;
    f.model.setReplyHandler([&](int row) { replied.push_back(row); });
    for (int row : { -1, 1, 2, 0 })
        f.model.doubleClick(row);
    EXPECT_EQ(replied, (std::vector<int> { 1, 0 }));
}
