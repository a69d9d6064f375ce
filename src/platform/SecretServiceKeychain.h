#pragma once
// The keychain on the desktop's Secret Service (gnome-keyring, KWallet, KeePassXC) through libsecret.
// Items carry two attributes, "service" and "account"; the secret is the password. Every call talks
// to the service synchronously, so it belongs on a worker thread. When the service can't be reached
// each call writes an error line and behaves as an empty store.

#include "platform/Keychain.h"

namespace qm {

class SecretServiceKeychain final : public Keychain {
public:
    explicit SecretServiceKeychain(QString service = QString::fromLatin1(callBookPasswordService));

    QStringList accounts() const override;
    std::optional<QString> password(const QString& account) const override;
    bool store(const QString& account, const QString& password) override;
    bool remove(const QString& account) override;

    const QString& service() const { return m_service; }

private:
    QString m_service;
};

} // namespace qm
