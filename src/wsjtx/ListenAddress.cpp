/*
 * Maps the setting's text to an address to bind, a group to join and a problem text, ruling out
 * blank and unparsable text before it looks at the kind of address.
 */
#include "ListenAddress.h"

namespace qm {

ListenAddress ListenAddress::forSetting(const std::optional<QString>& setting)
{
    // An absent setting and one of spaces alone both become empty text here.
    const QString text = setting.value_or(QString()).trimmed();
    if (text.isEmpty())
        return { QHostAddress(QHostAddress::LocalHost), {}, {} };
    const QHostAddress address(text);
    if (address.isNull())
        return { QHostAddress(QHostAddress::LocalHost), {},
            QStringLiteral("\"WSJTX address\" \"%1\" is no IP address: listening on 127.0.0.1 only").arg(text) };
    if (address.isMulticast()) {
        const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
        return { QHostAddress(v6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4), address, {} };
    }
    return { address, {}, {} };
}

} // namespace qm
