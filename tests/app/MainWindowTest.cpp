#include "app/MainWindow.h"
#include "TestSupport.h"
#include "app/ColumnLayout.h"
#include "app/CqTableAppearance.h"
#include "app/CqTableModel.h"
#include "app/CqTableView.h"
#include "app/QsoFailureText.h"
#include "app/ShellActions.h"
#include "wsjtx/CqList.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

struct Fixture {
    qm::test::TestPlatform p;
    qm::CqList list;
    qm::CqTableModel model { *p.settings, [this] { return &list; } };
    std::unique_ptr<qm::MainWindow> window = std::make_unique<qm::MainWindow>(*p.settings, model);
    qm::CqTableAppearance appearance { *p.settings, model };

    Fixture() { qm::connectTableActions(*window, model, appearance); }

    void addRows(int n)
    {
        for (int i = 0; i < n; ++i)
            list.append({ { QStringLiteral("Time"), QStringLiteral("1200") },
                { QStringLiteral("Call"), QStringLiteral("K1ABC") } });
        model.reloadData();
    }
    void setSize(double points)
    {
        QFont font = model.font();
        font.setPointSizeF(points);
        model.setFont(font);
        model.reloadData();
    }
};

QStringList menuTitles(const QMenuBar* bar)
{
    QStringList titles;
    for (QAction* menu : bar->actions())
        for (QAction* item : menu->menu()->actions())
            titles.append(item->text());
    return titles;
}

} // namespace

TEST(MainWindow, ShowsTitleStatusLinesAndSixteenColumns)
{
    Fixture f;
    f.window->setAppTitle(QStringLiteral("Quellmark 0.1.0"));
    EXPECT_EQ(f.window->windowTitle(), QStringLiteral("Quellmark 0.1.0"));
    f.window->setWsjtxInfo(QStringLiteral("Got status from 2 WSJT-X instances"));
    f.window->setCatPort(QStringLiteral("Listening on port 4532"));
    EXPECT_EQ(f.window->wsjtxInfoText(), QStringLiteral("Got status from 2 WSJT-X instances"));
    EXPECT_EQ(f.window->catPortText(), QStringLiteral("Listening on port 4532"));
    f.window->setCatPort(std::nullopt);
    EXPECT_EQ(f.window->catPortText(), QString());

    const QAbstractItemModel* model = f.window->tableView()->model();
    ASSERT_EQ(model->columnCount(), 16);
    QStringList ids;
    for (int c = 0; c < 16; ++c)
        ids.append(model->headerData(c, Qt::Horizontal, qm::CqTableModel::IdentifierRole).toString());
    EXPECT_EQ(ids.join(' '),
        QStringLiteral("Time Call Name dB Band Mode Entity CQ ITU State IOTA Grid LoTW eQSL Distance Bearing"));

    const QStringList titles = menuTitles(f.window->menuBar());
    for (const QString& t :
        { QStringLiteral("Not Worked"), QStringLiteral("Not Confirmed"), QStringLiteral("Confirmed") })
        EXPECT_EQ(titles.count(t), 1) << t.toStdString();
}

// A failure line longer than the window ends in "…" where it stops, never in the middle of a word as if
// that were all; the whole text is in the tool tip, and the line shows it whole again once there is room.
TEST(MainWindow, ALongQsoFailureEndsInAnEllipsisWhereItDoesNotFit)
{
    Fixture f;
    const QVariantMap qso { { QStringLiteral("call"), QStringLiteral("K1BAD") },
        { QStringLiteral("band"), QStringLiteral("20m") }, { QStringLiteral("qso_date"), QStringLiteral("20150101") },
        { QStringLiteral("time_on"), QStringLiteral("1234") } };
    const QString whole = qm::QsoFailureText::statusLine(qso,
        QStringLiteral("execution error: MacLoggerDX got an error: Application isn't running, the QSO could not be "
                       "written into the log database. (-600)"),
        2);
    auto* label = f.window->findChild<QLabel*>(QStringLiteral("qsoInfo"));
    ASSERT_NE(label, nullptr);
    f.window->setQsoInfo(whole);
    f.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
    // After the first showing, which sizes the window to its columns.
    f.window->resize(400, 300);

    const auto showsAnElidedPrefix = [&] {
        const QString shown = label->text();
        return shown.size() > 1 && shown.size() < whole.size() && shown.endsWith(QChar(0x2026))
            && whole.startsWith(shown.chopped(1))
            && label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width();
    };
    EXPECT_TRUE(QTest::qWaitFor(showsAnElidedPrefix, 10000)) << label->text().toStdString();
    EXPECT_EQ(label->toolTip(), whole);
    EXPECT_EQ(f.window->qsoInfoText(), whole);

    // A bigger font in the same width shows less of it.
    const QString atFirst = label->text();
    QFont bigger = label->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    label->setFont(bigger);
    EXPECT_TRUE(QTest::qWaitFor(showsAnElidedPrefix, 10000)) << label->text().toStdString();
    EXPECT_LT(label->text().size(), atFirst.size());

    f.window->resize(3 * label->fontMetrics().horizontalAdvance(whole) + 200, 300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->text() == whole; }, 10000)) << label->text().toStdString();
    EXPECT_EQ(label->toolTip(), whole);

    // Narrow again, and a cleared line shows nothing.
    f.window->resize(400, 300);
    EXPECT_TRUE(QTest::qWaitFor(showsAnElidedPrefix, 10000)) << label->text().toStdString();
    f.window->setQsoInfo(std::nullopt);
    EXPECT_EQ(label->text(), QString());
    EXPECT_EQ(label->toolTip(), QString());
    EXPECT_EQ(f.window->qsoInfoText(), QString());
}

