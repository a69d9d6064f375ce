/*
 * Runs the settings clean-up and the font choice made at launch against small tables of stored
 * values. Each case builds its own TestPlatform, so no setting leaks from one case into the next.
 * An invalid QVariant in a table stands for a key that was never stored, and the loops skip the
 * set call for it. The checks then read the same settings store, or the returned font, to see what
 * was kept, moved or defaulted.
 */
#include "app/LaunchSteps.h"
#include "TestSupport.h"
#include "app/ColumnLayout.h"
#include "app/CqTableModel.h"

#include <gtest/gtest.h>

namespace {

// Every entry repeats the same column, so the layouts differ only in their number of entries.
QVariantList layoutOf(int entries)
{
    QVariantList list;
    for (int i = 0; i < entries; ++i)
        list.append(QVariantMap {
            { QStringLiteral("Identifier"), QStringLiteral("Time") }, { QStringLiteral("Width"), 50.0 } });
    return list;
}

} // namespace

TEST(LaunchSteps, StaleColumnLayoutIsRemoved)
{
    struct Case {
        QVariant stored;
        bool kept;
    };
    // With 16 columns, lists of 15 and 17 entries are dropped and 16 stays, even with repeated
    // identifiers. A value that is no list stays too, and an absent layout is not created.
    for (const Case& c : { Case { layoutOf(15), false }, Case { layoutOf(17), false }, Case { layoutOf(16), true },
             Case { QVariant(QStringLiteral("damaged")), true }, Case { QVariant(), false } }) {
        qm::test::TestPlatform p;
        if (c.stored.isValid())
            p.settings->set(qm::ColumnLayout::settingKey(), c.stored);
        qm::applyWillFinishLaunching(*p.settings, 16);
        EXPECT_EQ(p.settings->isStored(qm::ColumnLayout::settingKey()), c.kept) << c.stored.toString().toStdString();
    }
}

TEST(LaunchSteps, OldOwnCallSettingMigrates)
{
    qm::test::TestPlatform p;
    p.settings->set(QStringLiteral("Notification for call"), QStringLiteral("DL1ABC"));
    // Goes away together with the migrated call, whatever its text.
    p.settings->set(QStringLiteral("Notifications for"), QStringLiteral("anything"));
    p.settings->set(QStringLiteral("Show Columns"), true);
    qm::applyWillFinishLaunching(*p.settings, 16);
    EXPECT_EQ(p.settings->string(QStringLiteral("Call")), QStringLiteral("DL1ABC"));
    EXPECT_TRUE(p.settings->boolean(QStringLiteral("Notification for own call")));
    EXPECT_FALSE(p.settings->isStored(QStringLiteral("Notification for call")));
    EXPECT_FALSE(p.settings->isStored(QStringLiteral("Notifications for")));
    EXPECT_FALSE(p.settings->isStored(QStringLiteral("Show Columns")));
}

TEST(LaunchSteps, EmptyOrMissingOwnCallChangesNothing)
{
    // An empty text, no value and a number all give no call to migrate, so a stored old value must
    // stay where it was.
    for (const QVariant& old : { QVariant(QString()), QVariant(), QVariant(5) }) {
        qm::test::TestPlatform p;
        if (old.isValid())
            p.settings->set(QStringLiteral("Notification for call"), old);
        p.settings->set(QStringLiteral("Notifications for"), QStringLiteral("kept"));
        qm::applyWillFinishLaunching(*p.settings, 16);
        EXPECT_EQ(p.settings->isStored(QStringLiteral("Notification for call")), old.isValid());
        EXPECT_TRUE(p.settings->isStored(QStringLiteral("Notifications for")));
        EXPECT_FALSE(p.settings->isStored(QStringLiteral("Call")));
        EXPECT_FALSE(p.settings->isStored(QStringLiteral("Notification for own call")));
    }
}

TEST(LaunchSteps, BoldAndFontSizeAtLaunch)
{
    struct Case {
        QVariant bold;
        QVariant size;
        bool expectBold;
        double expectSize;
    };
    // A fractional size is kept, while the text "16" and the size 0 both give 13 points. The text
    // "YES" does count as bold.
    for (const Case& c : { Case { true, 16, true, 16 }, Case { true, 16.5, true, 16.5 },
             Case { QVariant(), QVariant(), false, 13 }, Case { false, QStringLiteral("16"), false, 13 },
             Case { QVariant(), 0.0, false, 13 }, Case { QStringLiteral("YES"), QVariant(), true, 13 } }) {
        qm::test::TestPlatform p;
        if (c.bold.isValid())
            p.settings->set(QStringLiteral("Bold"), c.bold);
        if (c.size.isValid())
            p.settings->set(QStringLiteral("Font Size"), c.size);
        const QFont font = qm::launchTableFont(*p.settings, qm::CqTableModel::defaultFont());
        EXPECT_EQ(font.bold(), c.expectBold) << c.bold.toString().toStdString() << c.size.toString().toStdString();
        // Exact comparison works here because 13, 16 and 16.5 have exact binary forms.
        EXPECT_EQ(font.pointSizeF(), c.expectSize) << c.size.toString().toStdString();
        EXPECT_EQ(font.family(), QStringLiteral("Helvetica"));
    }
}
