/*
 * Converts an address and port to socket-address bytes and back, and turns such bytes into text.
 * fromEndpoint stores port and address in network byte order; toEndpoint undoes this after
 * checking the family and the length, and both text functions build on it.
 */
#include "SenderAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace qm::SenderAddress {

QByteArray fromEndpoint(const QHostAddress& address, quint16 port)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4 && address.protocol() == QAbstractSocket::IPv4Protocol) {
        sockaddr_in in;
        // Unset padding would make equal senders differ when their bytes are compared.
        std::memset(&in, 0, sizeof in);
        in.sin_family = AF_INET;
        in.sin_port = htons(port);
        in.sin_addr.s_addr = htonl(v4);
        return QByteArray(reinterpret_cast<const char*>(&in), sizeof in);
    }
    sockaddr_in6 in6;
    std::memset(&in6, 0, sizeof in6);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(port);
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(&in6.sin6_addr, bytes.c, sizeof bytes.c);
    // A scope that is an interface name, not a number, becomes 0.
    in6.sin6_scope_id = static_cast<uint32_t>(address.scopeId().toUInt());
    return QByteArray(reinterpret_cast<const char*>(&in6), sizeof in6);
}

std::optional<Endpoint> toEndpoint(const QByteArray& data)
{
    // Data too short to hold a family reads as zero there, so empty bytes end at nullopt.
    const auto family = valueFromData<sockaddr>(data).sa_family;
    if (family == AF_INET && static_cast<size_t>(data.size()) >= sizeof(sockaddr_in)) {
        const auto in = valueFromData<sockaddr_in>(data);
        return Endpoint { QHostAddress(ntohl(in.sin_addr.s_addr)), ntohs(in.sin_port) };
    }
    if (family == AF_INET6 && static_cast<size_t>(data.size()) >= sizeof(sockaddr_in6)) {
        const auto in6 = valueFromData<sockaddr_in6>(data);
        return Endpoint { QHostAddress(reinterpret_cast<const sockaddr*>(&in6)), ntohs(in6.sin6_port) };
    }
    return std::nullopt;
}

QString hostText(const QByteArray& data)
{
    if (valueFromData<sockaddr>(data).sa_family == AF_INET6) {
        if (const auto endpoint = toEndpoint(data))
            return endpoint->address.toString();
    }
    const auto in = valueFromData<sockaddr_in>(data);
    return QHostAddress(ntohl(in.sin_addr.s_addr)).toString();
}

QString endpointText(const QByteArray& data)
{
    const std::optional<Endpoint> endpoint = toEndpoint(data);
    if (!endpoint)
        return QLatin1Char('<') + QString::fromLatin1(data.toHex()) + QLatin1Char('>');
    const QString host = endpoint->address.toString();
    // Brackets keep the colons of the address apart from the one before the port.
    const bool v6 = endpoint->address.protocol() == QAbstractSocket::IPv6Protocol;
    return (v6 ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':')
        + QString::number(endpoint->port);
}

} // namespace qm::SenderAddress
