/*
 * Tests the values that settings have until the operator stores others. The first test pins the
 * table itself, and the second reads it through the settings store, where a stored value goes
 * before a registered one and removing it brings the registered one back.
 */
#include "TestSupport.h"
#include "base/RegisteredDefaults.h"

#include <gtest/gtest.h>

TEST(RegisteredDefaults, TheTwentySixPairs)
{
    const QVariantMap& d = qm::registeredDefaults();
    // Fixed on purpose: a default that is added or removed has to be entered here too.
    EXPECT_EQ(d.size(), 26);
    EXPECT_EQ(d.value(QStringLiteral("WSJTX port")), QVariant(qlonglong(2237))); // WSJT-X's own
    EXPECT_EQ(d.value(QStringLiteral("Data modes")),
              QVariant(QVariantList{QStringLiteral("JT65"), QStringLiteral("JT9"), QStringLiteral("FT8"),
                                    QStringLiteral("FT4")}));
    EXPECT_EQ(d.value(QStringLiteral("Log level")), QStringLiteral("Info"));
    EXPECT_EQ(d.value(QStringLiteral("Logger")), QStringLiteral("None"));
    EXPECT_EQ(d.value(QStringLiteral("Distance unit")), QStringLiteral("km"));
    EXPECT_TRUE(d.value(QStringLiteral("WSJTX directory")).toString().startsWith(QLatin1Char('~')));
    int trueBooleans = 0;
    // The type is tested first, because toBool would also be true for a number such as 2237.
    for (const QVariant& v : d)
        if (v.typeId() == QMetaType::Bool && v.toBool())
            ++trueBooleans;
    EXPECT_EQ(trueBooleans, 19);
}

TEST(RegisteredDefaults, ReadThroughTheStore)
{
    // Comes before the settings are used, because the directory below is expected inside this
    // temporary home.
    qm::test::TempHome home;
    qm::test::TestPlatform p;
    p.settings->registerDefaults(qm::registeredDefaults());
    EXPECT_EQ(p.settings->string(QStringLiteral("Skip version")), QString(""));
    EXPECT_EQ(p.settings->stringArray(QStringLiteral("Data modes")),
              (QStringList{QStringLiteral("JT65"), QStringLiteral("JT9"), QStringLiteral("FT8"), QStringLiteral("FT4")}));
    // A list the operator stored stays as stored.
    p.settings->set(QStringLiteral("Data modes"), QVariantList{QStringLiteral("JT65"), QStringLiteral("JT9")});
    // Registering again after the operator stored two modes must not bring back the four.
    p.settings->registerDefaults(qm::registeredDefaults());
    EXPECT_EQ(p.settings->stringArray(QStringLiteral("Data modes")),
              (QStringList{QStringLiteral("JT65"), QStringLiteral("JT9")}));
    // The registered text starts with "~", and url replaces that with the home directory.
    EXPECT_EQ(p.settings->url(QStringLiteral("WSJTX directory")), home.path() + QStringLiteral("/.local/share/WSJT-X"));
    p.settings->set(QStringLiteral("Check LoTW"), false);
    // A stored false has to win over the registered true and not be taken for a missing value.
    EXPECT_FALSE(p.settings->boolean(QStringLiteral("Check LoTW")));
    p.settings->remove(QStringLiteral("Check LoTW"));
    EXPECT_TRUE(p.settings->boolean(QStringLiteral("Check LoTW")));
    EXPECT_EQ(p.settings->integer(QStringLiteral("WSJTX port")), 2237);
    p.settings->set(QStringLiteral("WSJTX port"), 0); // a stored value stands, 0 too
    EXPECT_EQ(p.settings->integer(QStringLiteral("WSJTX port")), 0);
}
