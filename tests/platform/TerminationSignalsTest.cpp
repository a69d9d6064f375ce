#include "platform/TerminationSignals.h"

#include <QSignalSpy>

#include <csignal>

#include <gtest/gtest.h>

namespace qm {
namespace {

// The signals reach the event loop as a Qt signal instead of ending the process at once.
TEST(TerminationSignals, TermAndIntArriveOnTheEventLoop)
{
    TerminationSignals termination;
    QSignalSpy received(&termination, &TerminationSignals::received);
    for (const int signal : { SIGTERM, SIGINT }) {
        received.clear();
        ASSERT_EQ(std::raise(signal), 0);
        ASSERT_TRUE(received.wait(30000)) << signal;
        ASSERT_EQ(received.count(), 1);
        EXPECT_EQ(received.at(0).at(0).toInt(), signal);
    }
}

} // namespace
} // namespace qm
