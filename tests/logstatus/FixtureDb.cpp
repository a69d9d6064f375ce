/*
 * Builds throwaway SQLite logs for the tests and turns answers into sorted lists of keys that are
 * easy to compare. A fixture owns a temporary folder, and every exec() opens the file anew, so the
 * code under test can open the same path without sharing a connection. The expected keys and the
 * keys of an answer are both sorted, so the two lists can be compared directly.
 */
#include "FixtureDb.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QHash>
#include <QVariantMap>

namespace qm::test {

const char* const rumlogSchema
    = "CREATE TABLE logbook (id INTEGER PRIMARY KEY, dxccadif INTEGER, callsign TEXT, cq TEXT, itu TEXT, state TEXT,"
      " iota TEXT, locator TEXT, band TEXT, mode TEXT, qsl TEXT, eqsl TEXT, lotwqsl TEXT);";

// As Core Data lays out Aether's store, with the foreign-key indexes it makes.
const char* const aetherSchema
    = "CREATE TABLE ZCALLBOOKENTRY (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZDXCC INTEGER,"
      " ZCQZONE VARCHAR, ZITUZONE VARCHAR, ZSTATE VARCHAR, ZISLAND VARCHAR, ZGRIDSQUARE VARCHAR);"
      "CREATE TABLE ZQSO (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZCALLBOOKINFO INTEGER,"
      " ZCALLSIGN VARCHAR, ZBAND VARCHAR, ZMODE VARCHAR);"
      "CREATE TABLE ZQSLSTATUS (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZQSO INTEGER,"
      " ZRECEIVED INTEGER, ZQSLMETHOD VARCHAR);"
      "CREATE INDEX ZQSO_ZCALLBOOKINFO_INDEX ON ZQSO (ZCALLBOOKINFO);"
      "CREATE INDEX ZQSLSTATUS_ZQSO_INDEX ON ZQSLSTATUS (ZQSO);";

// Without a table name, so that a test can choose the name itself.
const char* const mldxColumns
    = "(pk INTEGER PRIMARY KEY, dxcc_id INTEGER, call TEXT, cq_zone TEXT, itu TEXT, state TEXT, iota TEXT,"
      " grid TEXT, band_tx TEXT, mode TEXT, qsl_received TEXT)";

// m_path is built from m_dir, so m_dir must stay declared before it in the class.
FixtureDb::FixtureDb(const QString& sql, const QString& fileName)
    : m_path(m_dir.path() + QLatin1Char('/') + fileName)
{
    exec(sql.isEmpty() ? QStringLiteral("SELECT 1") : sql);
}

void FixtureDb::exec(const QString& sql) const
{
    // A failing statement throws out of here, so a broken fixture does not pass for an empty log.
    SQLite::Database db(m_path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(sql.toStdString());
}

QStringList FixtureDb::files() const
{
    return QDir(m_dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

QString sqlText(const QString& text)
{
    // Doubles inner quotes: it's becomes 'it''s'. The copy is needed because replace() changes the
    // string it is called on.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

QStringList statusKeys(const QString& attribute, const QString& codes)
{
    static const QHash<QString, QString> suffixes = { { "W", "Worked" }, { "C", "Confirmed" }, { "WB", "WorkedOnBand" },
        { "CB", "ConfirmedOnBand" }, { "WM", "WorkedOnMode" }, { "CM", "ConfirmedOnMode" },
        { "WBM", "WorkedOnBandAndMode" }, { "CBM", "ConfirmedOnBandAndMode" } };
    const QStringList list = codes == QLatin1String("all") ? QStringList(suffixes.keys())
                                                           : codes.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList keys;
    // For "CQ" and "W CB" this gives CQWorked and CQConfirmedOnBand. An unknown code such as X
    // yields CQ?X, so a typing error fails the comparison instead of vanishing.
    for (const QString& code : list)
        keys << attribute + suffixes.value(code, QStringLiteral("?") + code);
    keys.sort();
    return keys;
}

QStringList answerKeys(const QVariantMap& answer)
{
    QStringList keys;
    for (auto it = answer.constBegin(); it != answer.constEnd(); ++it)
        keys << (it.value() == QVariant(true) ? it.key() : it.key() + QStringLiteral("=false"));
    keys.sort();
    return keys;
}

QStringList answerKeys(const std::optional<QVariantMap>& answer)
{
    // Keeps a log that could not be read apart from one that was read and gave no keys.
    return answer ? answerKeys(*answer) : QStringList { QStringLiteral("(no answer)") };
}

} // namespace qm::test