TEST(MainWindow, MenusSendTheirActions)
{
    Fixture f;
    for (const char* name : { "openPreferences", "checkForUpdate", "goToWebPage", "colorPanel", "increaseFontSize",
             "decreaseFontSize", "setDefaultColors" }) {
        QAction* action = f.window->action(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        const QByteArray signal = QByteArray("2") + name + "()";
        QSignalSpy spy(f.window.get(), signal.constData());
        action->trigger();
        EXPECT_EQ(spy.count(), 1) << name;
    }
    QSignalSpy colour(f.window.get(), &qm::MainWindow::openColorPanel);
    f.window->action(QStringLiteral("openColorPanel Not Confirmed"))->trigger();
    ASSERT_EQ(colour.count(), 1);
    EXPECT_EQ(colour.at(0).at(0).toString(), QStringLiteral("Not Confirmed"));
    EXPECT_EQ(f.appearance.panelAction(), qm::StatusColor::NotConfirmed);

    const double size = f.model.font().pointSizeF();
    f.window->action(QStringLiteral("increaseFontSize"))->trigger();
    EXPECT_EQ(f.model.font().pointSizeF(), size + 1);
}

TEST(MainWindow, SwitchesWriteTheirSettingsAndFollowChanges)
{
    Fixture f;
    QSignalSpy band(f.window.get(), &qm::MainWindow::checkBand);
    QSignalSpy mode(f.window.get(), &qm::MainWindow::checkMode);
    QSignalSpy bold(f.window.get(), &qm::MainWindow::toggleBold);
    for (const QString& key : qm::MainWindow::switchKeys()) {
        QCheckBox* box = f.window->settingSwitch(key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        box->click();
        EXPECT_TRUE(f.p.settings->boolean(key)) << key.toStdString();
    }
    EXPECT_EQ(band.count(), 1);
    EXPECT_EQ(mode.count(), 1);
    EXPECT_EQ(bold.count(), 1);
    EXPECT_TRUE(f.model.font().bold());

    // The reset removes "Bold": the switch follows without toggling the font again.
    f.window->action(QStringLiteral("setDefaultColors"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.window->settingSwitch(QStringLiteral("Bold"))->isChecked());
    EXPECT_FALSE(f.model.font().bold());
    EXPECT_EQ(bold.count(), 1);
}

TEST(MainWindow, RowsTakeTheHeightOfTheFont)
{
    Fixture f;
    f.addRows(3);
    const int before = f.window->tableView()->rowHeight(2);
    EXPECT_EQ(before, f.model.rowHeight());
    f.setSize(28);
    EXPECT_GT(f.window->tableView()->rowHeight(2), before);
    EXPECT_EQ(f.window->tableView()->rowHeight(0), f.window->tableView()->rowHeight(2));
}

TEST(MainWindow, DoubleClickOnNoRowRepliesNothing)
{
    Fixture f;
    f.addRows(2);
    std::vector<int> replied;
    f.model.setReplyHandler([&](int row) { replied.push_back(row); });
    f.window->resize(900, 500);
    f.window->show();
    QTableView* table = f.window->tableView();
    QSignalSpy clicks(f.window.get(), &qm::MainWindow::doubleClick);

    const QPoint onRow1 = table->visualRect(f.model.index(1, 1)).center();
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, onRow1);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, QPoint(10, table->viewport()->height() - 5));
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks.at(1).at(0).toInt(), -1);
    EXPECT_EQ(replied, std::vector<int> { 1 });
}

