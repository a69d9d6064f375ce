#include "ListenAddress.h"

namespace qm {

ListenAddress ListenAddress::forSetting(const std::optional<QString>& setting)
{
    const QString text = setting.value_or(QString()).trimmed();
    if (text.isEmpty())
        return { QHostAddress(QHostAddress::LocalHost), false, {} };
    const QHostAddress address(text);
    if (address.isNull())
        return { QHostAddress(QHostAddress::LocalHost), false,
            QStringLiteral("\"WSJTX address\" \"%1\" is no IP address: listening on 127.0.0.1 only").arg(text) };
    return { address, address.isMulticast(), {} };
}

} // namespace qm
