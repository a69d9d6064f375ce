// Random logs, records and settings: every variant answers exactly what the literal queries answer.

#include "FixtureDb.h"
#include "LiteralReference.h"
#include "TestSupport.h"

#include "base/Description.h"
#include "base/RegisteredDefaults.h"
#include "logstatus/AetherStatusQuery.h"
#include "logstatus/MLDXStatusQuery.h"
#include "logstatus/RUMlogStatusQuery.h"

#include <gtest/gtest.h>

#include <random>

using namespace qm;
using namespace qm::test;

namespace {

// Fixed, so that a failure comes back when the same build runs again. The standard does not fix
// the algorithms of the distributions, so another standard library may draw other data from this
// seed.
constexpr unsigned seed = 20261217;
constexpr int recordsPerLog = 300;
// With 300 records per log this gives 60 draws of settings in each test.
constexpr int recordsPerSettings = 5;

// One stream of random numbers feeds the logs, the records and the settings alike. Adding,
// dropping or moving a draw therefore changes the data drawn after it.
class Generator {
public:
    explicit Generator(unsigned s)
        : m_rng(s)
    {
    }

    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }
    // Gives 0 to n - 1. The distribution needs its lower bound not above its upper one, so n must
    // be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    // The list must not be empty, because below() cannot take 0. Naming a value twice would double
    // its odds.
    template <typename T> T pick(std::initializer_list<T> values)
    {
        return *(values.begin() + below(int(values.size())));
    }

    // An SQL literal from a pool of texts; a null pointer stands for NULL.
    QString sql(std::initializer_list<const char*> values)
    {
        // An empty text and NULL are different cases: "" becomes the literal '' and can equal an
        // empty record value, while NULL equals nothing.
        const char* v = pick(values);
        return v ? sqlText(QString::fromUtf8(v)) : QStringLiteral("NULL");
    }
    QString call() { return sql({ "K1ABC", "k1abc", "DL1XYZ", "", nullptr }); }
    // Zones are texts, so "5" and "05" must not match each other.
    QString zone() { return sql({ "5", "05", "8", "", nullptr }); }
    QString state() { return sql({ "MA", "ma", "NY", "", nullptr }); }
    QString iota() { return sql({ "NA-046", "na-046", "EU-001", "", nullptr }); }
    QString grid() { return sql({ "FN42", "FN42ab", "fn42AB", "JO62", "", nullptr }); }
    QString band() { return sql({ "20m", "20M", "40m", "", nullptr }); }
    QString mode() { return sql({ "JT65", "jt65", "JT9", "FT8", "SSB", "", nullptr }); }
    // Entities 0 to 3, while record() draws 0 to 4. Entity 4 is thus a miss in the RUMlog and
    // MacLoggerDX logs, and in the Aether log it is found in entries without a QSO.
    QString dxcc() { return QString::number(below(4)); }

    // Keys are left out at random because a missing key and an empty value take different paths:
    // no "CQ" key skips that attribute, while an empty one is still looked up.
    QVariantMap record()
    {
        QVariantMap r;
        if (chance(0.6))
            r["DXCC"] = below(5);
        if (chance(0.6))
            r["Call"] = pick({ "K1ABC", "k1abc", "DL1XYZ", "" });
        if (chance(0.6))
            r["CQ"] = pick({ "5", "05", "8", "" });
        if (chance(0.6))
            r["ITU"] = pick({ "5", "8", "" });
        if (chance(0.6))
            r["State"] = pick({ "MA", "ma", "NY", "" });
        if (chance(0.6))
            r["IOTA"] = pick({ "NA-046", "EU-001", "" });
        // Short values test the prefix match: "JO" finds JO62, and the empty text becomes the
        // pattern % and finds every grid that is not NULL.
        if (chance(0.6))
            r["Grid"] = pick({ "FN42", "fn42", "FN42AB", "JO", "F", "" });
        // The key counts by being there, not by its value: blockRuns() skips the Entity questions
        // for false as well as for true.
        if (chance(0.15))
            r["EntityWorked"] = chance(0.5);
        if (chance(0.15))
            r["CallWorked"] = chance(0.5);
        // No log holds 160M, so this band tests contacts that are worked, but not on the record's
        // band.
        if (chance(0.9))
            r["Band"] = pick({ "20M", "20m", "40M", "160M" });
        if (chance(0.8))
            r["Mode"] = pick({ "JT65", "JT9", "SSB", "jt65", "" });
        return r;
    }

