/*
 * Works out the expected answers in the plainest way, as a yardstick for the faster queries.
 * RUMlog and Aether get one COUNT per status key, while MacLoggerDX gets one SELECT per attribute
 * whose rows are judged in C++. Each of the three functions opens the log read-only, looks for its
 * table and then takes the attributes the record holds one by one. Keys are only ever inserted as
 * true, so a missing key stands for "no", for a question not asked and for a statement that
 * failed.
 */
#include "LiteralReference.h"

#include "platform/Settings.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <optional>

namespace qm::test {

namespace {

// Each name must also have an entry in the conditions table of all three functions, since a
// missing one would yield an empty condition. The order does not matter, as the answer is a sorted
// map.
const char* const attributes[] = { "Entity", "Call", "CQ", "ITU", "State", "IOTA", "Grid" };

QString recordKey(const QString& attribute)
{
    return attribute == QLatin1String("Entity") ? QStringLiteral("DXCC") : attribute;
}

// Entity and Call are skipped when the record already carries EntityWorked or CallWorked, even
// with the value false. The other attributes have no such key to check.
bool blockRuns(const QVariantMap& record, const QString& attribute)
{
    if (!record.contains(recordKey(attribute)))
        return false;
    if (attribute == QLatin1String("Entity") || attribute == QLatin1String("Call"))
        return !record.contains(attribute + QLatin1String("Worked"));
    return true;
}

// Integers are bound as numbers and everything else as text, so DXCC is compared as a number and a
// zone such as "05" keeps its zero.
void bind(SQLite::Statement& s, int index, const QVariant& v)
{
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        s.bind(index, static_cast<int64_t>(v.toLongLong()));
    else
        s.bind(index, v.toString().toStdString());
}

// SELECT COUNT(*) with positional parameters; absent when the statement fails.
std::optional<qint64> count(
    SQLite::Database& db, const QString& table, const QString& where, const QVariantList& params)
{
    try {
        SQLite::Statement s(
            db, (QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where).toStdString());
        // SQL parameters count from 1, the list from 0.
        for (int i = 0; i < params.size(); ++i)
            bind(s, i + 1, params.at(i));
        if (s.executeStep())
            return s.getColumn(0).getInt64();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool tableFound(SQLite::Database& db, const char* sql, QString* name = nullptr)
{
    try {
        SQLite::Statement s(db, sql);
        // The isText() test also turns down a NULL in the first column.
        if (s.executeStep() && s.getColumn(0).isText()) {
            if (name)
                *name = QString::fromStdString(s.getColumn(0).getString());
            return true;
        }
    } catch (const std::exception&) {
    }
    return false;
}

// "('JT65','JT9')", or the record's mode when the texts join to nothing; absent when there is none.
std::optional<QString> literalModeClause(const Settings& settings, const QVariantMap& record)
{
    // The separator brings the inner quotes along: JT65 and JT9 join to JT65','JT9, and the outer
    // quotes and parentheses are added below.
    const QString joined
        = settings.stringArray(QStringLiteral("Data modes")).value_or(QStringList()).join(QStringLiteral("','"));
    if (!joined.isEmpty())
        return QStringLiteral("('") + joined + QStringLiteral("')");
    // Without data modes and without a text in Mode there is nothing to compare with, and callers
    // leave out the mode questions. An empty Mode still gives (''), which matches empty modes but
    // not NULL.
    if (record.value(QStringLiteral("Mode")).typeId() != QMetaType::QString)
        return std::nullopt;
    return QStringLiteral("('") + record.value(QStringLiteral("Mode")).toString() + QStringLiteral("')");
}

QVariant attributeValue(const QVariantMap& record, const QString& attribute)
{
    const QVariant v = record.value(recordKey(attribute));
    // Turns the grid into a prefix pattern: FN42 becomes FN42% and finds FN42ab. LIKE ignores the
    // case of ASCII letters, so it finds fn42AB as well.
    if (attribute == QLatin1String("Grid"))
        return v.toString() + QLatin1Char('%');
    return v;
}

} // namespace

QVariantMap literalRUMlogStatus(const QString& dbFile, const Settings& settings, const QVariantMap& record)
{
    QVariantMap answer;
    // Opened outside any try block, so a file that cannot be opened throws to the caller, unlike a
    // missing table, which gives an empty answer.
    SQLite::Database db(dbFile.toStdString(), SQLite::OPEN_READONLY);
    if (!tableFound(
            db, "SELECT name FROM sqlite_master WHERE type='table' AND name = 'logbook' order by name desc limit 1"))
        return answer;
    // A switch that is off leaves the list empty. SQLite accepts IN () and takes it as false, so
    // that column confirms nothing while the other two still can.
    const auto list = [&](const char* key) {
        return settings.boolean(QLatin1String(key)) ? QStringLiteral("'R','X', 'G'") : QString();
    };
    const QString paper = list("Check Paper"), lotw = list("Check LoTW"), eqsl = list("Check eQSL");
    const QString confirmationClause = "(qsl IN (" + paper + ") COLLATE NOCASE or eqsl IN (" + eqsl
        + ") COLLATE NOCASE or lotwqsl IN (" + lotw + ") COLLATE NOCASE)";
    const auto modeClause = literalModeClause(settings, record);
    // Band questions need a text. A record without a band still gets its whole-log questions and,
    // if there are modes, its mode questions.
    const bool hasBand = record.value(QStringLiteral("Band")).typeId() == QMetaType::QString;
    const QVariant band = record.value(QStringLiteral("Band"));

    const QHash<QString, QString> conditions
        = { { "Entity", "dxccadif = ?" }, { "Call", "callsign = ? COLLATE NOCASE" }, { "CQ", "cq = ? COLLATE NOCASE" },
              { "ITU", "itu = ? COLLATE NOCASE" }, { "State", "state = ? COLLATE NOCASE" },
              { "IOTA", "iota = ? COLLATE NOCASE" }, { "Grid", "locator LIKE ?" } };
    for (const char* a : attributes) {
        const QString attribute = QLatin1String(a);
        if (!blockRuns(record, attribute))
            continue;
        const QString c = conditions.value(attribute);
        const QVariant v = attributeValue(record, attribute);
        struct Row {
            const char* suffix;
            QString where;
            QVariantList params;
            bool asked;
        };
        // The attribute's placeholder comes before the band's, the order in which count() binds {
        // v, band }. The mode and confirmation texts hold no placeholders and may stand anywhere.
        const QString bandMode = modeClause
            ? c + " AND band = ? COLLATE NOCASE AND mode IN " + *modeClause + " COLLATE NOCASE"
            : QString();
        const QString onBand = c + " AND band = ? COLLATE NOCASE";
        const QString onMode = modeClause ? c + " AND mode IN " + *modeClause + " COLLATE NOCASE" : QString();
        // A record with a zone and a band but no modes asks four of the eight: Worked, Confirmed,
        // WorkedOnBand and ConfirmedOnBand. Rows not asked may hold an incomplete condition, so
        // the asked test has to come before count().
        const Row rows[] = {
            { "Worked", c, { v }, true },
            { "Confirmed", c + " AND " + confirmationClause, { v }, true },
            { "WorkedOnBandAndMode", bandMode, { v, band }, hasBand && modeClause },
            { "ConfirmedOnBandAndMode", bandMode + " AND " + confirmationClause, { v, band }, hasBand && modeClause },
            { "WorkedOnBand", onBand, { v, band }, hasBand },
            { "ConfirmedOnBand", onBand + " AND " + confirmationClause, { v, band }, hasBand },
            { "WorkedOnMode", onMode, { v }, bool(modeClause) },
            { "ConfirmedOnMode", onMode + " AND " + confirmationClause, { v }, bool(modeClause) },
        };
        for (const Row& row : rows) {
            if (!row.asked)
                continue;
            // A failed statement and a count of zero both leave the key out.
            const auto n = count(db, QStringLiteral("logbook"), row.where, row.params);
            if (n && *n > 0)
                answer.insert(attribute + QLatin1String(row.suffix), true);
        }
    }
    return answer;
}

QVariantMap literalAetherStatus(const QString& dbFile, const Settings& settings, const QVariantMap& record)
{
    QVariantMap answer;
    SQLite::Database db(dbFile.toStdString(), SQLite::OPEN_READONLY);
    if (!tableFound(
            db, "SELECT name FROM sqlite_master WHERE type='table' AND name = 'ZQSO' order by name desc limit 1"))
        return answer;
    // Paper stands for two methods. With all switches off the list is empty, and IN () makes every
    // Confirmed question come out as no.
    QStringList methods;
    if (settings.boolean(QStringLiteral("Check Paper")))
        methods << "'Direct'"
                << "'Bureau'";
    if (settings.boolean(QStringLiteral("Check LoTW")))
        methods << "'LoTW'";
    if (settings.boolean(QStringLiteral("Check eQSL")))
        methods << "'eQSL.cc'";
    // Both tests apply to the same status row, so a LoTW status not yet received and a received
    // one of an unchecked method do not add up to a confirmation. The text starts with AND because
    // it is appended to a condition.
    const QString confirmationClause = " AND (ZRECEIVED = 1 AND ZQSLMETHOD IN (" + methods.join(',') + "))";
    const auto modeClause = literalModeClause(settings, record);
    const QString bandTest = " AND ZBAND = ? COLLATE NOCASE";
    const QString modeTest = modeClause ? " AND ZMODE IN " + *modeClause + " COLLATE NOCASE" : QString();
    const bool hasBand = record.value(QStringLiteral("Band")).typeId() == QMetaType::QString;
    const QVariant band = record.value(QStringLiteral("Band"));

    const QString entry = "ZCALLBOOKENTRY";
    // The inner join drops entries without a QSO, and QSOs whose reference is NULL or finds no
    // entry.
    const QString entryQso = "ZCALLBOOKENTRY INNER JOIN ZQSO ON ZCALLBOOKENTRY.Z_PK = ZQSO.ZCALLBOOKINFO";
    // A QSO with two matching statuses is counted twice here, which does no harm because the
    // callers test for more than zero.
    const QString entryQsoQsl = "ZCALLBOOKENTRY INNER JOIN ZQSO ON ZCALLBOOKENTRY.Z_PK = ZQSO.ZCALLBOOKINFO INNER JOIN "
                                "ZQSLSTATUS ON ZQSO.Z_PK = ZQSLSTATUS.ZQSO";
    const QString qso = "ZQSO";
    const QString qsoQsl = "ZQSO INNER JOIN ZQSLSTATUS ON ZQSLSTATUS.ZQSO = ZQSO.Z_PK";

    const QHash<QString, QString> conditions
        = { { "Entity", "ZDXCC = ?" }, { "Call", "ZCALLSIGN = ?" }, { "CQ", "ZCQZONE = ?" }, { "ITU", "ZITUZONE = ?" },
              { "State", "ZSTATE = ?" }, { "IOTA", "ZISLAND = ?" }, { "Grid", "ZGRIDSQUARE LIKE ?" } };
    for (const char* a : attributes) {
        const QString attribute = QLatin1String(a);
        if (!blockRuns(record, attribute))
            continue;
        // The callsign is stored with the QSO and the other attributes with the callbook entry, so
        // Call needs no join to the entries.
        const bool call = attribute == QLatin1String("Call");
        const QString c = conditions.value(attribute);
        const QVariant v = attributeValue(record, attribute);
        const QString plain = call ? qso : entryQso;
        const QString qsl = call ? qsoQsl : entryQsoQsl;
        struct Row {
            const char* suffix;
            QString table;
            QString where;
            QVariantList params;
            bool asked;
        };
        // Worked reads the entry table alone, so an entry without any QSO counts as worked, though
        // never on a band or mode. For Call, this question alone ignores case: k1abc finds K1ABC
        // for CallWorked but not for CallWorkedOnBand.
        const Row rows[] = {
            { "Worked", call ? qso : entry, call ? "ZCALLSIGN = ? COLLATE NOCASE" : c, { v }, true },
            { "Confirmed", qsl, c + confirmationClause, { v }, true },
            { "WorkedOnBandAndMode", plain, c + bandTest + modeTest, { v, band }, hasBand && modeClause },
            { "ConfirmedOnBandAndMode", qsl, c + confirmationClause + bandTest + modeTest, { v, band },
                hasBand && modeClause },
            { "WorkedOnBand", plain, c + bandTest, { v, band }, hasBand },
            { "ConfirmedOnBand", qsl, c + confirmationClause + bandTest, { v, band }, hasBand },
            { "WorkedOnMode", plain, c + modeTest, { v }, bool(modeClause) },
            { "ConfirmedOnMode", qsl, c + confirmationClause + modeTest, { v }, bool(modeClause) },
        };
        for (const Row& row : rows) {
            if (!row.asked)
                continue;
            const auto n = count(db, row.table, row.where, row.params);
            if (n && *n > 0)
                answer.insert(attribute + QLatin1String(row.suffix), true);
        }
    }
    return answer;
}

QVariantMap literalMLDXStatus(const QString& dbFile, const Settings& settings, const QVariantMap& record)
{
    QVariantMap answer;
    SQLite::Database db(dbFile.toStdString(), SQLite::OPEN_READONLY);
    QString table;
    // If several tables match, the last name in text order wins, so qso_table_v3 is taken before
    // qso_table_v2. The name is kept for the FROM clause.
    if (!tableFound(db,
            "SELECT name FROM sqlite_master WHERE type='table' AND name like 'qso_table%' order by name desc limit 1",
            &table))
        return answer;
    QStringList group = settings.stringArray(QStringLiteral("Data modes")).value_or(QStringList());
    // The record's mode steps in only when the list has no entries. A list of one empty text stays
    // as it is, unlike in literalModeClause(), where it joins to nothing.
    if (group.isEmpty() && record.value(QStringLiteral("Mode")).typeId() == QMetaType::QString)
        group = { record.value(QStringLiteral("Mode")).toString() };
    const bool lotw = settings.boolean(QStringLiteral("Check LoTW"));
    const bool eqsl = settings.boolean(QStringLiteral("Check eQSL"));
    const bool paper = settings.boolean(QStringLiteral("Check Paper"));
    // Upper case, to compare with upper(band_tx). Without a band this is empty and equals the band
    // of rows where band_tx is empty or NULL.
    const QString band = record.value(QStringLiteral("Band")).typeId() == QMetaType::QString
        ? record.value(QStringLiteral("Band")).toString().toUpper()
        : QString();

    // Strips colons, digits and blanks, so "lotw:2021" arrives as LOTW. The first two columns are
    // fetched below by their expression text, so a change of spelling here must be made there too.
    const QString head = "select distinct upper(band_tx), upper(mode), "
                         "upper(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace("
                         "replace(replace(qsl_received, ':', ''), '1', '') , '2', '') , '3', '') , '4', '') , '5', '') "
                         ", '6', '') , '7', '') , '8', '') , '9', '') , '0', ''), ' ', '')) from "
        + table;
    const QHash<QString, QString> conditions = { { "Entity", " where dxcc_id = ?" },
        { "Call", " where call = ? COLLATE NOCASE" }, { "CQ", " where cq_zone = ? COLLATE NOCASE" },
        { "ITU", " where itu = ? COLLATE NOCASE" }, { "State", " where state = ? COLLATE NOCASE" },
        { "IOTA", " where iota = ? COLLATE NOCASE" }, { "Grid", " where grid LIKE ?" } };
    for (const char* a : attributes) {
        const QString A = QLatin1String(a);
        if (!blockRuns(record, A))
            continue;
        // One try block per attribute: a failure ends that attribute, keeps the keys already set
        // and lets the next one run.
        try {
            SQLite::Statement s(db, (head + conditions.value(A)).toStdString());
            bind(s, 1, attributeValue(record, A));
            while (s.executeStep()) {
                const QString rowBand = QString::fromStdString(s.getColumn("upper(band_tx)").getString());
                const QString rowMode = QString::fromStdString(s.getColumn("upper(mode)").getString());
                // A NULL stays NULL through replace() and upper(), and is read as an empty text
                // without parts.
                const QString qslText
                    = s.getColumn(2).isText() ? QString::fromStdString(s.getColumn(2).getString()) : QString();
                bool confirmed = false;
                // The order of the tests matters. A LOTW part with its switch off ends in the
                // first branch and never reaches the paper test. With paper alone checked,
                // "EQSL.CC,B" is confirmed by B.
                for (const QString& part : QString(qslText).remove(' ').split(',', Qt::SkipEmptyParts)) {
                    if (part.contains("LOTW")) {
                        if (lotw)
                            confirmed = true;
                    } else if (part.contains("EQSL.CC")) {
                        if (eqsl)
                            confirmed = true;
                    } else if (!part.startsWith('N') && !part.startsWith('n')) {
                        if (paper)
                            confirmed = true;
                    }
                }
                // Keys add up over the rows: one confirmed row is enough, and a later unconfirmed
                // row takes nothing back.
                const auto set = [&](const char* worked, const char* conf) {
                    answer.insert(A + QLatin1String(worked), true);
                    if (confirmed)
                        answer.insert(A + QLatin1String(conf), true);
                };
                set("Worked", "Confirmed");
                if (rowBand == band) {
                    set("WorkedOnBand", "ConfirmedOnBand");
                    // Band and mode must meet in one row. With 20M and JT65 wanted, a 20M SSB row
                    // and a 40M JT65 row give WorkedOnBand and WorkedOnMode, but not
                    // WorkedOnBandAndMode.
                    if (group.contains(rowMode))
                        set("WorkedOnBandAndMode", "ConfirmedOnBandAndMode");
                }
                // Outside the band test, because the mode keys count contacts on every band.
                if (group.contains(rowMode))
                    set("WorkedOnMode", "ConfirmedOnMode");
            }
        } catch (const std::exception&) {
        }
    }
    return answer;
}

} // namespace qm::test
