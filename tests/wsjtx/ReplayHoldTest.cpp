/*
 * Checks the holding back of decodes that arrive after a Replay was sent, until they are released
 * together. replaySent opens a window for one key, hold takes decodes while it is open and says
 * whether it did, and release hands them over in order and closes it; drop and clear end it
 * without handing anything over. Times are passed in, so no test waits.
 */
#include "wsjtx/ReplayHold.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qm;
using namespace std::chrono_literals;

namespace {

// Builds a decode to hold. The cases tell decodes apart by the message text alone, so the id and
// sender are the same throughout.
ReplayHold::Held decode(const QString& message)
{
    ReplayHold::Held held;
    held.decode.id = QStringLiteral("WSJT-X");
    held.decode.message = message;
    held.sender = QByteArray("sender");
    return held;
}

// Reduces held decodes to their texts in the order given, so that one comparison checks both
// content and order.
QStringList messages(const QList<ReplayHold::Held>& held)
{
    QStringList result;
    for (const ReplayHold::Held& h : held)
        result.append(h.decode.message);
    return result;
}

} // namespace

TEST(ReplayHold, WhatIsHeldAndForHowLong)
{
    const ReplayHold::Clock::time_point t0 {};
    // The key joins the sender's host and the instance id, so two instances on one host are held
    // for separately.
    const QString key = QStringLiteral("127.0.0.1_WSJT-X");
    struct Case {
        const char* name;
        // Runs the calls of one case on a fresh ReplayHold and returns the texts its last release
        // gave.
        std::function<QStringList(ReplayHold&)> run;
        QStringList released;
    };
    const QList<Case> cases {
        { "decodes after the Replay, in arrival order",
            [&](ReplayHold& h) {
                h.replaySent(key, t0);
                h.hold(key, decode(QStringLiteral("CQ A")), t0 + 1ms);
                h.hold(key, decode(QStringLiteral("CQ B")), t0 + 1ms);
                return messages(h.release(key, t0 + 2ms));
            },
            { QStringLiteral("CQ A"), QStringLiteral("CQ B") } },
        { "no Replay sent: nothing held",
            [&](ReplayHold& h) {
                // False means that the decode was not kept, so the release below has nothing to
                // give.
                EXPECT_FALSE(h.hold(key, decode(QStringLiteral("CQ A")), t0));
                return messages(h.release(key, t0));
            },
            {} },
        { "a Replay to another instance holds nothing for this one",
            [&](ReplayHold& h) {
                h.replaySent(QStringLiteral("127.0.0.1_other"), t0);
                EXPECT_FALSE(h.hold(key, decode(QStringLiteral("CQ A")), t0));
                return messages(h.release(key, t0));
            },
            {} },
        { "two seconds after the Replay, still held",
            [&](ReplayHold& h) {
                h.replaySent(key, t0);
                // The limit is inclusive: at exactly 2 s both hold and release still work, and 1
                // ms later, in the next case, neither does.
                EXPECT_TRUE(h.hold(key, decode(QStringLiteral("CQ A")), t0 + 2s));
                return messages(h.release(key, t0 + 2s));
            },
            { QStringLiteral("CQ A") } },
        { "a decode later than that is not held",
            [&](ReplayHold& h) {
                h.replaySent(key, t0);
                EXPECT_FALSE(h.hold(key, decode(QStringLiteral("CQ A")), t0 + 2001ms));
                return messages(h.release(key, t0 + 2001ms));
            },
            {} },
        { "a Status later than that finds nothing held",
            [&](ReplayHold& h) {
                h.replaySent(key, t0);
                h.hold(key, decode(QStringLiteral("CQ A")), t0 + 1ms);
                // The decode was held in time, but release checks the age of the Replay too: 3 s
                // is past the limit, so it is not handed over.
                return messages(h.release(key, t0 + 3s));
            },
            {} },
        { "a new Replay lets go of what the last one brought",
            [&](ReplayHold& h) {
                h.replaySent(key, t0);
                h.hold(key, decode(QStringLiteral("CQ A")), t0 + 1ms);
                h.replaySent(key, t0 + 15s);
                // The window counts from the second Replay: this decode is 15.001 s after the
                // first one but 1 ms after the second, so it is held.
                h.hold(key, decode(QStringLiteral("CQ B")), t0 + 15s + 1ms);
                return messages(h.release(key, t0 + 15s + 2ms));
            },
            { QStringLiteral("CQ B") } },
        { "dropped (Clear, Close)",
            [&](ReplayHold& h) {
                h.replaySent(key, t0);
                h.hold(key, decode(QStringLiteral("CQ A")), t0 + 1ms);
                h.drop(key);
                // Dropping also ends the window, so a decode 2 ms after the Replay is refused
                // although the time is not up.
                EXPECT_FALSE(h.hold(key, decode(QStringLiteral("CQ B")), t0 + 2ms));
                return messages(h.release(key, t0 + 3ms));
            },
            {} },
        { "cleared (stop)",
            [&](ReplayHold& h) {
                h.replaySent(key, t0);
                h.hold(key, decode(QStringLiteral("CQ A")), t0 + 1ms);
                h.clear();
                return messages(h.release(key, t0 + 3ms));
            },
            {} },
        { "released once",
            [&](ReplayHold& h) {
                h.replaySent(key, t0);
                h.hold(key, decode(QStringLiteral("CQ A")), t0 + 1ms);
                h.release(key, t0 + 2ms);
                // Releasing closes the window as well: a later decode needs a new Replay before it
                // is held.
                EXPECT_FALSE(h.hold(key, decode(QStringLiteral("CQ B")), t0 + 3ms));
                return messages(h.release(key, t0 + 4ms));
            },
            {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayHold hold;
        EXPECT_EQ(c.run(hold), c.released);
    }
}

TEST(ReplayHold, AtMost200)
{
    const ReplayHold::Clock::time_point t0 {};
    const QString key = QStringLiteral("127.0.0.1_WSJT-X");
    ReplayHold hold;
    hold.replaySent(key, t0);
    int held = 0;
    // Counts the decodes taken. The 250 offered are 50 more than fit, and all come 1 ms after the
    // Replay, so it is the bound and not the time that refuses them.
    for (int i = 0; i < 250; ++i)
        held += hold.hold(key, decode(QStringLiteral("CQ K%1").arg(i)), t0 + 1ms) ? 1 : 0;
    EXPECT_EQ(held, ReplayHold::kMostHeld);
    const QStringList released = messages(hold.release(key, t0 + 2ms));
    // K0 to K199 stay and K200 to K249 are refused: a full hold turns away new decodes and does
    // not push out the oldest.
    ASSERT_EQ(released.size(), 200);
    EXPECT_EQ(released.first(), QStringLiteral("CQ K0"));
    EXPECT_EQ(released.last(), QStringLiteral("CQ K199"));
}