    // The three switches and the data modes are set anew on every call, so nothing carries over
    // from the previous draw.
    void settings(Settings& s)
    {
        s.set("Check Paper", chance(0.6));
        s.set("Check LoTW", chance(0.6));
        s.set("Check eQSL", chance(0.6));
        switch (below(9)) {
        case 0:
            s.remove("Data modes");
            break; // the registered default
        case 1:
            s.set("Data modes", QVariantList {});
            break;
        case 2:
            s.set("Data modes", QVariantList { QString("") });
            break;
        // Two empty texts differ from one. Joined with the quotes and comma of literalModeClause()
        // they give ('',''), a list that matches empty modes, whereas a single one joins to
        // nothing and the record's mode is used.
        case 3:
            s.set("Data modes", QVariantList { QString(""), QString("") });
            break;
        case 4:
            s.set("Data modes", QVariantList { QString("jt65") });
            break;
        case 5:
            s.set("Data modes", QVariantList { QString("FT8"), QString("SSB") });
            break;
        case 6:
            s.set("Data modes", QVariantList { QString("JT9") });
            break;
        case 7:
            s.set("Data modes", QString("JT65"));
            break; // not a list
        default:
            s.set("Data modes", QVariantList { QString("JT65"), QString("JT9"), QString("") });
            break;
        }
    }

private:
    std::mt19937 m_rng;
};

// The row number of the i-th row (from 1): dense at first, then about a thousand apart, so that the
// combined passes read these small logs in many ranges of row numbers, as they read a large one.
QString rowNumber(int i)
{
    // Row 120 gets 120, row 121 gets 1129 and row 250 gets 131290. The numbers keep rising, so
    // they stay unique as primary keys.
    return QString::number(i <= 120 ? i : 120 + (i - 120) * 1009);
}

QString settingsText(const Settings& s)
{
    QVariantMap m;
    for (const char* k : { "Check Paper", "Check LoTW", "Check eQSL", "Data modes" })
        m[k] = s.object(k);
    return describe(m);
}

class DifferentialTest : public ::testing::Test {
protected:
    // The defaults must be registered before the first draw of settings, since one of the draws
    // removes "Data modes" and relies on them.
    void SetUp() override { p.settings->registerDefaults(registeredDefaults()); }
    TestPlatform p;
    // GoogleTest builds a new fixture object for each test, so each one starts from the seed,
    // whichever tests ran before it.
    Generator gen { seed };
};

} // namespace

// Both forms of the query, the combined one and QueryForm::OneByOne, must give the same map as the
// literal queries. Whole maps are compared, so a surplus key fails just as a missing one does.
TEST_F(DifferentialTest, RUMlogMatchesLiteralQueries)
{
    FixtureDb db(rumlogSchema);
    QStringList rows;
    for (int i = 1; i <= 250; ++i)
        rows << QStringLiteral("(%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12,%13)")
                    .arg(rowNumber(i), gen.dxcc(), gen.call(), gen.zone(), gen.zone(), gen.state(), gen.iota(),
                        gen.grid(), gen.band(), gen.mode(), gen.sql({ "R", "r", "X", "G", "N", "", nullptr }),
                        gen.sql({ "R", "G", "Y", nullptr }), gen.sql({ "R", "x", "N", nullptr }));
    db.exec("INSERT INTO logbook (id, dxccadif, callsign, cq, itu, state, iota, locator, band, mode, qsl, eqsl, "
            "lotwqsl) VALUES "
        + rows.join(','));
    int nonEmpty = 0;
    LogCapture log;
    for (int i = 0; i < recordsPerLog; ++i) {
        // True for i = 0 too, so the first record already meets drawn settings.
        if (i % recordsPerSettings == 0)
            gen.settings(*p.settings); // every change rewrites the settings file: not for every record
        const QVariantMap record = gen.record();
        const QVariantMap expected = literalRUMlogStatus(db.path(), *p.settings, record);
        nonEmpty += !expected.isEmpty();
        const QString context = describe(record) + settingsText(*p.settings);
        EXPECT_EQ(RUMlogStatusQuery(db.path(), *p.settings).answer(record).keys(), expected) << context.toStdString();
        EXPECT_EQ(RUMlogStatusQuery(db.path(), *p.settings, QueryForm::OneByOne).answer(record).keys(), expected)
            << context.toStdString();
    }
    EXPECT_GT(nonEmpty, recordsPerLog / 2); // the generator must make matches, or nothing is compared
    EXPECT_FALSE(log.contains("Asking each count question alone")); // the combined form answered
}

