#pragma once
// Status of a CQ record in MacLoggerDX's log: per attribute one query for the distinct combinations of
// band, mode and cleaned received-QSL text of the matching QSOs, matched against the record here.

#include <QString>
#include <QVariantMap>

namespace qm {

class Settings;

class MLDXStatusQuery {
public:
    MLDXStatusQuery(QString dbFile, const Settings& settings)
        : m_dbFile(std::move(dbFile))
        , m_settings(settings)
    {
    }

    // Only true status keys; empty when the log can't be opened or has no QSO table.
    QVariantMap answer(const QVariantMap& record) const;

    // Whether a received-QSL text (upper-cased, digits and ':' removed) confirms a QSO under the switches.
    static bool confirms(const QString& qslText, bool checkLoTW, bool checkEQSL, bool checkPaper);

private:
    QString m_dbFile;
    const Settings& m_settings;
};

} // namespace qm
