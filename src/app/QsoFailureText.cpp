/*
 * Builds each text from a QSO record in which fields may be missing: one helper reads and trims a
 * field, the date, time and band are joined into a phrase, and the public functions wrap it in
 * their own wording. What the record lacks drops out together with its linking word, so no text is
 * left with a stray "at" or "on".
 */
#include "QsoFailureText.h"

#include <QRegularExpression>

namespace qm {

namespace {

// A missing key gives an invalid QVariant, which turns into an empty string, so absent, empty and
// blank fields look alike to the callers.
QString textOf(const QVariantMap& qso, const char* key)
{
    return qso.value(QString::fromLatin1(key)).toString().trimmed();
}

// "2015-01-01 12:34 UTC" from "qso_date" (yyyyMMdd) and "time_on" (HHMM or HHMMSS); a value of another
// shape is shown as it stands.
QString timeOf(const QVariantMap& qso)
{
    static const QRegularExpression date(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    // Seconds are matched but not shown: "123456" reads "12:34". Five digits don't match and
    // appear unchanged.
    static const QRegularExpression time(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2})?$"));
    QStringList parts;
    const QString day = textOf(qso, "qso_date");
    if (const QRegularExpressionMatch m = date.match(day); m.hasMatch())
        parts.append(m.captured(1) + u'-' + m.captured(2) + u'-' + m.captured(3));
    else if (!day.isEmpty())
        parts.append(day);
    const QString clock = textOf(qso, "time_on");
    if (const QRegularExpressionMatch m = time.match(clock); m.hasMatch())
        parts.append(m.captured(1) + u':' + m.captured(2));
    else if (!clock.isEmpty())
        parts.append(clock);
    // Without this, a record with neither date nor time would read as a bare " UTC".
    if (parts.isEmpty())
        return QString();
    return parts.join(u' ') + QStringLiteral(" UTC");
}

// "20m at 2015-01-01 12:34 UTC", as far as the record names them.
QString bandAndTime(const QVariantMap& qso)
{
    QStringList parts;
    if (const QString band = textOf(qso, "band"); !band.isEmpty())
        parts.append(band);
    if (const QString time = timeOf(qso); !time.isEmpty())
        parts.append(QStringLiteral("at ") + time);
    return parts.join(u' ');
}

QString callOf(const QVariantMap& qso)
{
    const QString call = textOf(qso, "call");
    return call.isEmpty() ? QStringLiteral("an unknown station") : call;
}

} // namespace

QString QsoFailureText::summary(const QVariantMap& qso)
{
    const QString where = bandAndTime(qso);
    if (where.isEmpty())
        return callOf(qso);
    // A band reads "on 20m"; a time alone "at ...".
    return callOf(qso) + (textOf(qso, "band").isEmpty() ? QStringLiteral(" ") : QStringLiteral(" on ")) + where;
}

NotificationText QsoFailureText::notification(const QVariantMap& qso, const QString& reason)
{
    const QString where = bandAndTime(qso);
    return { QStringLiteral("QSO with ") + callOf(qso) + QStringLiteral(" not logged"),
        where.isEmpty() ? reason : where + QStringLiteral(": ") + reason };
}

QString QsoFailureText::statusLine(const QVariantMap& qso, const QString& reason, int failures)
{
    // Both texts go into one arg call, which replaces its markers in a single pass, so a "%1"
    // inside the reason stays as it is.
    if (failures > 1)
        return QStringLiteral("%1 QSOs not logged, the last with %2: %3").arg(failures).arg(summary(qso), reason);
    return QStringLiteral("QSO with %1 not logged: %2").arg(summary(qso), reason);
}

} // namespace qm
