/*
 * Checks the decision about which network interfaces should be in a multicast group.
 * GroupMembership::plan works on plain lists: what is joined, what was refused and what the system
 * lists now go in, and the changes to make come out, so no real interface or socket is needed. A
 * second test calls follow() on an object that has joined nothing and expects it to report no
 * change.
 */
#include "wsjtx/GroupMembership.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

using Interface = GroupMembership::Interface;
using Joined = GroupMembership::Joined;
using Plan = GroupMembership::Plan;

// The values are index, name and whether the interface is a candidate for joining. The "down"
// variants keep the index and name of their counterparts, so the flag alone makes the difference.
const Interface lo { 1, QStringLiteral("lo"), true };
const Interface card { 2, QStringLiteral("eth0"), true };
const Interface cardDown { 2, QStringLiteral("eth0"), false };
const Interface wifi { 3, QStringLiteral("wlan0"), true };
const Interface wifiDown { 3, QStringLiteral("wlan0"), false };
const Joined joinedLo { 1, QStringLiteral("lo") };
const Joined joinedCard { 2, QStringLiteral("eth0") };
const Joined joinedWifi { 3, QStringLiteral("wlan0") };

} // namespace

// Which interfaces to join, leave and forget when the system's list is read again.
TEST(GroupMembership, FollowingTheInterfacesListedNow)
{
    struct Case {
        const char* what;
        QList<Joined> joined;
        QList<int> refused;
        QList<Interface> present;
        // Filled in the order join, leave, forget, refused. The last holds the indexes of refusals
        // that still stand after this reading, so an empty list there means that earlier refusals
        // have ended.
        Plan plan;
    };
    // Leaving is for an interface still listed but no longer a candidate, forgetting for one
    // missing from the list. In "all at once" eth0 is listed as down and is left, wlan0 is missing
    // and is forgotten, and eth1 is new and is joined, while lo appears in none of the lists
    // because nothing about it changed.
    const Case cases[] = {
        { "nothing changed", { joinedLo, joinedCard }, {}, { lo, card, wifiDown }, {} },
        { "a new candidate is joined", { joinedLo, joinedCard }, {}, { lo, card, wifi }, { { wifi }, {}, {}, {} } },
        { "one that came down is left", { joinedLo, joinedCard }, {}, { lo, cardDown },
            { {}, { joinedCard }, {}, {} } },
        { "one that is gone is forgotten", { joinedLo, joinedCard }, {}, { lo }, { {}, {}, { joinedCard }, {} } },
        { "all at once", { joinedLo, joinedCard, joinedWifi }, {}, { lo, cardDown, Interface { 4, "eth1", true } },
            { { Interface { 4, "eth1", true } }, { joinedCard }, { joinedWifi }, {} } },
        { "listed twice, joined once", { joinedLo }, {}, { lo, wifi, wifi }, { { wifi }, {}, {}, {} } },
        { "a refusal stands while the interface stays a candidate", { joinedLo }, { 2 }, { lo, card, wifi },
            { { wifi }, {}, {}, { 2 } } },
        { "a refusal ends when the interface comes down", { joinedLo }, { 2 }, { lo, cardDown }, {} },
        { "a refusal ends with the interface gone", { joinedLo }, { 2 }, { lo }, {} },
        { "a candidate again after its refusal ended is joined", { joinedLo }, {}, { lo, card },
            { { card }, {}, {}, {} } },
        { "no interface at all is a failed read: nothing changes", { joinedLo, joinedCard }, { 3 }, {},
            { {}, {}, {}, { 3 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Plan plan = GroupMembership::plan(c.joined, c.refused, c.present);
        EXPECT_EQ(plan.join, c.plan.join);
        EXPECT_EQ(plan.leave, c.plan.leave);
        EXPECT_EQ(plan.forget, c.plan.forget);
        EXPECT_EQ(plan.refused, c.plan.refused);
    }
}

// Following before any join, or after the group was left, has no socket to act for.
TEST(GroupMembership, NothingIsFollowedWithoutAJoin)
{
    GroupMembership membership;
    const GroupMembership::Followed followed = membership.follow({ lo, card });
    EXPECT_TRUE(followed.joins.isEmpty());
    EXPECT_TRUE(followed.leaves.isEmpty());
    EXPECT_TRUE(followed.forgotten.isEmpty());
    EXPECT_TRUE(membership.joined().isEmpty());
}
