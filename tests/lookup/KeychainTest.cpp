/*
 * Checks two keychains: the one in memory, for its order and its answers about unknown accounts,
 * and SecretServiceKeychain when no session bus can be reached. In the second case the calls must
 * fail quietly with a log entry, as if no account were stored.
 */
#include "platform/Keychain.h"
#include "platform/SecretServiceKeychain.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(MemoryKeychainTest, KeepsAccountsInTheOrderFirstStored)
{
    MemoryKeychain keychain;
    EXPECT_TRUE(keychain.accounts().isEmpty());
    EXPECT_FALSE(keychain.password(QStringLiteral("a")));
    EXPECT_TRUE(keychain.store(QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_TRUE(keychain.store(QStringLiteral("b"), QStringLiteral("2")));
    // Storing "a" again replaces its password but keeps its place ahead of "b".
    EXPECT_TRUE(keychain.store(QStringLiteral("a"), QStringLiteral("3")));
    EXPECT_EQ(keychain.accounts(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(keychain.password(QStringLiteral("a")), QStringLiteral("3"));
    EXPECT_TRUE(keychain.remove(QStringLiteral("a")));
    EXPECT_FALSE(keychain.remove(QStringLiteral("a")));
    EXPECT_EQ(keychain.accounts(), QStringList { QStringLiteral("b") });
}

TEST(SecretServiceKeychainTest, MissingServiceIsLoggedAndBehavesAsNoAccount)
{
    test::TempHome home;
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Names a socket that doesn't exist in the temporary home, so connecting fails. It must be set
    // before the keychain is first used.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path().toUtf8() + "/no-bus");
    test::LogCapture log;
    SecretServiceKeychain keychain;
    EXPECT_TRUE(keychain.accounts().isEmpty());
    EXPECT_FALSE(keychain.password(QStringLiteral("W1AW")));
    EXPECT_FALSE(keychain.store(QStringLiteral("W1AW"), QStringLiteral("secret")));
    EXPECT_TRUE(log.contains(QStringLiteral("Secret Service not available (list accounts)")));
    EXPECT_FALSE(log.contains(QStringLiteral("secret\n")));
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

} // namespace
} // namespace qm
