/*
 * Checks how records and settings become the texts and colours of the CQ table, and how changes of
 * either reach a view. The first tests append records to a list, set the status switches and read
 * single cells through the model. The later ones change the list step by step and compare a
 * mirror, built from the model's signals alone, with a table worked out afresh by the cell rule.
 * The rest cover the selection, the look, the shown columns, the row height and the double click.
 * Both values the model keeps between cells, the settings and the start of the newest period, are
 * tested for going stale.
 */
#include "app/CqTableModel.h"
#include "TestSupport.h"
#include "app/ColorRgb.h"
#include "app/CqCellRule.h"
#include "app/CqColumns.h"
#include "app/CqTableAppearance.h"
#include "app/CqTableView.h"
#include "app/StatusColors.h"
#include "wsjtx/CqList.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QColorDialog>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>

#include <functional>
#include <optional>

#include <thread>

#include <gtest/gtest.h>

namespace {

using qm::StatusColor;
using qm::StatusColors;

// A record with a text in most columns but no status key, so its status cells are "not worked"
// until a test adds one. Entries of 'extra' go in last and replace those of the same name.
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

// The model gets a function that returns the list, not the list itself, so the fixture must stay
// where it is while the model is in use.
struct Fixture {
    qm::test::TestPlatform p;
    qm::CqList list;
    qm::CqTableModel model { *p.settings, [this] { return &list; } };

    QVariant cell(int row, qm::CqColumn column, int role)
    {
        return model.data(model.index(row, static_cast<int>(column)), role);
    }
    // A cell without a brush gives the colour of a default QBrush, which is black, so this cannot
    // show that a colour is missing. Tests for that ask whether the role's value is valid.
    QColor color(int row, qm::CqColumn column) { return cell(row, column, Qt::ForegroundRole).value<QBrush>().color(); }
};

const QColor kNotWorked = StatusColors::defaultColor(StatusColor::NotWorked);
const QColor kNotConfirmed = StatusColors::defaultColor(StatusColor::NotConfirmed);
const QColor kConfirmed = StatusColors::defaultColor(StatusColor::Confirmed);
// The argument tells whether the row belongs to the newest period: true for the run of rows at the
// end of the list, false for those before it.
const QColor kBlack = qm::CqCellRule::periodColor(true);
const QColor kGrey = qm::CqCellRule::periodColor(false);

} // namespace

TEST(ColorRgb, TakesTheLowTwentyFourBits)
{
    struct Case {
        quint64 rgb;
        int r, g, b;
    };
    // The third value is 0x1FFFFFF: bit 24 lies above the three colour bytes and is dropped, which
    // leaves white. In 0x66331A the bytes from the top are 0x66, 0x33 and 0x1A, so red is 102,
    // green 51 and blue 26.
    for (const Case& c :
        { Case { 0x000000, 0, 0, 0 }, Case { 0xFFFFFF, 255, 255, 255 }, Case { 0xFFFFFF + (1ull << 24), 255, 255, 255 },
            Case { 0x66331A, 102, 51, 26 }, Case { 0xCA0104, 202, 1, 4 } }) {
        const QColor color = qm::colorWithRgb(c.rgb);
        EXPECT_EQ(color.red(), c.r) << c.rgb;
        EXPECT_EQ(color.green(), c.g) << c.rgb;
        EXPECT_EQ(color.blue(), c.b) << c.rgb;
        EXPECT_EQ(color.alphaF(), 1.0f);
    }
    // 102 / 255 is 0.4, which floating point cannot hold exactly, hence the tolerance.
    EXPECT_NEAR(qm::colorWithRgb(0x66331A).redF(), 0.4, 1e-6);
    // The defaults are pinned to numbers here. The other tests compare with these same constants
    // and would not notice if a default moved.
    EXPECT_EQ(kNotWorked, QColor(202, 1, 4));
    EXPECT_EQ(kNotConfirmed, QColor(102, 51, 26));
    EXPECT_EQ(kConfirmed, QColor(25, 127, 26));
}

TEST(CqCellRule, StatusColourFollowsCheckBandAndCheckMode)
{
    // One setting of the two switches, the status keys of the record, and the colour its Grid cell
    // must then have.
    struct Case {
        bool checkBand, checkMode;
        QVariantMap keys;
        QColor expected;
    };
    const auto t = [](const char* key) { return QVariantMap { { QString::fromLatin1(key), true } }; };
    // Band and overall status disagree on purpose: worked on this band, but confirmed only without
    // regard to band. With "Check Band" on the cell must be "not confirmed", which shows that the
    // plain keys are not consulted.
    const QVariantMap bandWorkedOnly { { QStringLiteral("GridWorkedOnBand"), true },
        { QStringLiteral("GridWorked"), false }, { QStringLiteral("GridConfirmed"), true } };
    // The switches choose one suffix for the keys: none, "OnBand", "OnMode" or "OnBandAndMode". A
    // key with another suffix does not count, so with both switches on "GridConfirmedOnMode" still
    // leaves the cell "not worked".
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
        // The record holds this one status key, so the confirmed colour can only come from the
        // column's own prefix.
        f.list.append(record(QStringLiteral("1200"), { { id + QStringLiteral("ConfirmedOnBandAndMode"), true } }));
        // The result is dereferenced unchecked, so each identifier in the loop must name a real
        // column.
        EXPECT_EQ(f.color(0, *qm::cqColumnFromIdentifier(id)), kConfirmed) << id.toStdString();
    }
}