TEST(MainWindow, ColumnLayoutSavesOneEntryPerColumnAndComesBack)
{
    qm::test::TestPlatform p;
    qm::CqTableModel model(*p.settings, [] { return static_cast<const qm::CqList*>(nullptr); });
    int dBFirstLaunchWidth = 0;
    {
        qm::MainWindow window(*p.settings, model);
        dBFirstLaunchWidth = window.tableView()->defaultWidth(3);
        window.restoreColumnLayout();
        QHeaderView* header = window.tableView()->horizontalHeader();
        header->moveSection(header->visualIndex(1), 0); // "Call" first
        header->resizeSection(2, 222);
        QList<bool> shown(16, true);
        shown[3] = false;
        window.showColumns(shown);
        EXPECT_TRUE(window.tableView()->isColumnHidden(3));
        EXPECT_FALSE(window.tableView()->isColumnHidden(4));
        window.close();
    }
    const std::optional<QVariantList> saved = p.settings->array(qm::ColumnLayout::settingKey());
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 16);
    EXPECT_EQ(saved->at(0).toMap().value(QStringLiteral("Identifier")), QStringLiteral("Call"));
    // The hidden "dB" column keeps a width it can be shown in again.
    EXPECT_EQ(saved->at(3).toMap().value(QStringLiteral("Identifier")), QStringLiteral("dB"));
    EXPECT_EQ(saved->at(3).toMap().value(QStringLiteral("Width")).toDouble(), dBFirstLaunchWidth);

    // Damaged entries are passed over; the good ones come back.
    QVariantList layout = *saved;
    QVariantMap dB = layout[3].toMap();
    dB.insert(QStringLiteral("Width"), 77.0);
    layout[3] = dB;
    layout.append(QStringLiteral("junk"));
    layout.append(QVariantMap { { QStringLiteral("Identifier"), QStringLiteral("Nope") } });
    p.settings->set(qm::ColumnLayout::settingKey(), layout);
    qm::MainWindow again(*p.settings, model);
    again.restoreColumnLayout();
    QHeaderView* header = again.tableView()->horizontalHeader();
    EXPECT_EQ(header->logicalIndex(0), 1);
    EXPECT_EQ(header->sectionSize(2), 222);

    QList<bool> shown(16, true);
    shown[3] = false;
    again.showColumns(shown);
    again.saveColumnLayout();
    EXPECT_EQ(p.settings->array(qm::ColumnLayout::settingKey())->at(3).toMap().value(QStringLiteral("Width")), 77.0);
    EXPECT_EQ(p.settings->array(qm::ColumnLayout::settingKey())->size(), 16);
}

// ---- columns that follow the font -----------------------------------------------------------

namespace {

// Texts as wide as the table meets them: compound calls up to twelve characters, the longest entity
// names of the DXCC list, five-digit distances with their unit. Rows that arrive widen no column, so no
// text here is wider than its column's first-launch text in any face: the state is that text itself
// ("NW" is wider than "WA" in most faces, and would fit only where the title "State" is wider still).
QList<QVariantMap> wideRecords()
{
    const auto record = [](const char* call, const char* entity, const char* distance, const char* grid) {
        return QVariantMap { { QStringLiteral("Time"), QStringLiteral("2359") },
            { QStringLiteral("Call"), QString::fromUtf8(call) }, { QStringLiteral("Name"), QStringLiteral("Hans") },
            { QStringLiteral("dB"), QStringLiteral("-24") }, { QStringLiteral("Band"), QStringLiteral("160M") },
            { QStringLiteral("Mode"), QStringLiteral("JT65") }, { QStringLiteral("Entity"), QString::fromUtf8(entity) },
            { QStringLiteral("CQ"), QStringLiteral("14") }, { QStringLiteral("ITU"), QStringLiteral("28") },
            { QStringLiteral("State"), QStringLiteral("WA") }, { QStringLiteral("IOTA"), QStringLiteral("EU-005") },
            { QStringLiteral("Grid"), QString::fromUtf8(grid) }, { QStringLiteral("LoTW"), QStringLiteral("LoTW") },
            { QStringLiteral("eQSL"), QStringLiteral("eQSL") },
            { QStringLiteral("Distance"), QString::fromUtf8(distance) },
            { QStringLiteral("Bearing"), QString::fromUtf8("268°") } };
    };
    return { record("VE3/K1ABC", "Canada", "612 km", "FN03"),
        record("DL1XYZ", "Fed. Rep. of Germany", "6,257 km", "JO62QM"),
        record("VK2ABC", "Australia", "16,076 km", "QF56"), record("KH6/VE3WMM/P", "Hawaii", "8,001 mi", "BL11") };
}

void addWideRows(Fixture& f)
{
    for (const QVariantMap& record : wideRecords())
        f.list.append(record);
    f.model.reloadData();
}

// The columns narrower than their title or their widest cell, as Qt's own size hints measure them.
std::string cutColumns(const QTableView& table)
{
    QStringList cut;
    const QHeaderView* header = table.horizontalHeader();
    for (int column = 0; column < qm::kCqColumnCount; ++column) {
        const int need = std::max(
            static_cast<const QAbstractItemView&>(table).sizeHintForColumn(column), header->sectionSizeHint(column));
        if (header->sectionSize(column) < need)
            cut.append(qm::cqColumnIdentifier(static_cast<qm::CqColumn>(column))
                + QStringLiteral(" %1<%2").arg(header->sectionSize(column)).arg(need));
    }
    return cut.join(QStringLiteral(", ")).toStdString();
}

QList<int> columnWidths(const QTableView& table)
{
    QList<int> widths;
    for (int column = 0; column < qm::kCqColumnCount; ++column)
        widths.append(table.horizontalHeader()->sectionSize(column));
    return widths;
}

} // namespace

