#include "platform/NetworkChanges.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace qm;

// Where the kernel's notifications can't be had, the owner is told to look again all the same.
TEST(NetworkChanges, PollingTellsOnItsOwn)
{
    NetworkChanges changes(NetworkChanges::Watch::Polling);
    EXPECT_FALSE(changes.notified());
    QSignalSpy told(&changes, &NetworkChanges::mayHaveChanged);
    EXPECT_TRUE(told.wait(10000));
}