TEST(CqCellRule, BandAndModeShowTheEntityInTheDataModes)
{
    // The band key says confirmed and the mode key says worked. The expected "not confirmed" shows
    // that both columns, Band included, take the entity's status on the mode.
    const QVariantMap keys { { QStringLiteral("EntityWorkedOnMode"), true },
        { QStringLiteral("EntityWorkedOnBand"), true }, { QStringLiteral("EntityConfirmedOnBand"), true } };
    struct Case {
        bool dxccStatus;
        QVariantMap keys;
        QColor expected;
    };
    // With the setting off the two cells fall back to the period colour, and a lone row is in the
    // newest period, so that is black. In the last case a confirmation counts without a worked
    // key.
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
    // In the first case row 1 also has the time "B", but row 2 breaks the run, so the newest
    // period starts at row 3. An empty list gives 0.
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
        // The Name column carries no status, so its colour shows the period alone.
        for (int row = 0; row < c.times.size(); ++row)
            EXPECT_EQ(f.color(row, qm::CqColumn::Name), row >= c.firstNewest ? kBlack : kGrey) << row;
    }

    // A last record without a "Time" text: no row is newest.
    Fixture f;
    f.list.append(record(QStringLiteral("A")));
    QVariantMap last = record(QString());
    last.insert(QStringLiteral("Time"), 1200);
    f.list.append(last);
    // The result is the size of the list, one past the last row, so the test "row >= first" fails
    // for every row and all of them are grey.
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
    // The two ways to have no text: dB holds a number, and LoTW has no entry in the record at all.
    for (qm::CqColumn column : { qm::CqColumn::dB, qm::CqColumn::LoTW }) {
        // The display value is a valid variant with an empty text in it, not an invalid variant.
        // The colour and font, in contrast, are invalid.
        EXPECT_EQ(f.cell(0, column, Qt::DisplayRole), QVariant(QString()));
        EXPECT_FALSE(f.cell(0, column, Qt::ForegroundRole).isValid());
        EXPECT_FALSE(f.cell(0, column, Qt::FontRole).isValid());
    }
    EXPECT_EQ(f.cell(0, qm::CqColumn::Call, Qt::DisplayRole).toString(), QStringLiteral("K1ABC"));
    EXPECT_EQ(f.cell(0, qm::CqColumn::Call, Qt::FontRole).value<QFont>(), f.model.font());

    // A row the list no longer has (it shrank after the view counted).
    EXPECT_EQ(qm::CqCellRule::cell(f.list, 5, QStringLiteral("Call"), {}).text, QString());
    // A row below zero is handled like one past the end: the cell comes back without a colour.
    EXPECT_FALSE(qm::CqCellRule::cell(f.list, -1, QStringLiteral("Call"), {}).color);
}

TEST(CqTableModel, StoredColourReplacesTheDefaultUntilRemoved)
{
    Fixture f;
    f.list.append(record(QStringLiteral("1200"), { { QStringLiteral("CallConfirmed"), true } }));
    f.p.settings->set(QStringLiteral("Confirmed Color"), StatusColors::archive(QColor(1, 2, 3)));
    EXPECT_EQ(f.color(0, qm::CqColumn::Call), QColor(1, 2, 3));
    // The Grid cell has no status key and keeps its own default: a stored colour replaces that of
    // its own state and no other.
    EXPECT_EQ(f.color(0, qm::CqColumn::Grid), kNotWorked);
    f.p.settings->remove(QStringLiteral("Confirmed Color"));
    EXPECT_EQ(f.color(0, qm::CqColumn::Call), kConfirmed);

    // Damaged values leave the default.
    for (const QVariant& damaged : { QVariant(QByteArray("\x04\x0bstreamtyped", 13)), QVariant(QByteArray("#12345")),
             QVariant(QByteArray("#zz112233")), QVariant(QStringLiteral("#ff010203")), QVariant(7) }) {
        // The damage takes several forms: too few digits, letters that are not hexadecimal, a
        // QString where the others are byte arrays, and a plain number. None of them may reach the
        // cell as a colour.
        f.p.settings->set(QStringLiteral("Confirmed Color"), damaged);
        EXPECT_EQ(f.color(0, qm::CqColumn::Call), kConfirmed);
    }
}

