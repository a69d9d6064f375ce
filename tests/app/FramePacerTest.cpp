#include "app/FramePacer.h"
#include "TestSupport.h"
#include "app/CqTableModel.h"
#include "app/CqTableView.h"
#include "wsjtx/CqList.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Paints the number it was last given, and remembers what it painted.
class Counter final : public QWidget {
public:
    int value = 0;
    int painted = -1;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        painted = value;
        ++paints;
    }
};

bool shownAndPainted(QWidget& window, const Counter& counter)
{
    window.show();
    return QTest::qWaitForWindowExposed(&window) && QTest::qWaitFor([&] { return counter.paints > 0; });
}

QVariantMap cq(int n, const QString& time)
{
    return { { QStringLiteral("Time"), time }, { QStringLiteral("Call"), QStringLiteral("K%1X").arg(n) },
        { QStringLiteral("dB"), QString::number(-n % 30) },
        { QStringLiteral("Entity"), QStringLiteral("United States") }, { QStringLiteral("uuid"), QString::number(n) } };
}

// A window with the CQ table, its repaints paced by 'frame'.
struct PacedTable {
    PacedTable(QSize size, std::chrono::milliseconds frame)
        : pacer(window, frame)
    {
        auto* layout = new QVBoxLayout(&window);
        view = new qm::CqTableView(model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        layout->addWidget(view);
        window.resize(size);
        view->setFramePacer(&pacer);
        window.show();
    }

    qm::test::TestPlatform p;
    qm::CqList list;
    qm::CqTableModel model { *p.settings, [this] { return &list; } };
    QWidget window;
    qm::FramePacer pacer;
    qm::CqTableView* view = nullptr;
};

// The regions of a widget's paint events.
class PaintedRegions final : public QObject {
public:
    explicit PaintedRegions(QWidget& widget) { widget.installEventFilter(this); }
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

// Counts how often a widget measures a header section.
class SectionMeasures final : public QProxyStyle {
public:
    int measured = 0;

    QSize sizeFromContents(
        ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const override
    {
        if (type == CT_HeaderSection)
            ++const_cast<SectionMeasures*>(this)->measured;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
};

} // namespace

// Within a frame of the last repaint, however much is asked for, nothing is painted.
TEST(FramePacer, HoldsRepaintsUntilTheFrameEnds)
{
    Counter window;
    window.resize(200, 100);
    ASSERT_TRUE(shownAndPainted(window, window));
    qm::FramePacer pacer(window, std::chrono::hours(1));
    // The first request after a quiet spell is painted at once; it starts the frame.
    window.update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pacer.frames() == 1; }));
    const int paints = window.paints;
    for (int i = 0; i < 20; ++i) {
        ++window.value;
        window.update();
        QCoreApplication::processEvents();
    }
    QTest::qWait(50);
    EXPECT_EQ(window.paints, paints);
    EXPECT_EQ(pacer.frames(), 1);
}

// What was asked for during a frame is painted at its end, at once, as it then stands.
TEST(FramePacer, PaintsWhatWaitedAtTheFramesEnd)
{
    Counter window;
    window.resize(200, 100);
    ASSERT_TRUE(shownAndPainted(window, window));
    qm::FramePacer pacer(window, 100ms);
    QSignalSpy before(&pacer, &qm::FramePacer::aboutToPaint);
    for (int i = 0; i < 50; ++i) {
        ++window.value;
        window.update();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.painted == window.value; }));
    // Each repaint let through was announced first.
    EXPECT_EQ(before.count(), pacer.frames());
    EXPECT_GE(pacer.frames(), 1);

    // A frame asked for with nothing to paint still comes.
    const int frames = pacer.frames();
    pacer.requestFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pacer.frames() == frames + 1; }));
}

// The table scrolls to its newest row once a repaint, just before it, however many records came.
TEST(FramePacer, TableScrollsOnceARepaint)
{
    PacedTable t(QSize(600, 300), 50ms);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.window));
    qm::CqList& list = t.list;
    qm::CqTableView* view = t.view;
    qm::FramePacer& pacer = t.pacer;

    QSignalSpy scrolls(view->verticalScrollBar(), &QScrollBar::valueChanged);
    QSignalSpy frames(&pacer, &qm::FramePacer::aboutToPaint);
    for (int i = 0; i < 300; ++i) {
        list.append(cq(i, QStringLiteral("1200")));
        list.cutToNewest();
        view->scrollToLastRow();
        if (i % 10 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return view->verticalScrollBar()->value() == view->verticalScrollBar()->maximum()
            && view->verticalScrollBar()->maximum() > 0;
    }));
    EXPECT_LE(scrolls.count(), frames.count());
    EXPECT_EQ(t.model.index(list.size() - 1, 1).data().toString(), QStringLiteral("K299X"));
}