TEST(MainWindowColumns, EveryCellFitsAtTheDefaultSizeAndAfterEachBiggerStep)
{
    Fixture f;
    addWideRows(f);
    f.window->show();
    QAction* bigger = f.window->action(QStringLiteral("increaseFontSize"));
    for (int step = 0; step <= 8; ++step) {
        if (step > 0)
            bigger->trigger();
        EXPECT_EQ(cutColumns(*f.window->tableView()), "")
            << "after " << step << " steps, at " << f.model.font().pointSizeF() << " pt";
    }
    // Bold is wider still.
    f.window->settingSwitch(QStringLiteral("Bold"))->click();
    EXPECT_EQ(cutColumns(*f.window->tableView()), "") << "bold";
}

TEST(MainWindowColumns, WidthsScaleWithTheLineHeightBothWays)
{
    Fixture f; // no rows: only the titles and the first-launch texts bound the widths
    const QTableView& table = *f.window->tableView();
    const int entity = int(qm::CqColumn::Entity), grid = int(qm::CqColumn::Grid);
    // The operator's own widths, wider and narrower than the first-launch ones.
    table.horizontalHeader()->resizeSection(entity, 300);
    table.horizontalHeader()->resizeSection(grid, 40);
    const QList<int> before = columnWidths(table);
    const int lineBefore = f.model.rowHeight();
    for (int i = 0; i < 8; ++i)
        f.window->action(QStringLiteral("increaseFontSize"))->trigger();
    const double ratio = double(f.model.rowHeight()) / lineBefore;
    ASSERT_GT(ratio, 1.3);
    const QList<int> bigger = columnWidths(table);
    for (int column = 0; column < qm::kCqColumnCount; ++column) {
        const int scaled = int(std::lround(before.at(column) * ratio));
        EXPECT_GE(bigger.at(column), scaled - 1) << column;
        // Wider than the scaled width only as wide as the column must be: for its title, and where nobody
        // sized it, for its first-launch text too (text and line height don't grow alike in every face).
        const bool sized = column == entity || column == grid;
        const int mustHold
            = sized ? table.horizontalHeader()->sectionSizeHint(column) : f.window->tableView()->defaultWidth(column);
        if (bigger.at(column) > scaled + 1) {
            EXPECT_EQ(bigger.at(column), mustHold) << column;
        }
    }
    EXPECT_EQ(
        bigger.at(entity), std::max(int(std::lround(300 * ratio)), table.horizontalHeader()->sectionSizeHint(entity)));
    EXPECT_EQ(bigger.at(grid), std::max(int(std::lround(40 * ratio)), table.horizontalHeader()->sectionSizeHint(grid)));
    for (int i = 0; i < 8; ++i)
        f.window->action(QStringLiteral("decreaseFontSize"))->trigger();
    EXPECT_EQ(f.model.rowHeight(), lineBefore);
    EXPECT_EQ(columnWidths(table), before) << "the steps back give the same widths";
}