// The model keeps the cell rule's settings between paints: a change of any of them, written on the GUI
// thread or on a worker and without a reload, shows at the next cell asked for.
TEST(CqTableModel, CellSettingsFollowEveryChange)
{
    // One setting with its new value, and a cell whose colour differs between the setting being
    // absent and being set.
    struct Case {
        const char* key;
        QVariant value;
        qm::CqColumn column;
        QColor before, after;
    };
    // Each entry answers to one switch or one state. The Call has a band key alone, so it is "not
    // worked" until "Check Band" is on, and the Grid has a mode key alone. State and ITU have
    // plain keys, which count while both switches are off.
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
            // This read also makes the model take up the settings. Without it the later read would
            // be the first one and could not show a stale value.
            EXPECT_EQ(f.color(0, c.column), c.before);
            const QString key = QString::fromLatin1(c.key);
            // The join makes sure the write is done before the next read. No events are processed
            // in between, so the new colour may not depend on a queued signal.
            if (fromWorker)
                std::thread([&] { f.p.settings->set(key, c.value); }).join();
            else
                f.p.settings->set(key, c.value);
            EXPECT_EQ(f.color(0, c.column), c.after);
            // Removing the key is a change too and has to bring the old colour back.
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
    // The third period takes over as newest, so row 1, black until now, must turn grey although
    // nobody reloads the model.
    f.list.append(record(QStringLiteral("1202")));
    EXPECT_EQ(f.color(1, qm::CqColumn::Time), kGrey);
    EXPECT_EQ(f.color(2, qm::CqColumn::Time), kBlack);
    // With the last row gone the period before it is newest again.
    f.list.removeIf([](const QVariantMap& r) { return r.value(QStringLiteral("Time")) == QLatin1String("1202"); });
    EXPECT_EQ(f.color(1, qm::CqColumn::Time), kBlack);
    f.list.append(record(QStringLiteral("1201")));
    // The list held 1200, 1201 and 1201, with the newest period from row 1. The cut drops the
    // first record, so the same period now starts at row 0 and both remaining rows are black.
    f.list.cutToNewest(2);
    EXPECT_EQ(f.color(0, qm::CqColumn::Time), kBlack);
    EXPECT_EQ(f.color(1, qm::CqColumn::Time), kBlack);

    // Another list in place of this one (a restart) is read afresh by the reload that follows it.
    qm::CqList other;
    other.append(record(QStringLiteral("1300")));
    other.append(record(QStringLiteral("1301")));
    // The model's function reads this pointer by reference, so assigning it swaps the list without
    // any signal from either list. That is why the reload below is needed.
    const qm::CqList* shown = &f.list;
    qm::CqTableModel model(*f.p.settings, [&] { return shown; });
    const auto color
        = [&](int row) { return model.data(model.index(row, 0), Qt::ForegroundRole).value<QBrush>().color(); };
    // Makes the model work out the start of the newest period for the first list, where it is row
    // 0. Carried over to the other list, that value would paint its row 0 black, but there row 1
    // alone is newest.
    EXPECT_EQ(color(0), kBlack);
    shown = &other;
    model.reloadData();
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

    // A model whose function returns no list has to act as an empty table: no rows, and a double
    // click that reaches no handler.
    qm::CqTableModel none(*f.p.settings, [] { return static_cast<const qm::CqList*>(nullptr); });
    EXPECT_EQ(none.rowCount(), 0);
    int replies = 0;
    none.setReplyHandler([&](int) { ++replies; });
    none.doubleClick(0);
    EXPECT_EQ(replies, 0);
}

namespace {

// Gives the record a uuid made of its call and its time at creation, such as "K1B1200" for K1B at
// 1200. merge() finds records by it, and it stays the same when a test later changes the time.
QVariantMap station(const QString& call, const QString& time, const QVariantMap& extra = {})
{
    QVariantMap r = record(time, extra);
    r.insert(QStringLiteral("Call"), call);
    r.insert(QStringLiteral("uuid"), call + time);
    return r;
}

// The table as a view knows it: built only from what the model signalled, each changed cell read anew.
struct SignalledTable {
    // Connects first and then takes the starting state. The connections hold 'this' without a
    // context object, so the mirror must stay at its address, and the model must send nothing once
    // the mirror is gone.
    explicit SignalledTable(qm::CqTableModel& model)
        : model(model)
    {
        // The rows are read while the signal is delivered, so the model must already answer for
        // them. Going upwards puts each row at its final index, since those before it are in
        // place.
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row)
                rows.insert(rows.begin() + row, read(row));
        });
        // Qt gives the last removed row inclusively, while erase() wants the position after it,
        // hence the + 1.
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
            rows.erase(rows.begin() + first, rows.begin() + last + 1);
        });
        // Reads again just the cells the signal names. If the model reports too small a range, the
        // others keep their old value here and the comparison with the rule fails.
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    for (int column = topLeft.column(); column <= bottomRight.column(); ++column)
                        rows[row][column] = cell(row, column);
            });
        // Counted, because a reset would repair every missed change and hide it from the
        // comparison.
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] {
            ++resets;
            fill();
        });
        fill();
    }

    using Cell = std::pair<QString, std::optional<QColor>>;
    // Goes through index.data() as a view would. An invalid brush becomes an empty optional, so a
    // cell without colour differs from a black one.
    Cell cell(int row, int column) const
    {
        const QModelIndex index = model.index(row, column);
        const QVariant brush = index.data(Qt::ForegroundRole);
        return { index.data(Qt::DisplayRole).toString(),
            brush.isValid() ? std::optional<QColor>(brush.value<QBrush>().color()) : std::nullopt };
    }
    std::vector<Cell> read(int row) const
    {
        std::vector<Cell> cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells.push_back(cell(row, column));
        return cells;
    }
    void fill()
    {
        rows.clear();
        for (int row = 0; row < model.rowCount(); ++row)
            rows.push_back(read(row));
    }

    qm::CqTableModel& model;
    std::vector<std::vector<Cell>> rows;
    int resets = 0;
};

