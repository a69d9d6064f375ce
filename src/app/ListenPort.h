#pragma once
// The CAT server's "Listen Port" setting as the shell reads it: a change is read strictly, and the
// server counts as listening only on the port asked for.

#include <QString>
#include <QVariant>

#include <optional>

namespace qm::ListenPort {

// The lowest port the CAT server is started on; below it there is no server.
inline constexpr qint64 lowest = 1025;

// The port a change of the setting asks for; none when its text stayed the same. The whole text must be
// a decimal number with an optional sign: anything else (no text, a blank after the digits, a number too
// large to hold) asks for 0.
std::optional<qint64> changedTo(const QVariant& oldValue, const QVariant& newValue);

// Whether a server listening on 'address' ("address:port") took 'port'.
bool isBoundTo(const std::optional<QString>& address, qint64 port);

} // namespace qm::ListenPort
