/*
 * Searches a short list from the front under one mutex, held for each whole call; results are
 * copies, so none refers into the list after unlocking.
 */
#include "platform/Keychain.h"

namespace qm {

QStringList MemoryKeychain::accounts() const
{
    std::lock_guard lock(m_mutex);
    QStringList names;
    for (const auto& item : m_items)
        names.append(item.first);
    return names;
}

std::optional<QString> MemoryKeychain::password(const QString& account) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& item : m_items) {
        if (item.first == account)
            return item.second;
    }
    return std::nullopt;
}

bool MemoryKeychain::store(const QString& account, const QString& password)
{
    std::lock_guard lock(m_mutex);
    for (auto& item : m_items) {
        if (item.first == account) {
            // Overwriting in place keeps the account's position: storing a, b, then a again still
            // lists a, b.
            item.second = password;
            return true;
        }
    }
    m_items.append({ account, password });
    return true;
}

bool MemoryKeychain::remove(const QString& account)
{
    std::lock_guard lock(m_mutex);
    // The count of erased entries is 0 for an unknown account, hence false.
    return m_items.removeIf([&](const auto& item) { return item.first == account; }) > 0;
}

} // namespace qm