// What a reset would show: every cell by the cell rule, from the list and the settings as they are.
std::vector<std::vector<SignalledTable::Cell>> ruleTable(const qm::CqList& list, const qm::Settings& settings)
{
    std::vector<std::vector<SignalledTable::Cell>> rows;
    // Read straight from the store, so this table does not lean on the settings the model keeps
    // between cells.
    const auto cellSettings = qm::CqCellSettings::fromSettings(settings);
    for (int row = 0; row < list.size(); ++row) {
        rows.emplace_back();
        // The identifiers come in column order, which lines each row up with the columns the
        // mirror reads by number.
        for (const QString& id : qm::cqColumnIdentifiers()) {
            const qm::CqCell cell = qm::CqCellRule::cell(list, row, id, cellSettings);
            rows.back().push_back({ cell.text, cell.color });
        }
    }
    return rows;
}

} // namespace

// Every change of the list reaches the view as the change it is, and what the view then holds is what a
// reset would show: the texts and colours of every cell, the decode periods included.
TEST(CqTableModel, ChangesReachTheViewAsTheyAreWithoutAReset)
{
    Fixture f;
    // Checks the model against Qt's rules for item models each time it signals, such as row counts
    // that fit the announced inserts and removals. Fatal mode ends the run at the first breach.
    QAbstractItemModelTester tester(&f.model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    SignalledTable view(f.model);
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    // Reads the calls from the list itself and not through the model, so the expected rows do not
    // depend on what is being tested.
    const auto calls = [&] {
        QStringList calls;
        for (int row = 0; row < f.list.size(); ++row)
            calls.append(f.list.at(row).value(QStringLiteral("Call")).toString());
        return calls;
    };
    const auto onCall = [](const QString& call) {
        return [call](const QVariantMap& r) { return r.value(QStringLiteral("Call")) == call; };
    };

    // One change together with the signals it must send. The steps build on each other: each one
    // starts from the list the step before left, so they cannot be reordered or dropped alone.
    struct Step {
        const char* what;
        std::function<void()> run;
        QStringList calls; // the list after the step
        int inserts, removals; // signals the step sends
        bool cellsChange; // whether it sends dataChanged
    };
    const std::vector<Step> steps {
        { "three records of one period",
            [&] {
                // Three appends give three separate inserts. All three share one period, so no
                // older row changes colour and no dataChanged may follow.
                for (const char* call : { "K1A", "K1B", "K1C" })
                    f.list.append(station(QString::fromLatin1(call), QStringLiteral("1200")));
            },
            { "K1A", "K1B", "K1C" }, 3, 0, false },
        { "a record of the next period greys the others",
            [&] { f.list.append(station(QStringLiteral("K1D"), QStringLiteral("1201"))); },
            { "K1A", "K1B", "K1C", "K1D" }, 1, 0, true },
        { "a status makes a cell confirmed",
            [&] {
                // One merge touches two columns at once, the Call and the Entity, and the row
                // itself stays where it is.
                f.list.merge(QStringLiteral("K1B1200"),
                    { { QStringLiteral("CallConfirmed"), true }, { QStringLiteral("EntityWorked"), true } });
            },
            { "K1A", "K1B", "K1C", "K1D" }, 0, 0, true },
        { "call-book data and distance",
            [&] {
                // Two texts and a status arrive together. "Distance" was not in the record before,
                // so an empty cell gains a text here.
                f.list.merge(QStringLiteral("K1D1201"),
                    { { QStringLiteral("Name"), QStringLiteral("Ann") },
                        { QStringLiteral("Distance"), QStringLiteral("5 km") },
                        { QStringLiteral("GridWorked"), true } });
            },
            { "K1A", "K1B", "K1C", "K1D" }, 0, 0, true },
        { "a record of the newest period",
            [&] { f.list.append(station(QStringLiteral("K1E"), QStringLiteral("1201"))); },
            { "K1A", "K1B", "K1C", "K1D", "K1E" }, 1, 0, false },
        { "the cut takes the oldest", [&] { f.list.cutToNewest(3); }, { "K1C", "K1D", "K1E" }, 0, 1, false },
        { "a merged time moves the newest period",
            [&] {
                // The record is still found by the uuid it was made with, although its time
                // becomes 1202. The newest period now starts at K1E, so K1D turns grey without
                // having been changed itself.
                f.list.merge(QStringLiteral("K1E1201"), { { QStringLiteral("Time"), QStringLiteral("1202") } });
            },
            { "K1C", "K1D", "K1E" }, 0, 0, true },
        { "an instance's records leave from the middle and the end",
            [&] {
                // After these appends the rows are K1C, K1D, K1E, K1F and K1G. Removing rows 1 and
                // 4 takes two removals since they do not touch. The newest period still starts at
                // K1E, so no remaining cell changes colour.
                f.list.append(station(QStringLiteral("K1F"), QStringLiteral("1202")));
                f.list.append(station(QStringLiteral("K1G"), QStringLiteral("1202")));
                f.list.removeIf([](const QVariantMap& r) {
                    const QString call = r.value(QStringLiteral("Call")).toString();
                    return call == QLatin1String("K1D") || call == QLatin1String("K1G");
                });
            },
            { "K1C", "K1E", "K1F" }, 2, 2, false },
        { "the newest period leaves: the one before it is newest",
            [&] {
                // K1E and K1F stand next to each other and leave in one removal. K1C, grey until
                // now, becomes the newest period and needs a dataChanged.
                f.list.removeIf(
                    [](const QVariantMap& r) { return r.value(QStringLiteral("Time")) == QLatin1String("1202"); });
            },
            { "K1C" }, 0, 1, true },
        { "a last record without a time: no row is newest",
            [&] {
                // A last record without a time leaves no newest row, so K1C goes back to grey.
                QVariantMap last = station(QStringLiteral("K1H"), QStringLiteral("1203"));
                last.remove(QStringLiteral("Time"));
                f.list.append(last);
            },
            { "K1C", "K1H" }, 1, 0, true },
        { "\"Check Band\" changes the status cells",
            [&] {
                // Events are processed so that a notice queued by the change of settings is
                // delivered before the comparison. Neither record left has a status key, so the
                // colours stay the same; what counts here is that the signal is sent.
                f.p.settings->set(QStringLiteral("Check Band"), true);
                QCoreApplication::processEvents();
            },
            { "K1C", "K1H" }, 0, 0, true },
        { "one record leaves", [&] { f.list.removeIf(onCall(QStringLiteral("K1C"))); }, { "K1H" }, 0, 1, false },
        { "the list is emptied", [&] { f.list.clear(); }, {}, 0, 1, false },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The spies add up over their lifetime and are emptied so that each count belongs to one
        // step.
        inserted.clear();
        removed.clear();
        changed.clear();
        step.run();
        EXPECT_EQ(calls(), step.calls);
        EXPECT_EQ(inserted.count(), step.inserts);
        EXPECT_EQ(removed.count(), step.removals);
        EXPECT_EQ(!changed.isEmpty(), step.cellsChange);
        EXPECT_EQ(view.resets, 0);
        // The mirror knows only what was signalled, and the rule table is worked out from the
        // list. Equality means that no cell was left stale and none was signalled before its value
        // was ready.
        EXPECT_EQ(view.rows, ruleTable(f.list, *f.p.settings));
    }
    // A reload is the one reset, and shows the same.
    f.list.append(station(QStringLiteral("K1J"), QStringLiteral("1300")));
    f.model.reloadData();
    EXPECT_EQ(view.resets, 1);
    EXPECT_EQ(view.rows, ruleTable(f.list, *f.p.settings));
}

// The table keeps the first row of the newest period from change to change, reading only the rows a change
// may move: after every kind of change it colours the rows as a scan of the whole list would.
TEST(CqTableModel, NewestPeriodAfterEachChangeIsWhatAFullScanFinds)
{
    Fixture f;
    // Looks the record up by its call and merges by its uuid, as merge() needs. An invalid variant
    // as the time leaves the row without a time text.
    const auto setTime = [&](const QString& call, const QVariant& time) {
        for (int row = 0; row < f.list.size(); ++row)
            if (f.list.at(row).value(QStringLiteral("Call")) == call)
                f.list.merge(
                    f.list.at(row).value(QStringLiteral("uuid")).toString(), { { QStringLiteral("Time"), time } });
    };
    // The uuid is the call and "x", such as "K1Hx", and has no time in it, because these steps
    // change times freely. An invalid variant makes a record with no "Time" entry at all.
    const auto add = [&](const char* call, const QVariant& time) {
        QVariantMap r = station(QString::fromLatin1(call), QStringLiteral("x"));
        if (time.isValid())
            r.insert(QStringLiteral("Time"), time);
        else
            r.remove(QStringLiteral("Time"));
        f.list.append(r);
    };
    const auto remove = [&](QStringList calls) {
        f.list.removeIf(
            [calls](const QVariantMap& r) { return calls.contains(r.value(QStringLiteral("Call")).toString()); });
    };
    const QString a = QStringLiteral("1200"), b = QStringLiteral("1201"), c = QStringLiteral("1202");
    // The expected row is written out by hand, so the scan is tested as well as the value the
    // model keeps.
    struct Step {
        const char* what;
        std::function<void()> run;
        int firstNewest; // as a scan finds it
    };
    // The steps run on one list and one model, so the value kept after a step is the starting
    // point of the next. A mistake in one can surface in a later one.
    const std::vector<Step> steps {
        { "records into the empty list",
            [&] {
                add("K1A", a);
                add("K1B", a);
            },
            0 },
        { "a new period", [&] { add("K1C", b); }, 2 },
        { "more of the newest period",
            [&] {
                // Rows added to the newest period lengthen it at the end and leave its start at
                // row 2.
                add("K1D", b);
                add("K1E", b);
            },
            2 },
        { "a row of the newest period changes its time", [&] { setTime(QStringLiteral("K1D"), c); }, 4 },
        { "and back", [&] { setTime(QStringLiteral("K1D"), b); }, 2 },
        { "the row ahead of the newest period joins it, and so do those ahead of it",
            [&] {
                // K1B joins first and moves the start from 2 to 1, then K1A moves it to 0.
                setTime(QStringLiteral("K1B"), b);
                setTime(QStringLiteral("K1A"), b);
            },
            0 },
        { "the first row leaves it again", [&] { setTime(QStringLiteral("K1A"), a); }, 1 },
        { "a row ahead of the newest period changes",
            [&] {
                // The newest period is 1201 from row 1 to row 5. K1A at row 0 gets 1202, a
                // different time, so the start stays at 1.
                add("K1F", b);
                setTime(QStringLiteral("K1A"), c);
            },
            1 },
        { "the last row's time changes", [&] { setTime(QStringLiteral("K1F"), c); }, 5 },
        { "the last row takes the time of the rows ahead of it", [&] { setTime(QStringLiteral("K1F"), b); }, 1 },
        { "and its own again", [&] { setTime(QStringLiteral("K1F"), c); }, 5 },
        { "rows of the newest period and ahead of it",
            [&] {
                // K1F already has 1202 at row 5, so the two new rows extend its period, and K1A
                // with the same time at row 0 stays apart from it.
                add("K1G", c);
                add("K1H", c);
            },
            5 },
        { "the last row gets its status",
            [&] {
                // A merge into the last row that leaves the time alone must not move the start.
                f.list.merge(QStringLiteral("K1Hx"), { { QStringLiteral("CallWorked"), true } });
            },
            5 },
        { "the last row loses its time", [&] { setTime(QStringLiteral("K1H"), QVariant()); }, 8 },
        { "and gets it back", [&] { setTime(QStringLiteral("K1H"), c); }, 5 },
        { "a row leaves from within the newest period", [&] { remove({ QStringLiteral("K1G") }); }, 5 },
        { "rows ahead of the row before the newest period leave", [&] { remove({ QStringLiteral("K1B") }); }, 4 },
        { "the row before the newest period leaves: a row ahead of it meets it",
            [&] {
                // K1D at 1202 is still cut off from K1F by K1E at 1201. Once K1E leaves, the rows
                // are K1A, K1C, K1D, K1F and K1H, and the run reaches back to K1D at row 2.
                // Looking only at the removed row would miss that.
                setTime(QStringLiteral("K1D"), c);
                remove({ QStringLiteral("K1E") });
            },
            2 },
        { "the row ahead joins the newest period, and so does the one ahead of it",
            [&] { setTime(QStringLiteral("K1C"), c); }, 0 },
        { "the first row leaves", [&] { remove({ QStringLiteral("K1A") }); }, 0 },
        { "the cut reaches into the newest period",
            [&] {
                // All five rows are at 1202 here. The cut removes two of them from inside the
                // newest period, and the start has to stay at 0 and not drop below it.
                add("K1J", c);
                f.list.cutToNewest(3);
            },
            0 },
        { "the last row leaves",
            [&] {
                // K1K opens a period of its own at row 3, and its removal has to bring back the
                // whole run before it, down to row 0.
                add("K1K", a);
                remove({ QStringLiteral("K1K") });
            },
            0 },
        { "a last record without a time: no row is newest", [&] { add("K1L", QVariant()); }, 4 },
        { "changes while no row is newest",
            [&] {
                // With K1L last and without a time, the start equals the size of the list. It
                // therefore falls from 4 to 3 when K1H leaves, though no row is newest before or
                // after.
                setTime(QStringLiteral("K1H"), a);
                remove({ QStringLiteral("K1H") });
            },
            3 },
        { "a record with a time after it", [&] { add("K1M", a); }, 3 },
        { "an empty time text is the time of rows without one",
            [&] {
                // The last row has an empty time text, which is still a text, so a newest period
                // exists. K1L and K1M without a time match it, and the run starts at row 2.
                add("K1N", QString());
                setTime(QStringLiteral("K1M"), QVariant());
            },
            2 },
        { "a time that is no text", [&] { add("K1P", 1200); }, 6 },
        { "the list is cut to one", [&] { f.list.cutToNewest(1); }, 1 },
        { "and emptied",
            [&] {
                // Emptying the list must also drop the kept start. Before this the one row left
                // had no time text and the start was 1, which would paint K1Q grey.
                f.list.clear();
                add("K1Q", a);
            },
            0 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        // Stops at the first mismatch, as the colours below are judged by this number. The scan
        // reads the list anew, while the colours come from the value the model keeps.
        ASSERT_EQ(qm::CqCellRule::firstRowOfNewestPeriod(f.list), step.firstNewest);
        for (int row = 0; row < f.list.size(); ++row)
            EXPECT_EQ(f.color(row, qm::CqColumn::Name), row >= step.firstNewest ? kBlack : kGrey) << row;
    }
}

namespace {

// The calls of the rows selected in 'view'.
QStringList selectedCalls(const QTableView& view)
{
    QStringList calls;
    // selectedRows() returns rows in which every column is selected, so the view has to select
    // whole rows for this to find anything.
    for (const QModelIndex& row : view.selectionModel()->selectedRows(static_cast<int>(qm::CqColumn::Call)))
        calls.append(row.data().toString());
    return calls;
}

} // namespace

// The selection is on a station, not on a row number: it follows the station up the table as new records
// come and old ones are cut, and leaves with it.
TEST(CqTableModel, SelectionStaysOnItsStationUntilItIsCut)
{
    Fixture f;
    QTableView view;
    view.setModel(&f.model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    // Fills the list up to the number it keeps, so that each further record makes the cut remove
    // exactly one.
    for (int i = 0; i < qm::CqList::kKeep; ++i)
        f.list.append(station(QStringLiteral("K%1A").arg(i), QStringLiteral("1200")));
    const QString chosen = QStringLiteral("K50A");
    view.selectRow(50);
    ASSERT_EQ(selectedCalls(view), QStringList { chosen });

    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        f.list.append(station(QStringLiteral("N%1B").arg(i), QStringLiteral("1201")));
        f.list.cutToNewest();
        const bool listed = f.list.indexOfUuid(chosen + QStringLiteral("1200")) >= 0;
        // After pass i the cut has taken i + 1 records, which puts the chosen one at row 50 - (i +
        // 1) = 49 - i. It reaches row 0 at i = 49 and is cut at i = 50; from then on the selection
        // must be empty and not slip to a neighbour.
        EXPECT_EQ(listed, i < 50);
        EXPECT_EQ(selectedCalls(view), listed ? QStringList { chosen } : QStringList {});
        if (listed) {
            EXPECT_EQ(view.selectionModel()->selectedRows().value(0).row(), 49 - i);
        }
    }
}

// A change of the table's look (Format › Bigger, Smaller, Bold, a colour, the defaults) changes every cell
// and the row height, not the rows: the view keeps its selection on the station, lays the rows out in the
// new font, and holds what a reset would show.
TEST(CqTableModel, LookChangesKeepTheSelectionAndShowWhatAResetWould)
{
    Fixture f;
    QAbstractItemModelTester tester(&f.model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    qm::CqTableAppearance appearance(*f.p.settings, f.model);
    qm::CqTableView view(f.model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    SignalledTable signalled(f.model);
    for (int i = 0; i < 30; ++i) {
        // Every third row has a confirmed call, the next a worked entity and the third no status,
        // so each of the three colours occurs. Rows 20 to 29 are the newest period, which puts
        // both period colours in the table.
        QVariantMap statuses;
        if (i % 3 == 0)
            statuses.insert(QStringLiteral("CallConfirmed"), true);
        else if (i % 3 == 1)
            statuses.insert(QStringLiteral("EntityWorked"), true);
        f.list.append(
            station(QStringLiteral("K%1A").arg(i), i < 20 ? QStringLiteral("1200") : QStringLiteral("1201"), statuses));
    }
    const QString chosen = QStringLiteral("K7A");
    view.selectRow(7);
    ASSERT_EQ(selectedCalls(view), QStringList { chosen });
    // Made after the rows are in, so it counts resets caused by the changes of look.
    QSignalSpy resets(&f.model, &QAbstractItemModel::modelReset);
    QColorDialog panel;
    // The dialog is never shown; it serves to carry a current colour into updateColor().
    panel.setOption(QColorDialog::DontUseNativeDialog);

    struct Step {
        const char* what;
        std::function<void()> change;
        std::optional<int> height; // the rows' new height against the old: 1 more, -1 less, 0 the same
    };
    // The bold steps give no height, since whether a bold face is taller depends on the font. Two
    // steps up and one down leave the size one above where it began, so the defaults at the end
    // make the rows lower again.
    const std::vector<Step> steps {
        { "Bigger", [&] { appearance.increaseFontSize(); }, 1 },
        { "Bigger again", [&] { appearance.increaseFontSize(); }, 1 },
        { "Bold", [&] { appearance.toggleBold(); }, std::nullopt },
        { "Smaller", [&] { appearance.decreaseFontSize(); }, -1 },
        { "a Not Worked colour",
            [&] {
                panel.setCurrentColor(QColor(1, 2, 3));
                appearance.updateColor(StatusColor::NotWorked, &panel);
            },
            0 },
        { "a Confirmed colour",
            [&] {
                panel.setCurrentColor(QColor(4, 5, 6));
                appearance.updateColor(StatusColor::Confirmed, &panel);
            },
            0 },
        { "regular again", [&] { appearance.toggleBold(); }, std::nullopt },
        { "the default colours and font", [&] { appearance.setDefaultColors(); }, -1 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Row 7 stands for all rows here; the loop further down checks that each has the model's
        // height.
        const int before = view.rowHeight(7);
        step.change();
        if (step.height) {
            EXPECT_EQ(view.rowHeight(7) > before ? 1 : view.rowHeight(7) < before ? -1 : 0, *step.height);
        }
        // Checked twice: the view must be right as soon as the action returns, and work it has
        // queued must not undo the selection or the heights later.
        for (const bool afterEvents : { false, true }) {
            SCOPED_TRACE(afterEvents ? "after the queued work" : "at once");
            if (afterEvents)
                QCoreApplication::processEvents();
            EXPECT_EQ(resets.count(), 0);
            EXPECT_EQ(selectedCalls(view), QStringList { chosen });
            // The current index is kept apart from the selection in Qt, and the keyboard moves
            // from it, so it is checked on its own.
            EXPECT_EQ(view.selectionModel()->currentIndex().row(), 7);
            EXPECT_EQ(signalled.rows, ruleTable(f.list, *f.p.settings));
            for (int row = 0; row < f.model.rowCount(); ++row) {
                EXPECT_EQ(view.rowHeight(row), f.model.rowHeight()) << row;
                EXPECT_EQ(f.cell(row, qm::CqColumn::Call, Qt::FontRole).value<QFont>(), f.model.font()) << row;
            }
        }
    }
    // The comparison with the rule would also hold if the stored colours had survived, as both
    // sides read the same settings. These checks show that the defaults are really back.
    EXPECT_EQ(f.color(0, qm::CqColumn::Call), kConfirmed);
    EXPECT_EQ(f.color(2, qm::CqColumn::Call), kNotWorked);
    EXPECT_EQ(f.model.font().pointSizeF(), qm::CqTableModel::defaultFont().pointSizeF());
}

TEST(CqTableModel, ShownColumnsFollowTheirSettings)
{
    Fixture f;
    QVariantMap defaults;
    for (const QString& id : qm::cqColumnIdentifiers())
        defaults.insert(QStringLiteral("Show ") + id, true);
    defaults.remove(QStringLiteral("Show Bearing")); // no registered default: reads false
    f.p.settings->registerDefaults(defaults);
    // A stored false wins over the registered default of true, so dB is hidden for a different
    // reason than Bearing.
    f.p.settings->set(QStringLiteral("Show dB"), false);

    // One entry for each column, in the order of the identifiers, so a position in it is also a
    // column number.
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
    // Compared by order and not by pixels, as the exact height depends on the fonts of the
    // machine.
    EXPECT_GT(f.model.rowHeight(), small);
    EXPECT_EQ(f.model.headerData(0, Qt::Vertical, Qt::SizeHintRole).toSize().height(), f.model.rowHeight());
    // The list is empty here, so neither section is a real row: the height hint comes from the
    // font and does not depend on the row asked for.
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
    // Two records make rows 0 and 1 valid. The -1 and the 2, which equals the size, lie just
    // outside and must not reach the handler. Putting 1 before 0 shows that each call passes its
    // own row and that they arrive in order.
    for (int row : { -1, 1, 2, 0 })
        f.model.doubleClick(row);
    EXPECT_EQ(replied, (std::vector<int> { 1, 0 }));
}
