#pragma once
// What the operator is told of a QSO that did not reach the logging program: a notification at once, and
// the status line until the next QSO gets there. Both name the QSO by its call, band and time (UTC) as the
// QSO record (ADIF field names) holds them, and say why.

#include "NotificationRule.h"

#include <QString>
#include <QVariantMap>

namespace qm {

class QsoFailureText {
public:
    // "K1ABC on 20m at 2015-01-01 12:34 UTC", as far as the record names call, band, date and time.
    static QString summary(const QVariantMap& qso);
    // Title "QSO with K1ABC not logged", text "20m at 2015-01-01 12:34 UTC: " and the reason.
    static NotificationText notification(const QVariantMap& qso, const QString& reason);
    // The status line after 'failures' QSOs in a row did not get there, 'qso' the last of them.
    static QString statusLine(const QVariantMap& qso, const QString& reason, int failures);
};

} // namespace qm
