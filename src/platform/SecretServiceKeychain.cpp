// glib's headers use a member named "signals": they come before any Qt header.
#include <libsecret/secret.h>

#include "platform/SecretServiceKeychain.h"

#include "platform/Dispatch.h"
#include "base/SharedLog.h"

#include <QByteArray>

#include <algorithm>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace qm {

namespace {

const SecretSchema* passwordSchema()
{
    static const SecretSchema schema = {
        "org.quellmark.quellmark.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// The GCancellable of one call: cancelled when the work that makes the call is (the program ends), so that
// a Secret Service that doesn't answer holds nobody up.
class CallCancellable {
public:
    CallCancellable()
        : m_cancellable(g_cancellable_new())
        , m_cancel(Dispatch::stopToken(), [cancellable = m_cancellable.get()] { g_cancellable_cancel(cancellable); })
    {
    }
    GCancellable* get() const { return m_cancellable.get(); }

private:
    struct Unref {
        void operator()(GCancellable* cancellable) const { g_object_unref(cancellable); }
    };
    // The callback goes first, so it never reaches a released GCancellable.
    std::unique_ptr<GCancellable, Unref> m_cancellable;
    std::stop_callback<std::function<void()>> m_cancel;
};

// Writes the one line that tells why the store could not be used; true when there was an error. A call
// cancelled at the program's end is no fault of the store and goes unmentioned.
bool reportError(GError* raw, const char* action)
{
    const ErrorPtr error(raw);
    if (!error)
        return false;
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return true;
    QM_ERROR(QStringLiteral("Secret Service not available (%1): %2")
                 .arg(QString::fromLatin1(action), QString::fromUtf8(error->message)));
    return true;
}

} // namespace

SecretServiceKeychain::SecretServiceKeychain(QString service)
    : m_service(std::move(service))
{
}

QStringList SecretServiceKeychain::accounts() const
{
    const QByteArray service = m_service.toUtf8();
    GError* error = nullptr;
    const CallCancellable cancellable;
    GList* items = secret_password_search_sync(
        passwordSchema(), SECRET_SEARCH_ALL, cancellable.get(), &error, "service", service.constData(), nullptr);
    if (reportError(error, "list accounts"))
        return {};

    struct Found {
        guint64 created;
        QString account;
    };
    std::vector<Found> found;
    for (GList* node = items; node; node = node->next) {
        auto* item = static_cast<SecretRetrievable*>(node->data);
        GHashTable* attributes = secret_retrievable_get_attributes(item);
        const auto* account = static_cast<const char*>(g_hash_table_lookup(attributes, "account"));
        if (account)
            found.push_back({ secret_retrievable_get_created(item), QString::fromUtf8(account) });
        g_hash_table_unref(attributes);
    }
    g_list_free_full(items, g_object_unref);

    // Oldest first, so that the account stored last is the one listed last.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.created != b.created ? a.created < b.created : a.account < b.account;
    });
    QStringList names;
    for (const Found& f : found)
        names.append(f.account);
    return names;
}

std::optional<QString> SecretServiceKeychain::password(const QString& account) const
{
    const QByteArray service = m_service.toUtf8();
    const QByteArray name = account.toUtf8();
    GError* error = nullptr;
    const CallCancellable cancellable;
    gchar* secret = secret_password_lookup_sync(passwordSchema(), cancellable.get(), &error, "service",
        service.constData(), "account", name.constData(), nullptr);
    if (reportError(error, "read password") || !secret)
        return std::nullopt;
    QString text = QString::fromUtf8(secret);
    secret_password_free(secret);
    return text;
}

bool SecretServiceKeychain::store(const QString& account, const QString& password)
{
    const QByteArray service = m_service.toUtf8();
    const QByteArray name = account.toUtf8();
    const QByteArray secret = password.toUtf8();
    const QByteArray label = (m_service + QStringLiteral(" (") + account + QLatin1Char(')')).toUtf8();
    GError* error = nullptr;
    const CallCancellable cancellable;
    const gboolean stored
        = secret_password_store_sync(passwordSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.constData(),
            cancellable.get(), &error, "service", service.constData(), "account", name.constData(), nullptr);
    return !reportError(error, "store password") && stored;
}

bool SecretServiceKeychain::remove(const QString& account)
{
    const QByteArray service = m_service.toUtf8();
    const QByteArray name = account.toUtf8();
    GError* error = nullptr;
    const CallCancellable cancellable;
    const gboolean removed = secret_password_clear_sync(passwordSchema(), cancellable.get(), &error, "service",
        service.constData(), "account", name.constData(), nullptr);
    return !reportError(error, "remove password") && removed;
}

} // namespace qm
