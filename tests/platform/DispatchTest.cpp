#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <vector>

#include <gtest/gtest.h>

TEST(Dispatch, MainAndWaitRunsOnTheGuiThread)
{
    std::atomic<bool> onMain{false};
    QThread* gui = QCoreApplication::instance()->thread();
    std::atomic<bool> done{false};
    qm::Dispatch::global([&] {
        qm::Dispatch::mainAndWait([&] { onMain = QThread::currentThread() == gui; });
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(onMain);
}

TEST(Dispatch, SerialQueueKeepsOrder)
{
    qm::SerialQueue queue;
    std::vector<int> order;
    for (int i = 0; i < 200; ++i)
        queue.async([&order, i] { order.push_back(i); });
    queue.waitForDone();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
}
