/*
 * Turns an edit of the port setting into the port it asks for, and compares a server's reported
 * address with that port.
 */
#include "ListenPort.h"

#include <QRegularExpression>

namespace qm::ListenPort {

namespace {

std::optional<QString> textValue(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

qint64 strictPort(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!number.match(text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 port = text.toLongLong(&ok);
    return ok ? port : 0;
}

} // namespace

std::optional<qint64> changedTo(const QVariant& oldValue, const QVariant& newValue)
{
    const std::optional<QString> newText = textValue(newValue);
    // Two values that aren't strings both count as no text, and so as unchanged.
    if (textValue(oldValue) == newText)
        return std::nullopt;
    return newText ? strictPort(*newText) : 0;
}

bool isBoundTo(const std::optional<QString>& address, qint64 port)
{
    if (!address)
        return false;
    bool ok = false;
    // Only the text after the last colon is read, so "::1:7300" gives 7300 despite the colons
    // before it.
    const qint64 bound = address->split(QLatin1Char(':')).constLast().toLongLong(&ok);
    return ok && bound == port;
}

} // namespace qm::ListenPort
