#pragma once
// The keychain port: one store of account names and their passwords under one service name. The
// program keeps the call-book credentials there; the preferences window writes, the call book reads.

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <utility>

namespace qm {

// The one service name under which every reader and writer keeps the call-book account.
inline constexpr const char* callBookPasswordService = "org.quellmark.quellmark.callbookpassword";

class Keychain {
public:
    virtual ~Keychain() = default;

    // Account names in the store's own order (oldest first); empty when the store can't be reached.
    virtual QStringList accounts() const = 0;
    // None when the account has no password or the store refuses to hand it out.
    virtual std::optional<QString> password(const QString& account) const = 0;
    // Adds the account or replaces its password; false when the store refused.
    virtual bool store(const QString& account, const QString& password) = 0;
    // False when there was no such account or the store refused.
    virtual bool remove(const QString& account) = 0;
};

// Holds the accounts in memory, in the order they were first stored. Safe from any thread.
class MemoryKeychain final : public Keychain {
public:
    QStringList accounts() const override;
    std::optional<QString> password(const QString& account) const override;
    bool store(const QString& account, const QString& password) override;
    bool remove(const QString& account) override;

private:
    mutable std::mutex m_mutex;
    QList<std::pair<QString, QString>> m_items;
};

} // namespace qm
