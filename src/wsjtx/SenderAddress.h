#pragma once
// A datagram sender's address and port kept as the bytes of a socket address (sockaddr_in, or sockaddr_in6
// for an IPv6 sender). Records compare them byte for byte, and a Reply goes back to exactly that address and
// port: WSJT-X listens on the port it sends from.

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>

namespace qm {

// The first sizeof(T) bytes of 'data' as a T; missing bytes are zero, nothing past the value is written.
template <typename T> T valueFromData(const QByteArray& data)
{
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memset(&value, 0, sizeof value);
    std::memcpy(&value, data.constData(), std::min<size_t>(sizeof value, static_cast<size_t>(data.size())));
    return value;
}

namespace SenderAddress {

QByteArray fromEndpoint(const QHostAddress& address, quint16 port);

struct Endpoint {
    QHostAddress address;
    quint16 port = 0;
};
// The address and port in socket-address bytes; nothing when they name no IPv4 or IPv6 address.
std::optional<Endpoint> toEndpoint(const QByteArray& data);

// The sender's part of an instance key: the dotted IPv4 text. Bytes of an IPv6 sender give its IPv6 text,
// so that such senders stay apart; anything else gives the dotted text of whatever IPv4 bytes are there.
QString hostText(const QByteArray& data);
// The address and port as people write them ("127.0.0.1:2237", "[::1]:2237"), for log lines; bytes that
// are no socket address as hexadecimal digits in angle brackets.
QString endpointText(const QByteArray& data);

} // namespace SenderAddress

} // namespace qm
