// Runs against a real Secret Service (gnome-keyring on a private session bus, started by
// run-keychain-test.sh); never against the user's own keyring.
#include "platform/SecretServiceKeychain.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(SecretServiceKeychainTest, StoresListsReadsAndRemovesAccounts)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUELLMARK_KEYCHAIN_TEST")) << "start through run-keychain-test.sh";
    SecretServiceKeychain keychain;
    EXPECT_EQ(keychain.service(), QStringLiteral("org.quellmark.quellmark.callbookpassword"));
    for (const QString& account : keychain.accounts())
        keychain.remove(account);
    EXPECT_TRUE(keychain.accounts().isEmpty());

    const QString user = QStringLiteral("W1AW; &=x");
    const QString password = QStringLiteral("pä ss;&=wörd");
    ASSERT_TRUE(keychain.store(QStringLiteral("first"), QStringLiteral("one")));
    ASSERT_TRUE(keychain.store(user, password));
    // Items stored within the same second list in name order, so only the set is certain here.
    QStringList listed = keychain.accounts();
    listed.sort();
    EXPECT_EQ(listed, (QStringList { user, QStringLiteral("first") }));
    EXPECT_EQ(keychain.password(user), password);
    EXPECT_FALSE(keychain.password(QStringLiteral("nobody")));

    // Another service sees none of these accounts.
    SecretServiceKeychain other(QStringLiteral("org.quellmark.quellmark.other"));
    EXPECT_TRUE(other.accounts().isEmpty());
    EXPECT_FALSE(other.password(user));

    ASSERT_TRUE(keychain.store(user, QStringLiteral("changed")));
    EXPECT_EQ(keychain.password(user), QStringLiteral("changed"));
    EXPECT_EQ(keychain.accounts().size(), 2);

    EXPECT_TRUE(keychain.remove(QStringLiteral("first")));
    EXPECT_FALSE(keychain.remove(QStringLiteral("first")));
    EXPECT_EQ(keychain.accounts(), QStringList { user });
    EXPECT_TRUE(keychain.remove(user));
    EXPECT_TRUE(keychain.accounts().isEmpty());
}

} // namespace
} // namespace qm
