#include "app/MainWindow.h"
#include "TestSupport.h"
#include "app/ColumnLayout.h"
#include "app/CqTableAppearance.h"
#include "app/CqTableModel.h"
#include "app/ShellActions.h"
#include "wsjtx/CqList.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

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
    {
        qm::MainWindow window(*p.settings, model);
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
    EXPECT_EQ(saved->at(3).toMap().value(QStringLiteral("Width")).toDouble(), qm::ColumnLayout::defaultWidth(3));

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
