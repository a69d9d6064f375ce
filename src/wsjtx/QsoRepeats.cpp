/*
 * Remembers QSOs by key in a set for quick look-up and in a queue for age, both guarded by one
 * mutex and changed together. Messages and ADIF records are reduced to the same kind of key, so a
 * copy from either road matches the other.
 */
#include "QsoRepeats.h"

#include "AdifLogReader.h"
#include "WsjtxMessage.h"
#include "WsjtxRecords.h"
#include "base/SharedLog.h"

#include <algorithm>

namespace qm {

namespace {

QString dateAndTime(qint64 julianDay, qint64 msSinceMidnight)
{
    return dateFromJd(static_cast<double>(julianDay)) + QLatin1Char(' ')
        + hourMinuteText(static_cast<quint32>(msSinceMidnight));
}

} // namespace

// Hashes the same seven fields that operator== compares, so equal keys get equal hashes, as QSet
// requires.
size_t qHash(const QsoRepeats::Key& key, size_t seed)
{
    return qHashMulti(seed, key.call, key.band, key.mode, key.dayOn, key.msOn, key.dayOff, key.msOff);
}

QsoRepeats::Key QsoRepeats::of(const QsoLoggedMessage& qso)
{
    return { qso.dxCall, getBand(qso.dialFrequency), qso.mode, static_cast<qint64>(qso.julianDayOn),
        qso.msOnSinceMidnight, static_cast<qint64>(qso.julianDay), qso.msSinceMidnight };
}

std::optional<QsoRepeats::Key> QsoRepeats::of(const QVariantMap& adifRecord)
{
    const std::optional<QDateTime> start = AdifLogReader::startOf(adifRecord);
    if (!start)
        return std::nullopt;
    // A record without an end time counts as ending when it started.
    const QDateTime end = AdifLogReader::endOf(adifRecord).value_or(*start);
    const auto text = [&adifRecord](const char* key) { return adifRecord.value(QString::fromLatin1(key)).toString(); };
    // WSJT-X names the band in small letters here and in capitals in its messages.
    return Key { text("call"), text("band").toUpper(), text("mode"), start->date().toJulianDay(),
        start->time().msecsSinceStartOfDay(), end.date().toJulianDay(), end.time().msecsSinceStartOfDay() };
}

bool QsoRepeats::isRepeat(const Key& qso)
{
    {
        // Look-up and insertion share one lock, so of two threads bringing the same QSO only one
        // gets false. The block ends before the logging, which then runs without the lock.
        std::lock_guard lock(m_mutex);
        if (!m_handedOn.contains(qso)) {
            m_handedOn.insert(qso);
            m_order.push_back(qso);
            // The 10001st QSO pushes out the first, which would then pass as new.
            if (static_cast<qsizetype>(m_order.size()) > kMostRemembered) {
                m_handedOn.remove(m_order.front());
                m_order.pop_front();
            }
            return false;
        }
    }
    QM_INFO(
        QStringLiteral("The QSO with %1 on %2 in %3 from %4 to %5 was handed to the logging program "
                       "already: this repeat of it is not")
            .arg(qso.call, qso.band, qso.mode, dateAndTime(qso.dayOn, qso.msOn), dateAndTime(qso.dayOff, qso.msOff)));
    return true;
}

void QsoRepeats::writeFailed(const Key& qso)
{
    std::lock_guard lock(m_mutex);
    if (!m_handedOn.remove(qso))
        return;
    // The newest are the likeliest to fail: the search starts at the back.
    const auto it = std::find(m_order.rbegin(), m_order.rend(), qso);
    // erase() wants a forward iterator, and base() points one element further on. With A, B, C
    // queued and B found, it.base() is C and next(it).base() is B.
    if (it != m_order.rend())
        m_order.erase(std::next(it).base());
}

void QsoRepeats::clear()
{
    std::lock_guard lock(m_mutex);
    m_handedOn.clear();
    m_order.clear();
}

} // namespace qm
