#include "QsoRepeats.h"

#include "WsjtxMessage.h"
#include "WsjtxRecords.h"
#include "base/SharedLog.h"

namespace qm {

namespace {

QString dateAndTime(quint64 julianDay, quint32 msSinceMidnight)
{
    return dateFromJd(static_cast<double>(julianDay)) + QLatin1Char(' ') + hourMinuteText(msSinceMidnight);
}

} // namespace

size_t qHash(const QsoRepeats::Key& key, size_t seed)
{
    return qHashMulti(seed, key.call, key.band, key.mode, key.dayOn, key.msOn, key.dayOff, key.msOff);
}

bool QsoRepeats::isRepeat(const QsoLoggedMessage& qso)
{
    const QString band = getBand(qso.dialFrequency);
    const Key key { qso.dxCall, band, qso.mode, qso.julianDayOn, qso.msOnSinceMidnight, qso.julianDay,
        qso.msSinceMidnight };
    if (m_handedOn.contains(key)) {
        QM_INFO(QStringLiteral("The QSO with %1 on %2 in %3 from %4 to %5 was handed to the logging program "
                               "already: this repeat of it is not")
                    .arg(qso.dxCall, band, qso.mode, dateAndTime(qso.julianDayOn, qso.msOnSinceMidnight),
                        dateAndTime(qso.julianDay, qso.msSinceMidnight)));
        return true;
    }
    m_handedOn.insert(key);
    m_order.push_back(key);
    if (static_cast<qsizetype>(m_order.size()) > kMostRemembered) {
        m_handedOn.remove(m_order.front());
        m_order.pop_front();
    }
    return false;
}

} // namespace qm