// What the window shows after the frames have run equals what painting it anew shows, whatever the rows
// did: the table moves rows on screen instead of painting them again where it can.
TEST(FramePacer, TableShowsWhatAFreshPaintShowsAfterEveryChange)
{
    PacedTable t(QSize(700, 320), 20ms);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.window));
    // Rows that don't fill the view exactly: at the end of the list the top row shows in part, at the start
    // the bottom one, so that the two ends of the scroll range put the rows at different heights.
    {
        const int rowHeight = t.view->verticalHeader()->defaultSectionSize();
        const int cut = t.view->viewport()->height() % rowHeight;
        t.window.resize(700, 320 + (rowHeight / 2 - cut + rowHeight) % rowHeight);
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.view->viewport()->height() % rowHeight == rowHeight / 2; }));
    }
    qm::CqList& list = t.list;
    qm::CqTableModel& model = t.model;
    qm::CqTableView* view = t.view;
    qm::FramePacer& pacer = t.pacer;
    QWidget& window = t.window;

    int next = 0;
    QString time = QStringLiteral("1200");
    const auto newRecord = [&](bool scroll) {
        list.append(cq(next++, time));
        list.cutToNewest();
        if (scroll)
            view->scrollToLastRow();
    };
    // Many records within a frame or two, each asking for the scroll to the end.
    const auto burst = [&](int count) {
        for (int i = 0; i < count; ++i) {
            newRecord(true);
            if (i % 7 == 0)
                QCoreApplication::processEvents();
        }
    };
    const auto aRecordAFrame = [&](int count) {
        for (int i = 0; i < count; ++i) {
            newRecord(true);
            QTest::qWait(25);
        }
    };
    const auto uuidAt = [&](int row) { return list.at(row).value(QStringLiteral("uuid")).toString(); };
    const auto firstShown = [&] { return view->verticalScrollBar()->value(); };
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Step> steps {
        { "rows come into an empty table",
            [&] {
                for (int i = 0; i < 5; ++i)
                    newRecord(true);
            } },
        { "the table fills and scrolls", [&] { burst(40); } },
        { "a record a frame while the list grows, scrolled to its end", [&] { aRecordAFrame(6); } },
        { "the list fills up", [&] { burst(80); } },
        { "a record a frame at the bottom of a full table", [&] { aRecordAFrame(5); } },
        { "a shown row gets its status",
            [&] {
                list.merge(uuidAt(list.size() - 2), { { QStringLiteral("CallConfirmed"), true } });
            } },
        { "a row above the shown ones gets its status",
            [&] {
                list.merge(uuidAt(0), { { QStringLiteral("CallWorked"), true } });
            } },
        { "a new period greys the last one",
            [&] {
                time = QStringLiteral("1201");
                newRecord(true);
            } },
        { "rows leave above the shown ones",
            [&] {
                list.removeIf([&](const QVariantMap& r) { return r.value(QStringLiteral("uuid")) == uuidAt(2); });
            } },
        { "shown rows leave",
            [&] {
                const QString gone = uuidAt(list.size() - 3);
                list.removeIf([&](const QVariantMap& r) { return r.value(QStringLiteral("uuid")) == gone; });
            } },
        { "the operator scrolls up and records come",
            [&] {
                view->verticalScrollBar()->setValue(10);
                for (int i = 0; i < 4; ++i)
                    newRecord(false);
            } },
        { "a row is selected and moves up",
            [&] {
                view->selectRow(firstShown() + 2);
                newRecord(false);
                newRecord(true);
            } },
        { "a bigger font",
            [&] {
                QFont font = model.font();
                font.setPointSize(font.pointSize() + 3);
                model.setFont(font);
                model.reloadData();
                newRecord(true);
            } },
        { "a bigger window",
            [&] {
                window.resize(760, 420);
                newRecord(true);
            } },
        { "the list empties", [&] { list.clear(); } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        // Every frame asked for has come, and what it posted has been handled.
        for (int settled = 0; settled < 3; ++settled) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !pacer.framePending(); }));
            QTest::qWait(50);
        }
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(window.winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage fresh = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), fresh.size());
        EXPECT_TRUE(shown == fresh);
    }
}

// A record a frame at the bottom of a full table, scrolled to its end, paints the row that comes into view;
// the rows already shown are moved, not painted again. The column titles, which no record changes, are not
// measured again either.
TEST(FramePacer, TablePaintsOnlyWhatComesIntoView)
{
    SectionMeasures measures;
    PacedTable t(QSize(700, 320), 20ms);
    t.view->horizontalHeader()->setStyle(&measures);
    // As in the main window.
    t.view->verticalHeader()->hide();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.window));
    qm::CqList& list = t.list;
    qm::CqTableView* view = t.view;
    int next = 0;
    const auto newRecord = [&] {
        list.append(cq(next++, QStringLiteral("1200")));
        list.cutToNewest();
        view->scrollToLastRow();
    };
    for (int i = 0; i < 120; ++i)
        newRecord();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.pacer.framePending(); }));
    QTest::qWait(50);

    PaintedRegions painted(*view->viewport());
    const int rowHeight = view->verticalHeader()->defaultSectionSize();
    for (int i = 0; i < 6; ++i) {
        // The titles are measured once for the header's new style.
        if (i == 1)
            measures.measured = 0;
        // Each record comes when its frame is due, so it is painted at once; its status follows.
        QTest::qWait(40);
        newRecord();
        list.merge(QString::number(next - 1), { { QStringLiteral("CallWorked"), true } });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !t.pacer.framePending(); }));
    }
    QTest::qWait(50);
    EXPECT_EQ(measures.measured, 0);
    ASSERT_FALSE(painted.regions.isEmpty());
    for (const QRegion& region : painted.regions)
        EXPECT_LE(region.boundingRect().height(), 2 * rowHeight) << "of " << view->viewport()->height();
    EXPECT_EQ(t.model.index(list.size() - 1, 1).data().toString(), QStringLiteral("K125X"));
}