TEST_F(DifferentialTest, AetherMatchesLiteralQueries)
{
    // Entries 51 to 60 belong to no QSO (and alone hold entity 4); references to 61 to 65 find no entry.
    FixtureDb db(aetherSchema);
    // Of the 55 values of n, 0 to 49 give entries 1 to 50, and 50 to 54 give 61 to 65, which do
    // not exist. Entries 51 to 60 are stepped over.
    const auto entryRef = [](int n) { return rowNumber(n < 50 ? n + 1 : n + 11); };
    QStringList entries, qsos, qsls;
    for (int i = 1; i <= 60; ++i)
        entries << QStringLiteral("(%1,%2,%3,%4,%5,%6,%7)")
                       .arg(rowNumber(i), i > 50 ? QString("4") : gen.dxcc(), gen.zone(), gen.zone(), gen.state(),
                           gen.iota(), gen.grid());
    for (int i = 1; i <= 150; ++i)
        qsos << QStringLiteral("(%1,%2,%3,%4,%5)")
                    .arg(rowNumber(i), gen.chance(0.05) ? QString("NULL") : entryRef(gen.below(55)), gen.call(),
                        gen.band(), gen.mode());
    // Statuses refer to QSOs 1 to 160, of which 151 to 160 do not exist. A QSO may get several
    // statuses or none, which tests that the joins neither invent nor lose a confirmation. "lotw"
    // and "Card" equal none of the method names the literal query lists.
    for (int i = 1; i <= 150; ++i)
        qsls << QStringLiteral("(%1,%2,%3)")
                    .arg(rowNumber(1 + gen.below(160)), gen.sql({ "1", "0", nullptr }),
                        gen.sql({ "Direct", "Bureau", "LoTW", "eQSL.cc", "lotw", "Card", nullptr }));
    db.exec("INSERT INTO ZCALLBOOKENTRY (Z_PK, ZDXCC, ZCQZONE, ZITUZONE, ZSTATE, ZISLAND, ZGRIDSQUARE) VALUES "
        + entries.join(','));
    db.exec("INSERT INTO ZQSO (Z_PK, ZCALLBOOKINFO, ZCALLSIGN, ZBAND, ZMODE) VALUES " + qsos.join(','));
    db.exec("INSERT INTO ZQSLSTATUS (ZQSO, ZRECEIVED, ZQSLMETHOD) VALUES " + qsls.join(','));
    int nonEmpty = 0;
    LogCapture log;
    for (int i = 0; i < recordsPerLog; ++i) {
        if (i % recordsPerSettings == 0)
            gen.settings(*p.settings); // every change rewrites the settings file: not for every record
        const QVariantMap record = gen.record();
        const QVariantMap expected = literalAetherStatus(db.path(), *p.settings, record);
        nonEmpty += !expected.isEmpty();
        const QString context = describe(record) + settingsText(*p.settings);
        EXPECT_EQ(AetherStatusQuery(db.path(), *p.settings).answer(record).keys(), expected) << context.toStdString();
        EXPECT_EQ(AetherStatusQuery(db.path(), *p.settings, QueryForm::OneByOne).answer(record).keys(), expected)
            << context.toStdString();
    }
    EXPECT_GT(nonEmpty, recordsPerLog / 2);
    EXPECT_FALSE(log.contains("Asking each count question alone"));
}

TEST_F(DifferentialTest, MacLoggerDXMatchesLiteralQueries)
{
    // The name has to begin with qso_table, the pattern by which the literal query finds its
    // table.
    FixtureDb db(QStringLiteral("CREATE TABLE qso_table_v3 ") + mldxColumns);
    QStringList rows;
    // The QSL texts cover the clean-up before the split: "lotw:2021" loses its colon and digits
    // and becomes LOTW, while "1234" becomes empty and confirms nothing. "B,N" holds one part that
    // can confirm and one that cannot.
    for (int i = 1; i <= 250; ++i)
        rows << QStringLiteral("(%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11)")
                    .arg(rowNumber(i), gen.dxcc(), gen.call(), gen.zone(), gen.zone(), gen.state(), gen.iota(),
                        gen.grid(), gen.band(), gen.mode(),
                        gen.sql({ "", nullptr, "LOTW", "lotw:2021", "EQSL.CC, B", "N", "no", "B,N", "1234",
                            " LOTW , EQSL.CC ", "Card", ",,", "eqsl.cc,lotw" }));
    db.exec(
        "INSERT INTO qso_table_v3 (pk, dxcc_id, call, cq_zone, itu, state, iota, grid, band_tx, mode, qsl_received) "
        "VALUES "
        + rows.join(','));
    int nonEmpty = 0;
    LogCapture log;
    for (int i = 0; i < recordsPerLog; ++i) {
        if (i % recordsPerSettings == 0)
            gen.settings(*p.settings); // every change rewrites the settings file: not for every record
        const QVariantMap record = gen.record();
        const QVariantMap expected = literalMLDXStatus(db.path(), *p.settings, record);
        nonEmpty += !expected.isEmpty();
        const QString context = describe(record) + settingsText(*p.settings);
        EXPECT_EQ(MLDXStatusQuery(db.path(), *p.settings).answer(record).keys(), expected) << context.toStdString();
        EXPECT_EQ(MLDXStatusQuery(db.path(), *p.settings, QueryForm::OneByOne).answer(record).keys(), expected)
            << context.toStdString();
    }
    EXPECT_GT(nonEmpty, recordsPerLog / 2);
    EXPECT_FALSE(log.contains("Asking each attribute alone")); // the one pass answered
}
