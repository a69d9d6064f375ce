#include "SenderIdentity.h"

#include "SenderAddress.h"

#include <QNetworkInterface>

namespace qm {

namespace {

// A link-local IPv6 sender carries the number of its interface, the interface's own address list its name.
QHostAddress withoutScope(QHostAddress address)
{
    address.setScopeId(QString());
    return address;
}

} // namespace

SenderIdentity::SenderIdentity(QList<QHostAddress> own)
    : m_own(std::move(own))
{
    for (QHostAddress& address : m_own)
        address = withoutScope(address);
}

SenderIdentity SenderIdentity::ofThisComputer()
{
    return SenderIdentity(QNetworkInterface::allAddresses());
}

bool SenderIdentity::isOwn(QHostAddress address) const
{
    address = withoutScope(address);
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        address = QHostAddress(v4); // an IPv4 sender seen through an IPv6 socket
    return address.isLoopback() || m_own.contains(address);
}

QByteArray SenderIdentity::of(const QByteArray& sender) const
{
    const auto endpoint = SenderAddress::toEndpoint(sender);
    if (!endpoint || !isOwn(endpoint->address))
        return sender;
    const QByteArray local = SenderAddress::fromEndpoint(QHostAddress(QHostAddress::LocalHost), endpoint->port);
    return local == sender ? sender : local;
}

} // namespace qm
