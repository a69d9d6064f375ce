#include "app/FramePacer.h"
#include "TestSupport.h"
#include "app/CqTableModel.h"
#include "app/CqTableView.h"
#include "wsjtx/CqList.h"

#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>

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
    qm::test::TestPlatform p;
    qm::CqList list;
    qm::CqTableModel model(*p.settings, [&] { return &list; });
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new qm::CqTableView(model);
    layout->addWidget(view);
    window.resize(600, 300);
    qm::FramePacer pacer(window, 50ms);
    view->setFramePacer(&pacer);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QSignalSpy scrolls(view->verticalScrollBar(), &QScrollBar::valueChanged);
    QSignalSpy frames(&pacer, &qm::FramePacer::aboutToPaint);
    for (int i = 0; i < 300; ++i) {
        list.append({ { QStringLiteral("Time"), QStringLiteral("1200") },
            { QStringLiteral("Call"), QStringLiteral("K%1X").arg(i) },
            { QStringLiteral("uuid"), QString::number(i) } });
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
    EXPECT_EQ(model.index(list.size() - 1, 1).data().toString(), QStringLiteral("K299X"));
}