// What the font widened goes back with it: Bold and Bigger, then Format > "Default Colours and Font", give
// every column its width of before, the operator's own widths included.
TEST(MainWindowColumns, TheDefaultFontGivesBackTheWidthsOfTheStart)
{
    Fixture f;
    addWideRows(f);
    f.window->show();
    QTableView& table = *f.window->tableView();
    table.horizontalHeader()->resizeSection(int(qm::CqColumn::Name), 150);
    const QList<int> atStart = columnWidths(table);
    const QFont startFont = f.model.font();

    // Bold widens the columns whose texts need more in the bold face (how much, and which, is the face's).
    f.window->settingSwitch(QStringLiteral("Bold"))->click();
    EXPECT_EQ(cutColumns(table), "") << "bold";
    f.window->action(QStringLiteral("increaseFontSize"))->trigger();
    f.window->action(QStringLiteral("setDefaultColors"))->trigger();

    ASSERT_EQ(f.model.font(), startFont);
    EXPECT_FALSE(f.window->settingSwitch(QStringLiteral("Bold"))->isChecked());
    EXPECT_EQ(columnWidths(table), atStart);
    EXPECT_EQ(cutColumns(table), "");
    // Bold alone, and off again.
    f.window->settingSwitch(QStringLiteral("Bold"))->click();
    f.window->settingSwitch(QStringLiteral("Bold"))->click();
    EXPECT_EQ(columnWidths(table), atStart);
}

// At the size the window opens with, on a screen with room for it, a list longer than the window brings the
// vertical scroll bar, and every column stays in view beside it, the last one (Bearing) too.
TEST(MainWindowColumns, AtTheStartSizeEveryColumnIsInViewBesideTheScrollBar)
{
    Fixture f;
    f.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
    ASSERT_LT(f.window->frameGeometry().width(), f.window->screen()->availableGeometry().width())
        << "the test screen has no room for these columns";
    addWideRows(f);
    for (int i = 0; i < 4; ++i)
        addWideRows(f);
    f.addRows(40);
    QTableView& table = *f.window->tableView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return table.verticalScrollBar()->isVisible(); }, 5000));
    QTest::qWait(50);
    const QHeaderView* header = table.horizontalHeader();
    const int last = header->logicalIndex(header->count() - 1);
    EXPECT_EQ(last, int(qm::CqColumn::Bearing));
    EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last), table.viewport()->width())
        << "window " << f.window->width() << ", columns " << header->length() << ", view " << table.viewport()->width();
    EXPECT_FALSE(table.horizontalScrollBar()->isVisible());
    EXPECT_EQ(cutColumns(table), "");
}

// The window opens within its screen's free area: as wide as that allows where the columns need more, which
// then scroll; at the built-in size where they need less.
TEST(MainWindowColumns, TheWindowOpensWithinItsScreen)
{
    {
        SCOPED_TRACE("columns wider than the screen");
        Fixture f;
        const QRect free = f.window->screen()->availableGeometry();
        f.window->tableView()->horizontalHeader()->resizeSection(int(qm::CqColumn::Name), free.width());
        f.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
        const QRect frame = f.window->frameGeometry();
        EXPECT_TRUE(free.contains(frame)) << "window " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height() << ", screen " << free.width() << "x" << free.height();
        EXPECT_EQ(frame.width(), free.width());
        const QScrollBar* scroll = f.window->tableView()->horizontalScrollBar();
        EXPECT_TRUE(QTest::qWaitFor([&] { return scroll->isVisible() && scroll->maximum() > 0; }, 5000));
    }
    {
        SCOPED_TRACE("columns narrower than the built-in size");
        Fixture f;
        const QSize builtIn = f.window->size();
        QList<bool> shown(qm::kCqColumnCount, false);
        shown[int(qm::CqColumn::Time)] = shown[int(qm::CqColumn::Call)] = true;
        f.window->showColumns(shown);
        f.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
        EXPECT_EQ(f.window->size(), builtIn);
    }
}

TEST(MainWindowColumns, ALaunchWithAStoredSizeScalesTheFirstLaunchWidths)
{
    for (const bool bold : { false, true }) {
        SCOPED_TRACE(bold ? "bold" : "regular");
        Fixture f;
        const QList<int> atDefault = columnWidths(*f.window->tableView());
        const int lineBefore = f.model.rowHeight();
        // As the launch applies a stored "Font Size" and "Bold".
        QFont font = f.model.font();
        font.setPointSizeF(bold ? 18 : 20);
        font.setBold(bold);
        f.model.setFont(font);
        f.model.reloadData();
        const double ratio = double(f.model.rowHeight()) / lineBefore;
        const QList<int> scaled = columnWidths(*f.window->tableView());
        for (int column = 0; column < qm::kCqColumnCount; ++column)
            EXPECT_GE(scaled.at(column), int(std::lround(atDefault.at(column) * ratio)) - 1) << column;

        // Rows that arrive at that size are not cut.
        addWideRows(f);
        EXPECT_EQ(cutColumns(*f.window->tableView()), "");
    }
}

