// The program's end for Dispatch as a whole: one quit per process, so this test has a binary of its own.
#include "platform/Dispatch.h"

#include <QCoreApplication>

#include <atomic>
#include <future>

#include <gtest/gtest.h>

namespace qm {
namespace {

using namespace std::chrono_literals;

TEST(DispatchQuit, EndsWaitingCallsAndDropsLateResults)
{
    // A worker waits for the GUI thread, which quits instead of running the call (an alert it never shows).
    std::atomic<bool> ranOnGui { false };
    std::promise<void> asked;
    std::promise<void> returned;
    Dispatch::global([&] {
        asked.set_value();
        Dispatch::mainAndWait([&] { ranOnGui = true; });
        returned.set_value();
    });
    asked.get_future().wait();
    EXPECT_TRUE(Dispatch::quit(60s));
    EXPECT_EQ(returned.get_future().wait_for(60s), std::future_status::ready);
    EXPECT_TRUE(Dispatch::quitting());

    // Results that come after the quit are dropped, and so is new work.
    std::atomic<bool> late { false };
    Dispatch::main([&] { late = true; });
    Dispatch::network([&] { late = true; });
    Dispatch::global([&] { late = true; });
    Dispatch::waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(late);
    EXPECT_FALSE(ranOnGui);
}

} // namespace
} // namespace qm
