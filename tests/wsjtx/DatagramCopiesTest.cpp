/*
 * Feeds made-up runs of datagrams to DatagramCopies::isCopy and checks which ones it takes for
 * copies of the datagram just before. A call both answers and remembers, so each answer depends on
 * the arrivals ahead of it and their order matters. The time is an argument instead of being read
 * from a clock, so the window and the forgetting are tested without waiting.
 */
#include "wsjtx/DatagramCopies.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qm;
using namespace std::chrono_literals;

namespace {

struct Arrival {
    const char* sender;
    const char* datagram;
    std::chrono::milliseconds at;
    // The answer isCopy must give here, after the arrivals listed before it in the same case.
    bool copy;
};

} // namespace

// Which datagrams are copies: a run of datagrams as they arrive, each with the answer expected.
TEST(DatagramCopies, OnlyTheCopiesOfTheDatagramBeforeAreCopies)
{
    struct Case {
        const char* name;
        std::vector<Arrival> arrivals;
    };
    // The cases at 300 ms (a copy) and 500 ms (not one) bracket the window. It counts from the
    // first datagram, not from the latest copy: in the run at 0, 300 and 600 ms the last comes 300
    // ms after a copy but 600 ms after the first, so it is new.
    const std::vector<Case> cases {
        { "the copies through three interfaces",
            { { "A", "status", 0ms, false }, { "A", "status", 0ms, true }, { "A", "status", 1ms, true } } },
        { "a Heartbeat every 15 s", { { "A", "heartbeat", 0ms, false }, { "A", "heartbeat", 15000ms, false } } },
        { "the same message half a second later is sent again",
            { { "A", "status", 0ms, false }, { "A", "status", 500ms, false } } },
        { "a run of copies stays within the window of the first",
            { { "A", "status", 0ms, false }, { "A", "status", 300ms, true }, { "A", "status", 600ms, false } } },
        { "something between two equal messages makes the second one meant",
            { { "A", "clear", 0ms, false }, { "A", "decode", 1ms, false }, { "A", "clear", 2ms, false } } },
        { "the copies of two messages, each right after its first",
            { { "A", "one", 0ms, false }, { "A", "one", 0ms, true }, { "A", "two", 1ms, false },
                { "A", "two", 1ms, true } } },
        { "another sender's equal datagram is no copy",
            { { "A", "status", 0ms, false }, { "B", "status", 0ms, false } } },
        { "two senders interleaved",
            { { "A", "one", 0ms, false }, { "B", "two", 0ms, false }, { "A", "one", 1ms, true },
                { "B", "two", 1ms, true } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object per case, or a datagram remembered from one case could make the first of
        // the next a copy.
        DatagramCopies copies;
        const DatagramCopies::Clock::time_point t0 {};
        int n = 0;
        for (const Arrival& a : c.arrivals)
            EXPECT_EQ(copies.isCopy(QByteArray(a.sender), QByteArray(a.datagram), t0 + a.at), a.copy)
                << "arrival " << n++;
    }
}

TEST(DatagramCopies, ManySendersAreForgottenOnceTheirWindowHasPassed)
{
    DatagramCopies copies;
    const DatagramCopies::Clock::time_point t0 {};
    for (int i = 0; i < DatagramCopies::kMostSenders; ++i)
        EXPECT_FALSE(copies.isCopy(QByteArray::number(i), "status", t0));
    // Still remembered within the window, though the table is full.
    EXPECT_TRUE(copies.isCopy(QByteArray::number(7), "status", t0 + 1ms));
    // A new sender after the window: the old ones go, the new one is remembered.
    EXPECT_FALSE(copies.isCopy("new", "status", t0 + DatagramCopies::kWindow));
    EXPECT_TRUE(copies.isCopy("new", "status", t0 + DatagramCopies::kWindow + 1ms));
    // Sender 7 was first seen at t0, so its window is over and the same datagram counts as new.
    EXPECT_FALSE(copies.isCopy(QByteArray::number(7), "status", t0 + DatagramCopies::kWindow + 1ms));
    copies.clear();
    // Still inside the window of the first "new" datagram, so without clear() this would be a
    // copy.
    EXPECT_FALSE(copies.isCopy("new", "status", t0 + DatagramCopies::kWindow + 2ms));
}
