#include "RegisteredDefaults.h"

#include <QStringList>

namespace qm {

QString defaultWsjtxDirectory()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("~/Library/Application Support/WSJT-X");
#else
    return QStringLiteral("~/.local/share/WSJT-X");
#endif
}

const QVariantMap& registeredDefaults()
{
    static const QVariantMap defaults = [] {
        QVariantMap d;
        d.insert(QStringLiteral("WSJTX directory"), defaultWsjtxDirectory());
        // Without FT8 and FT4, the modes most QSOs are made in now, none of those QSOs would count by mode.
        d.insert(QStringLiteral("Data modes"),
                 QVariantList{QStringLiteral("JT65"), QStringLiteral("JT9"), QStringLiteral("FT8"), QStringLiteral("FT4")});
        d.insert(QStringLiteral("Log level"), QStringLiteral("Info"));
        d.insert(QStringLiteral("Skip version"), QString(""));
        d.insert(QStringLiteral("Logger"), QStringLiteral("None"));
        d.insert(QStringLiteral("Check Paper"), true);
        d.insert(QStringLiteral("Check LoTW"), true);
        d.insert(QStringLiteral("Check eQSL"), true);
        for (const char* column : {"Time", "Call", "Name", "dB", "Band", "Mode", "Entity", "CQ", "ITU", "State",
                                   "IOTA", "Grid", "LoTW", "eQSL", "Distance", "Bearing"})
            d.insert(QStringLiteral("Show ") + QLatin1String(column), true);
        d.insert(QStringLiteral("Distance unit"), QStringLiteral("km"));
        // WSJT-X's own default UDP server port: a first start listens where WSJT-X sends.
        d.insert(QStringLiteral("WSJTX port"), qlonglong(2237));
        return d;
    }();
    return defaults;
}

} // namespace qm