TEST(MainWindowColumns, ACutCellShowsItsWholeTextAsToolTip)
{
    Fixture f;
    addWideRows(f);
    f.window->show();
    QTableView* table = f.window->tableView();
    const int entity = int(qm::CqColumn::Entity);
    table->horizontalHeader()->resizeSection(entity, 40);

    const auto toolTipAt = [table](const QModelIndex& index) {
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 10000));
        const QPoint at = table->visualRect(index).center();
        QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(table->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(toolTipAt(f.model.index(1, entity)), QStringLiteral("Fed. Rep. of Germany"));
    // Whole texts show none.
    EXPECT_EQ(toolTipAt(f.model.index(1, int(qm::CqColumn::Call))), QString());
    QToolTip::hideText();
}

TEST(MainWindowColumns, ALayoutChangeIsWrittenWithoutClosing)
{
    Fixture f;
    f.window->restoreColumnLayout();
    int writes = 0;
    const auto id
        = f.p.settings->observe(qm::ColumnLayout::settingKey(), [&](const QVariant&, const QVariant&) { ++writes; });
    QHeaderView* header = f.window->tableView()->horizontalHeader();
    // A drag: many sizes in a row, then a move; written together, once.
    for (int width = 100; width <= 200; width += 5)
        header->resizeSection(int(qm::CqColumn::Name), width);
    header->moveSection(header->visualIndex(int(qm::CqColumn::Entity)), 1);
    EXPECT_EQ(writes, 0) << "at most once a second";
    ASSERT_TRUE(QTest::qWaitFor([&] { return writes == 1; }, 20000)) << writes;
    const QVariantList saved = f.p.settings->array(qm::ColumnLayout::settingKey()).value_or(QVariantList());
    ASSERT_EQ(saved.size(), qm::kCqColumnCount);
    EXPECT_EQ(saved.at(1).toMap().value(QStringLiteral("Identifier")), QStringLiteral("Entity"));
    for (const QVariant& entry : saved) {
        if (entry.toMap().value(QStringLiteral("Identifier")) == QStringLiteral("Name")) {
            EXPECT_EQ(entry.toMap().value(QStringLiteral("Width")).toDouble(), 200.0);
        }
    }

    // Which columns are shown lives in their "Show " settings; a hidden column keeps its width in the
    // layout, so hiding and showing it again writes nothing and gives the width back.
    QList<bool> shown(qm::kCqColumnCount, true);
    shown[int(qm::CqColumn::Name)] = false;
    f.window->showColumns(shown);
    shown[int(qm::CqColumn::Name)] = true;
    f.window->showColumns(shown);
    QTest::qWait(1500);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(header->sectionSize(int(qm::CqColumn::Name)), 200);
    f.p.settings->unobserve(id);
}

TEST(MainWindowColumns, NothingIsWrittenBeforeTheSavedLayoutWasReadBack)
{
    Fixture f;
    int writes = 0;
    const auto id
        = f.p.settings->observe(qm::ColumnLayout::settingKey(), [&](const QVariant&, const QVariant&) { ++writes; });
    f.window->tableView()->horizontalHeader()->resizeSection(1, 150);
    f.setSize(18);
    QTest::qWait(1500);
    EXPECT_EQ(writes, 0);
    f.p.settings->unobserve(id);
}

TEST(MainWindow, PreferencesHasAShortcutOnEveryPlatform)
{
    Fixture f;
    const QKeySequence shortcut = f.window->action(QStringLiteral("openPreferences"))->shortcut();
    EXPECT_FALSE(shortcut.isEmpty());
    if (QKeySequence::keyBindings(QKeySequence::Preferences).isEmpty()) {
        EXPECT_EQ(shortcut, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    }
    // The key reaches the window's action.
    f.window->show();
    f.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    QSignalSpy opened(f.window.get(), &qm::MainWindow::openPreferences);
    QTest::keySequence(f.window.get(), shortcut);
    EXPECT_EQ(opened.count(), 1);
}
