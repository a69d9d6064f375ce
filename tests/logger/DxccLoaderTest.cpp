/*
 * Checks what a Logger ends up with when it is built for MacLoggerDX, RUMlog, RUMlogNG or Aether
 * and finds that program's country data good, damaged or absent. A test makes a TempHome, places
 * the program's files in it, and then builds a Load, whose constructor makes the Logger that reads
 * them. Everything a load needs must therefore exist before the Load, and a LogCapture must be
 * alive by then to hold the messages. The tests then compare the table, the log lines, the alerts
 * shown and the count of requests to end the application. RUMlog and RUMlogNG read SQLite
 * databases; MacLoggerDX and Aether read text.
 */
#include "LoggerFixtures.h"
#include "TestSupport.h"

#include "logger/Logger.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <random>

using namespace qm;
using namespace qm::test;

namespace {

// Gives a braced list of pairs the type QVariantMap, so that a lambda can return it.
QVariantMap entry(const QVariantMap& values)
{
    return values;
}

// The entry expected from either SQLite loader. Pass nullopt for 'itu' when the key must be
// absent: a loader that stored an empty "ITU" instead would then fail the comparison, as maps with
// different keys are unequal.
QVariantMap rumEntry(const QString& entity, qlonglong dxcc, const QString& cq, std::optional<QString> itu, bool exact)
{
    QVariantMap e { { QStringLiteral("Entity"), entity }, { QStringLiteral("DXCC"), dxcc },
        { QStringLiteral("CQ"), cq }, { QStringLiteral("ExactCallsign"), exact } };
    if (itu)
        e.insert(QStringLiteral("ITU"), *itu);
    return e;
}

// A Logger for 'program' constructed with "Log File" set, so no discovery runs.
struct Load {
    explicit Load(const QString& program, const QString& logFile = QStringLiteral("/logs/qso.db"))
    {
        // Both settings must be in place before emplace(), because the table is loaded while the
        // Logger is constructed.
        p.settings->set(QStringLiteral("Logger"), program);
        p.settings->set(QStringLiteral("Log File"), logFile);
        logger.emplace(p.platform);
    }
    // Refers into the Logger held here, so the result must not be used after this Load is gone.
    const DxccTable& table() const { return logger->dxccList(); }
    // Declared before 'logger' so that it is destroyed after it: the Logger is built on
    // p.platform.
    TestPlatform p;
    // Optional only to delay construction until the settings have been written.
    std::optional<Logger> logger;
};

// Asked afresh at each call rather than stored, as each test has a home of its own. Call it while
// the test's TempHome is alive.
QString documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Writes the list below the documents folder and returns the path that the loader is expected to
// log. 'folder' chooses between the two spellings the loader looks for, "MLDX_logs" and
// "MLDX_Logs".
QString writeDxccList(const TempHome& home, const QByteArray& bytes, const char* folder = "MLDX_logs")
{
    // TempHome::write takes a path relative to the home, so the absolute documents path is first
    // turned into one.
    const QString relative = QDir(home.path()).relativeFilePath(documents()) + QLatin1Char('/') + QLatin1String(folder)
        + QStringLiteral("/data_files/dxcclist.dat");
    return home.write(relative, bytes);
}

} // namespace

// ---- MacLoggerDX: dxcclist.dat ----

TEST(MLDXinit, FieldRulesAndDataLines)
{
    // The rows are prefix, entity, a skipped field, ITU, CQ, number and an optional "E". Each odd
    // row changes one thing against the plain K row, so a failure points at one rule.
    TempHome home;
    LogCapture log;
    const QString path = writeDxccList(home,
        "K\tUnited States\tx\t8\t5\t291\n"
        "DL\tGermany\tx\t28\t14\t#0230 DXCC\n"
        "JA\tJapan\tx\t45\t25\t07\n"
        "VK9X\t\tChristmas I.\tx\t54\t29\tabc1234\n"
        "W1AW\tUnited States\tx\t8\t5\t291\tE\n"
        "K1ABC\tUnited States\tx\t8\t5\t291\te\n"
        "N1XYZ\tUnited States\tx\t8\t5\t291\tE \n"
        "#X\tComment\tx\t1\t1\t1\n"
        " Y\tSpace\tx\t1\t1\t1\n"
        "\tZ\tTab\tx\t1\t1\t1\n"
        "\n"
        "KH6\tHawaii Mobile\tx\t61\t31\t110\n"
        "VE\tCanada\tx\t4\t5\tno digits\n"
        "G\tEngland\tx\t27\n"
        "_U\tUnderscore\tx\t1\t2\t3\n"
        "DL\tGermany later\tx\t28\t14\t230\n");
    // Must follow writeDxccList: the constructor reads the file.
    Load load(QStringLiteral("MacLoggerDX"));
    const DxccTable& t = load.table();

    // Takes ITU before CQ, in the order of the file's columns, so "8", "5" stands for ITU 8 and CQ
    // 5.
    const auto e = [](const char* entity, const char* itu, const char* cq, qlonglong dxcc, bool exact) {
        return entry({ { QStringLiteral("Entity"), QString::fromUtf8(entity) },
            { QStringLiteral("ITU"), QString::fromLatin1(itu) }, { QStringLiteral("CQ"), QString::fromLatin1(cq) },
            { QStringLiteral("DXCC"), dxcc }, { QStringLiteral("ExactCallsign"), exact } });
    };
    EXPECT_EQ(t.value(QStringLiteral("K")), e("United States", "8", "5", 291, false));
    // "07" is read as a number, so the leading zero goes.
    EXPECT_EQ(t.value(QStringLiteral("JA")), e("Japan", "45", "25", 7, false));
    // Two tabs count as one; more than three digits keep the first two.
    EXPECT_EQ(t.value(QStringLiteral("VK9X")), e("Christmas I.", "54", "29", 12, false));
    // The seventh field "E" marks a whole call sign. The next two rows show that it must match
    // exactly: neither "e" nor "E" with a space after it counts.
    EXPECT_EQ(t.value(QStringLiteral("W1AW")), e("United States", "8", "5", 291, true));
    EXPECT_EQ(t.value(QStringLiteral("K1ABC")).value(QStringLiteral("ExactCallsign")), false);
    EXPECT_EQ(t.value(QStringLiteral("N1XYZ")).value(QStringLiteral("ExactCallsign")), false);
    // DL stands twice in the file and the later row wins, so the odd number text of the first DL
    // row doesn't show in the result.
    EXPECT_EQ(t.value(QStringLiteral("DL")), e("Germany later", "28", "14", 230, false));
    EXPECT_EQ(t.value(QStringLiteral("_U")), e("Underscore", "1", "2", 3, false));
    // The first three lines begin with '#', a space and a tab, where the kept rows begin with a
    // letter or an underscore. KH6 has "Mobile" in its entity, VE has no digit in its number, G
    // stops after four fields, and the empty key stands for the blank line.
    for (const char* dropped : { "#X", " Y", "Z", "KH6", "VE", "G", "" })
        EXPECT_FALSE(t.contains(QString::fromLatin1(dropped))) << dropped;
    // Sixteen lines, less seven dropped and one DL replaced by the other, leave K, DL, JA, VK9X,
    // W1AW, K1ABC, N1XYZ and _U.
    EXPECT_EQ(t.size(), 8);
    // QVariant compares integers of different types by value, so the equalities above would also
    // hold for an int. The stored type needs a check of its own.
    EXPECT_EQ(t.value(QStringLiteral("K")).value(QStringLiteral("DXCC")).typeId(), QMetaType::LongLong);
    EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("dxccFile = ") + path));
    EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("dbFile = /logs/qso.db")));
    EXPECT_TRUE(load.p.alerts.shown().empty());
}

// Three files that can be read, so no alert is due even where the table stays empty.
TEST(MLDXinit, CrLfEmptyAndSecondSpelling)
{
    {
        TempHome home;
        // The same rows with line feeds alone would give two entries. With CR LF they give none,
        // and the user isn't told.
        writeDxccList(home, "K\tUnited States\tx\t8\t5\t291\r\nDL\tGermany\tx\t28\t14\t230\r\n");
        Load load(QStringLiteral("MacLoggerDX"));
        EXPECT_TRUE(load.table().isEmpty());
        EXPECT_TRUE(load.p.alerts.shown().empty());
    }
    {
        TempHome home;
        LogCapture log;
        // An empty file counts as a successful read: its path is logged just as for a full one.
        const QString path = writeDxccList(home, "");
        Load load(QStringLiteral("MacLoggerDX"));
        EXPECT_TRUE(load.table().isEmpty());
        EXPECT_TRUE(load.p.alerts.shown().empty());
        EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("dxccFile = ") + path));
    }
    {
        TempHome home;
        LogCapture log;
        // Only the second spelling of the folder exists here, and the log must name the file that
        // was really read.
        const QString path = writeDxccList(home, "K\tUnited States\tx\t8\t5\t291\n", "MLDX_Logs");
        Load load(QStringLiteral("MacLoggerDX"));
        EXPECT_EQ(load.table().size(), 1);
        EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("dxccFile = ") + path));
    }
}

// A missing file and one that isn't UTF-8 are reported in the same way, and the application runs
// on with an empty table.
TEST(MLDXinit, UnreadableFileAlerts)
{
    for (bool garbage : { false, true }) {
        TempHome home;
        LogCapture log;
        // The bytes FF and FE never occur in UTF-8, so the text can't be decoded whatever the
        // random bytes before them happen to be.
        if (garbage)
            writeDxccList(home, randomBytes(5000, 7) + QByteArray("\xff\xfe"), "MLDX_Logs");
        Load load(QStringLiteral("MacLoggerDX"));
        EXPECT_TRUE(load.table().isEmpty());
        // ASSERT and not EXPECT, because front() on an empty container is undefined.
        ASSERT_EQ(load.p.alerts.shown().size(), 1u);
        const auto [message, informative] = load.p.alerts.shown().front();
        // The wording isn't fixed here. It is enough that there is some text and that the same
        // text also reaches the log as an ERROR.
        EXPECT_FALSE(message.isEmpty());
        EXPECT_EQ(informative, QStringLiteral("Please check that MacLoggerDX is properly installed"));
        // The error names the second spelling, the last one tried, even when neither folder
        // exists.
        EXPECT_TRUE(logged(log, "ERROR",
            QStringLiteral("DXCCfile: ") + documents() + QStringLiteral("/MLDX_Logs/data_files/dxcclist.dat")));
        EXPECT_TRUE(logged(log, "ERROR", message));
        // The "dxccFile" and "dbFile" lines belong to a successful load, so neither may appear.
        EXPECT_EQ(countLogged(log, "DEBUG"), 0);
        EXPECT_EQ(load.p.application.terminated, 0);
    }
}

// ---- RUMlog: DXCC.rsd ----

namespace {

// The declared types matter to the test data: SQLite keeps 'x' as text in an INTEGER column, which
// is how the row BAD2 comes to have a zone that is no number.
const char* kRumlogSchema = "CREATE TABLE dxcc (dxcc TEXT, cntry TEXT, zone INTEGER, itu INTEGER, adif INTEGER);"
                            "CREATE TABLE prefix (prefix TEXT, dxcc TEXT, fromdate TEXT, todate TEXT);"
                            "CREATE TABLE fullcalls (prefix TEXT, dxcc TEXT, fromdate TEXT, todate TEXT);"
                            "CREATE TABLE area (area TEXT, dxcc TEXT);";

} // namespace

// Entries come from dxcc, prefix, fullcalls and area in that order, and a later table replaces an
// entry with the same key. The rows share keys across the tables to show each step of this.
TEST(RUMloginit, PrecedenceWindowsAndAreas)
{
    TempHome home;
    LogCapture log;
    // A subfolder is used so that the path must come from where the application was found. The
    // database lies beside the application, not inside it.
    installApp(home, QStringLiteral("Applications/Radio"), QStringLiteral("RUMlog"));
    const QString path = home.path() + QStringLiteral("/Applications/Radio/DXCC.rsd");
    buildDatabase(path, QString::fromLatin1(kRumlogSchema) + QStringLiteral(R"(
        INSERT INTO dxcc VALUES ('K', 'United States', 5, 8, 291);
        INSERT INTO dxcc VALUES ('DL', 'Germany', 14, 28, 230);
        INSERT INTO dxcc VALUES ('3Y', 'Bouvet', 0, 0, 24);
        INSERT INTO dxcc VALUES ('VP8', 'Falklands', 13, -1, 141);
        INSERT INTO dxcc VALUES ('VP8', 'Falkland Islands', 13, NULL, 141);
        INSERT INTO dxcc VALUES ('BAD', NULL, 1, 1, 1);
        INSERT INTO dxcc VALUES ('BAD2', 'Text zone', 'x', 1, 1);
        INSERT INTO prefix VALUES ('DL', 'K', '2000-01-01', '2999-12-31');
        INSERT INTO prefix VALUES ('DA', 'DL', '2000-01-01', '2999-12-31');
        INSERT INTO prefix VALUES ('DB', 'DL', date('now'), '2999-12-31');
        INSERT INTO prefix VALUES ('DC', 'DL', '2000-01-01', date('now'));
        INSERT INTO prefix VALUES ('DD', 'DL', '2000-01-01', NULL);
        INSERT INTO prefix VALUES ('DE', 'DL', NULL, '2999-12-31');
        INSERT INTO prefix VALUES ('DF', 'ZZ', '2000-01-01', '2999-12-31');
        INSERT INTO prefix VALUES ('W', 'K', '2000-01-01', '2999-12-31');
        INSERT INTO fullcalls VALUES ('W', 'DL', '2000-01-01', '2999-12-31');
        INSERT INTO fullcalls VALUES ('DL0ABC', 'DL', '2000-01-01', '2999-12-31');
        INSERT INTO fullcalls VALUES ('DL0OLD', 'DL', '2000-01-01', '2001-01-01');
        INSERT INTO area VALUES ('KL7 Alaska', 'K');
        INSERT INTO area VALUES ('KH6', 'K');
        INSERT INTO area VALUES (' leading', 'DL');
        INSERT INTO area VALUES ('DL0ABC area', 'K');
    )"));
    Load load(QStringLiteral("RUMlog"));
    const DxccTable& t = load.table();

    // ITU 8 and CQ 5 come from the row's itu and zone columns, and both are kept as text while the
    // number is an integer.
    const QVariantMap us
        = rumEntry(QStringLiteral("United States"), 291, QStringLiteral("5"), QStringLiteral("8"), false);
    const QVariantMap dl = rumEntry(QStringLiteral("Germany"), 230, QStringLiteral("14"), QStringLiteral("28"), false);
    EXPECT_EQ(t.value(QStringLiteral("K")), us);
    // Zero is treated differently in the two zone columns: CQ 0 is kept as "0", while ITU 0 leaves
    // the key out.
    EXPECT_EQ(t.value(QStringLiteral("3Y")),
        rumEntry(QStringLiteral("Bouvet"), 24, QStringLiteral("0"), std::nullopt, false));
    // The later of two entity rows stays; NULL and negative ITU give no "ITU".
    EXPECT_EQ(t.value(QStringLiteral("VP8")),
        rumEntry(QStringLiteral("Falkland Islands"), 141, QStringLiteral("13"), std::nullopt, false));
    // A valid prefix replaces the entity's own prefix entry.
    EXPECT_EQ(t.value(QStringLiteral("DL")), us);
    // DA names DL and still gets Germany, although the table's own DL entry is the United States
    // by now. Entities are looked up in the database's dxcc rows, not among the entries already
    // made.
    EXPECT_EQ(t.value(QStringLiteral("DA")), dl);
    // DB starts today and DC ends today, and both comparisons are strict. DD and DE have a NULL
    // limit, which makes the comparison fail. DF names an entity without a row, DL0OLD ended in
    // 2001, BAD has no name and BAD2 has text for its zone.
    for (const char* outside : { "DB", "DC", "DD", "DE", "DF", "DL0OLD", "BAD", "BAD2" })
        EXPECT_FALSE(t.contains(QString::fromLatin1(outside))) << outside;
    // A whole call sign replaces a prefix; an area word replaces a whole call sign.
    QVariantMap dlExact = dl;
    dlExact.insert(QStringLiteral("ExactCallsign"), true);
    EXPECT_EQ(t.value(QStringLiteral("W")), dlExact);
    // An area entry is never a whole call sign, so replacing the fullcalls entry also turns
    // "ExactCallsign" back to false.
    EXPECT_EQ(t.value(QStringLiteral("DL0ABC")), us);
    // Only the text before the first space of an area is the key: 'KL7 Alaska' gives KL7, and KH6,
    // which has no space, is taken whole.
    EXPECT_EQ(t.value(QStringLiteral("KL7")), us);
    EXPECT_EQ(t.value(QStringLiteral("KH6")), us);
    // ' leading' begins with a space, so nothing stands before it and the key is empty.
    EXPECT_EQ(t.value(QString("")), dl);
    EXPECT_EQ(t.value(QStringLiteral("K")).value(QStringLiteral("DXCC")).typeId(), QMetaType::LongLong);

    // RUMlog logs the same path under both names before opening it; "dxccFile" and "dbFile" follow
    // once the load has succeeded.
    EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("DXCC file: ") + path));
    EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("DB file: ") + path));
    EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("dxccFile = ") + path));
    EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("dbFile = /logs/qso.db")));
    EXPECT_TRUE(load.p.alerts.shown().empty());
    EXPECT_EQ(load.p.application.terminated, 0);
}

// No application is found, so there is no path to try: one alert, no DEBUG line, and the
// application goes on. Compare the next test, where the application is there but its database
// isn't.
TEST(RUMloginit, NotInstalledAlertsAndRunsOn)
{
    TempHome home;
    LogCapture log;
    Load load(QStringLiteral("RUMlog"));
    EXPECT_TRUE(load.table().isEmpty());
    ASSERT_EQ(load.p.alerts.shown().size(), 1u);
    EXPECT_EQ(load.p.alerts.shown().front(),
        std::make_pair(QStringLiteral("Can't find RUMlog DXCC information"),
            QStringLiteral("Please check that RUMlog is installed")));
    EXPECT_TRUE(logged(log, "ERROR", QStringLiteral("Can't find RUMlog DXCC file")));
    EXPECT_EQ(countLogged(log, "DEBUG"), 0);
    EXPECT_EQ(load.p.application.terminated, 0);
}

TEST(RUMloginit, MissingDatabaseEndsTheApplication)
{
    TempHome home;
    LogCapture log;
    installApp(home, QStringLiteral("Applications"), QStringLiteral("RUMlog"));
    const QString path = home.path() + QStringLiteral("/Applications/DXCC.rsd");
    // The test's application only counts the request to end, so the constructor returns and the
    // outcome can be examined.
    Load load(QStringLiteral("RUMlog"));
    EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("DXCC file: ") + path));
    EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("DB file: ") + path));
    ASSERT_EQ(load.p.alerts.shown().size(), 1u);
    EXPECT_EQ(load.p.alerts.shown().front(),
        std::make_pair(QStringLiteral("Can't find RUMlog DXCC.rsd"),
            QStringLiteral("Please check that RUMlog is properly installed")));
    EXPECT_TRUE(logged(log, "ERROR", QStringLiteral("Can't find DXCC.rsd")));
    EXPECT_EQ(load.p.application.terminated, 1);
    // The two lines above are logged before the open is tried, this one only after it succeeds.
    EXPECT_FALSE(logged(log, "DEBUG", QStringLiteral("dxccFile = ") + path));
    EXPECT_FALSE(QFile::exists(path)); // opened read-only: nothing was created
}

// Once the file exists, unusable content is no reason for ending the application: the table just
// stays empty.
TEST(RUMloginit, DamagedOrForeignDatabaseLoadsNothing)
{
    // The first content fails at the header. The second begins with SQLite's 16-byte signature, so
    // the damage lies beyond it. The signature's closing NUL is added separately because
    // QByteArray stops reading a plain literal at its first NUL.
    for (const QByteArray& bytes :
        { randomBytes(8192, 3), QByteArray("SQLite format 3") + QByteArray(1, '\0') + randomBytes(4000, 4) }) {
        TempHome home;
        installApp(home, QStringLiteral("Applications"), QStringLiteral("RUMlog"));
        home.write(QStringLiteral("Applications/DXCC.rsd"), bytes);
        Load load(QStringLiteral("RUMlog"));
        EXPECT_TRUE(load.table().isEmpty());
        EXPECT_EQ(load.p.application.terminated, 0);
    }
    TempHome home;
    installApp(home, QStringLiteral("Applications"), QStringLiteral("RUMlog"));
    // A sound database without the expected tables: the open succeeds and the queries have nothing
    // to run on.
    buildDatabase(home.path() + QStringLiteral("/Applications/DXCC.rsd"), QStringLiteral("CREATE TABLE other (x);"));
    Load load(QStringLiteral("RUMlog"));
    EXPECT_TRUE(load.table().isEmpty());
    EXPECT_TRUE(load.p.alerts.shown().empty());
}

// ---- RUMlogNG: ClublogDXCC.db ----

namespace {

// Unlike RUMlog's tables, these link by entity number instead of prefix, and the ITU zones sit in
// a table of their own with any number of rows per entity.
const char* kClublogSchema = "CREATE TABLE dxcc (prefix TEXT, name TEXT, cqz INTEGER, adif INTEGER, deleted INTEGER);"
                             "CREATE TABLE prefixes (prefix TEXT, adif INTEGER, start TEXT, end TEXT);"
                             "CREATE TABLE callsigns (callsign TEXT, adif INTEGER, start TEXT, end TEXT);"
                             "CREATE TABLE itu (itu INTEGER, adif INTEGER);";

// RUMlogNG's database is inside the application bundle, whereas RUMlog's is beside it.
QString clublogPath(const TempHome& home)
{
    return home.path() + QStringLiteral("/Applications/RUMlogNG.app/Contents/Resources/ClublogDXCC.db");
}

} // namespace

// Entries come from dxcc, then prefixes, then callsigns, each replacing equal keys. The ITU zones
// are put in by entity number, so they also reach entries made from a prefix or call sign.
TEST(RUMlogNGinit, PrecedenceWindowsAndItuPass)
{
    TempHome home;
    LogCapture log;
    installApp(home, QStringLiteral("Applications"), QStringLiteral("RUMlogNG"));
    buildDatabase(clublogPath(home), QString::fromLatin1(kClublogSchema) + QStringLiteral(R"(
        INSERT INTO dxcc VALUES ('K', 'UNITED STATES', 5, 291, 0);
        INSERT INTO dxcc VALUES ('DL', 'FED. REP. OF GERMANY', 14, 230, 0);
        INSERT INTO dxcc VALUES ('Y2', 'GERMAN DEM. REP.', 14, 229, 1);
        INSERT INTO dxcc VALUES ('3Y', 'BOUVET', 0, 24, NULL);
        INSERT INTO dxcc VALUES ('VP8', 'FALKLAND IS.', 13, 141, 0);
        INSERT INTO dxcc VALUES ('X', NULL, 1, 1, 0);
        INSERT INTO prefixes VALUES ('DL', 291, '2000-01-01 00:00:00', '2999-12-31 00:00:00');
        INSERT INTO prefixes VALUES ('DA', 230, '2000-01-01 00:00:00', '2999-12-31 00:00:00');
        INSERT INTO prefixes VALUES ('Y3', 229, '1970-01-01 00:00:00', '2999-12-31 00:00:00');
        INSERT INTO prefixes VALUES ('DB', 230, datetime('now', '+1 hour'), '2999-12-31 00:00:00');
        INSERT INTO prefixes VALUES ('DC', 230, '2000-01-01 00:00:00', NULL);
        INSERT INTO prefixes VALUES ('DD', 999, '2000-01-01 00:00:00', '2999-12-31 00:00:00');
        INSERT INTO prefixes VALUES ('W', 291, '2000-01-01 00:00:00', '2999-12-31 00:00:00');
        INSERT INTO callsigns VALUES ('W', 230, '2000-01-01 00:00:00', '2999-12-31 00:00:00');
        INSERT INTO callsigns VALUES ('3Y0X', 24, '2000-01-01 00:00:00', '2999-12-31 00:00:00');
        INSERT INTO callsigns VALUES ('K1GONE', 291, '2000-01-01 00:00:00', datetime('now', '-1 minute'));
        INSERT INTO callsigns VALUES ('N0NE', 998, '2000-01-01 00:00:00', '2999-12-31 00:00:00');
        INSERT INTO itu VALUES (6, 291);
        INSERT INTO itu VALUES (0, 291);
        INSERT INTO itu VALUES (8, 291);
        INSERT INTO itu VALUES (28, 230);
        INSERT INTO itu VALUES (0, 24);
        INSERT INTO itu VALUES (NULL, 141);
    )"));
    Load load(QStringLiteral("RUMlogNG"));
    const DxccTable& t = load.table();

    // Entity 291 has the ITU rows 6, 0 and 8. The 0 is ignored and the last usable row wins, which
    // leaves "8".
    const QVariantMap us
        = rumEntry(QStringLiteral("UNITED STATES"), 291, QStringLiteral("5"), QStringLiteral("8"), false);
    const QVariantMap dl
        = rumEntry(QStringLiteral("FED. REP. OF GERMANY"), 230, QStringLiteral("14"), QStringLiteral("28"), false);
    EXPECT_EQ(t.value(QStringLiteral("K")), us);
    // The prefix row moves DL to entity 291, and its ITU is 8 rather than 28: the zone goes with
    // the entry's number, not with its key.
    EXPECT_EQ(t.value(QStringLiteral("DL")), us);
    EXPECT_EQ(t.value(QStringLiteral("DA")), dl);
    // A deleted entity gives no entry for its own prefix, yet the row can still be named by
    // others: Y3 below gets its name and CQ from it.
    EXPECT_FALSE(t.contains(QStringLiteral("Y2")));
    EXPECT_EQ(t.value(QStringLiteral("Y3")),
        rumEntry(QStringLiteral("GERMAN DEM. REP."), 229, QStringLiteral("14"), std::nullopt, false));
    EXPECT_FALSE(t.contains(QStringLiteral("3Y"))); // NULL deleted fails "deleted != 1"
    // The call sign finds the entity that was refused its own entry just above. Its only ITU row
    // is 0, so "ITU" is left out, while CQ 0 is kept.
    EXPECT_EQ(t.value(QStringLiteral("3Y0X")),
        rumEntry(QStringLiteral("BOUVET"), 24, QStringLiteral("0"), std::nullopt, true));
    // A NULL zone counts for as little as no row at all.
    EXPECT_EQ(t.value(QStringLiteral("VP8")),
        rumEntry(QStringLiteral("FALKLAND IS."), 141, QStringLiteral("13"), std::nullopt, false));
    QVariantMap dlExact = dl;
    dlExact.insert(QStringLiteral("ExactCallsign"), true);
    EXPECT_EQ(t.value(QStringLiteral("W")), dlExact);
    // DB starts in an hour, DC has no end, K1GONE ended a minute ago, DD and N0NE name numbers
    // without an entity row, and X has no name.
    for (const char* outside : { "DB", "DC", "DD", "K1GONE", "N0NE", "X" })
        EXPECT_FALSE(t.contains(QString::fromLatin1(outside))) << outside;

    EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("DB file: ") + clublogPath(home)));
    // Only RUMlog writes this second line for the path.
    EXPECT_FALSE(log.contains(QStringLiteral("DXCC file: ")));
    EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("dxccFile = ") + clublogPath(home)));
    EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("dbFile = /logs/qso.db")));
    EXPECT_TRUE(load.p.alerts.shown().empty());
}

// In turn: no application, an application without its database, and a database with only the dxcc
// table. Only the second asks the application to end.
TEST(RUMlogNGinit, FailureCases)
{
    {
        TempHome home;
        LogCapture log;
        Load load(QStringLiteral("RUMlogNG"));
        ASSERT_EQ(load.p.alerts.shown().size(), 1u);
        EXPECT_EQ(load.p.alerts.shown().front(),
            std::make_pair(QStringLiteral("Can't find RUMlogNG DXCC information"),
                QStringLiteral("Please check that RUMlogNG is installed")));
        EXPECT_TRUE(logged(log, "ERROR", QStringLiteral("Can't find RUMlogNG DXCC file")));
        EXPECT_EQ(countLogged(log, "DEBUG"), 0);
        EXPECT_EQ(load.p.application.terminated, 0);
    }
    {
        TempHome home;
        LogCapture log;
        installApp(home, QStringLiteral("Applications"), QStringLiteral("RUMlogNG"));
        Load load(QStringLiteral("RUMlogNG"));
        EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("DB file: ") + clublogPath(home)));
        ASSERT_EQ(load.p.alerts.shown().size(), 1u);
        EXPECT_EQ(load.p.alerts.shown().front(),
            std::make_pair(QStringLiteral("Can't find RUMlogNG DXCC.rsd"),
                QStringLiteral("Please check that RUMlogNG is properly installed")));
        EXPECT_TRUE(logged(log, "ERROR", QStringLiteral("Can't open RUMlogNG DXCC file")));
        EXPECT_EQ(load.p.application.terminated, 1);
        EXPECT_TRUE(load.table().isEmpty());
    }
    {
        // Without an itu table the entries have no "ITU"; without the others nothing else is lost.
        TempHome home;
        installApp(home, QStringLiteral("Applications"), QStringLiteral("RUMlogNG"));
        buildDatabase(clublogPath(home),
            QStringLiteral("CREATE TABLE dxcc (prefix TEXT, name TEXT, cqz INTEGER, adif INTEGER, deleted INTEGER);"
                           "INSERT INTO dxcc VALUES ('K', 'UNITED STATES', 5, 291, 0);"));
        Load load(QStringLiteral("RUMlogNG"));
        EXPECT_EQ(load.table().value(QStringLiteral("K")),
            rumEntry(QStringLiteral("UNITED STATES"), 291, QStringLiteral("5"), std::nullopt, false));
    }
}

// ---- Aether: cty.csv ----

namespace {

// The application is installed first, since without it the loader gives up before looking for the
// file.
QString writeCty(const TempHome& home, const QByteArray& bytes)
{
    installApp(home, QStringLiteral("Applications"), QStringLiteral("Aether"));
    return home.write(QStringLiteral("Applications/Aether.app/Contents/Resources/cty.csv"), bytes);
}

// Takes any set of keys, because an Aether entry can lack "Entity", "DXCC", "CQ" and "ITU",
// depending on how many fields its record has.
QVariantMap aetherEntry(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    QVariantMap e;
    for (const auto& [key, value] : values)
        e.insert(QString::fromLatin1(key), value);
    return e;
}

} // namespace

TEST(Aetherinit, RecordsFieldsAndAliases)
{
    TempHome home;
    LogCapture log;
    // A record has ten fields when complete, the last being aliases separated by spaces. The
    // number is found by counting from the end and CQ and ITU from the start, so the records with
    // nine and eleven fields shift one against the other.
    const QString path = writeCty(home,
        "K,United States,291,NA,5,8,37.53,91.67,5.0,K W =W1AW  =\r;\r\n"
        "DL,Germany,extra,230,NA,14,28,51.0,-10.0,1.0,DL DA;\r\n"
        "JA,Japan,AS,25,45,36,-138,-9.0,JA =;\r\n"
        "NOCOMMA W;\r\n"
        "BAD,Bad number,x2x,NA,1,2,3,4,5,6,BADNUM;\r\n"
        "K,Later United States,999,NA,1,1,1,1,1,1,K;\r\n");
    Load load(QStringLiteral("Aether"));
    const DxccTable& t = load.table();

    // With ten fields the eighth from the end is the third, 291, and CQ and ITU are the fifth and
    // sixth.
    const QVariantMap us = aetherEntry({ { "Entity", QStringLiteral("United States") }, { "DXCC", qlonglong(291) },
        { "CQ", QStringLiteral("5") }, { "ITU", QStringLiteral("8") }, { "ExactCallsign", false } });
    EXPECT_EQ(t.value(QStringLiteral("K")), us); // the record nearer the top wins
    QVariantMap usExact = us;
    usExact.insert(QStringLiteral("ExactCallsign"), true);
    // The "=" marks a whole call sign and isn't part of the key.
    EXPECT_EQ(t.value(QStringLiteral("W1AW")), usExact);
    EXPECT_EQ(t.value(QStringLiteral("=\r")), us); // "=" and a line break is no whole call sign
    // Eleven fields: the number is the eighth from the end; CQ and ITU still count from the start.
    EXPECT_EQ(t.value(QStringLiteral("DA")),
        aetherEntry({ { "Entity", QStringLiteral("Germany") }, { "DXCC", qlonglong(230) },
            { "CQ", QStringLiteral("NA") }, { "ITU", QStringLiteral("14") }, { "ExactCallsign", false } }));
    // Nine fields: no "DXCC"; a lone "=" is a prefix.
    const QVariantMap ja = aetherEntry({ { "Entity", QStringLiteral("Japan") }, { "CQ", QStringLiteral("45") },
        { "ITU", QStringLiteral("36") }, { "ExactCallsign", false } });
    // The eighth of nine fields from the end is the second, "Japan", which is no number. CQ and
    // ITU are still the fifth and sixth, 45 and 36.
    EXPECT_EQ(t.value(QStringLiteral("JA")), ja);
    EXPECT_EQ(t.value(QStringLiteral("=")), ja);
    // No comma: the record is its own alias list. It is above the US record's "W".
    EXPECT_EQ(t.value(QStringLiteral("NOCOMMA")), aetherEntry({ { "ExactCallsign", false } }));
    // 'NOCOMMA W;' lists W as well, but the K record comes first in the file, so its entry stands.
    EXPECT_EQ(t.value(QStringLiteral("W")), us);
    // This record has eleven fields, so the one read as the number is "NA", not "x2x".
    EXPECT_FALSE(t.value(QStringLiteral("BADNUM")).contains(QStringLiteral("DXCC")));
    // The two spaces before the last alias of the K record enclose an empty one, which must not
    // become a key.
    EXPECT_FALSE(t.contains(QString("")));
    EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("dxccFile = ") + path));
    EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("dbFile = /logs/qso.db")));
    EXPECT_TRUE(load.p.alerts.shown().empty());
}

// CR LF separates the records, so this whole text is one. The last of its comma-separated fields
// is "DL;" with the line feed, and that becomes the only key, semicolon included.
TEST(Aetherinit, BareLineFeedsMakeOneRecord)
{
    TempHome home;
    writeCty(home, "K,United States,291,NA,5,8,1,1,1,K;\nDL,Germany,230,EU,14,28,1,1,1,DL;\n");
    Load load(QStringLiteral("Aether"));
    EXPECT_EQ(load.table().keys(), QStringList { QStringLiteral("DL;\n") });
}

TEST(Aetherinit, FailureCases)
{
    {
        TempHome home;
        LogCapture log;
        Load load(QStringLiteral("Aether"));
        ASSERT_EQ(load.p.alerts.shown().size(), 1u);
        EXPECT_EQ(load.p.alerts.shown().front(),
            std::make_pair(QStringLiteral("Can't find Aether DXCC information"),
                QStringLiteral("Please check that Aether is installed")));
        EXPECT_TRUE(logged(log, "ERROR", QStringLiteral("Can't find Aether DXCC file")));
    }
    // First the application without its file, then with a file that can't be decoded. Both give
    // the same advice and the same kind of log lines.
    for (bool present : { false, true }) {
        TempHome home;
        LogCapture log;
        installApp(home, QStringLiteral("Applications"), QStringLiteral("Aether"));
        const QString path = home.path() + QStringLiteral("/Applications/Aether.app/Contents/Resources/cty.csv");
        // C3 begins a two-byte UTF-8 sequence and nothing follows it, so the text is invalid
        // whatever the random bytes are.
        if (present)
            writeCty(home, randomBytes(4096, 11) + QByteArray("\xc3"));
        Load load(QStringLiteral("Aether"));
        EXPECT_TRUE(load.table().isEmpty());
        ASSERT_EQ(load.p.alerts.shown().size(), 1u);
        EXPECT_EQ(
            load.p.alerts.shown().front().second, QStringLiteral("Please check that Aether is properly installed"));
        EXPECT_TRUE(logged(log, "ERROR", QStringLiteral("DXCCfile: ") + path));
        // The alert's first text varies with the cause, so it is compared with the log instead of
        // with fixed words.
        EXPECT_TRUE(logged(log, "ERROR", load.p.alerts.shown().front().first));
        EXPECT_EQ(countLogged(log, "DEBUG"), 0);
    }
}

TEST(DxccLoaders, RandomTextNeverCrashes)
{
    // Valid UTF-8 made of the characters the readers split at, so every path of the parsers runs.
    const QString alphabet = QStringLiteral("K=DL0 ,;\r\n\t#_E1Mobile\u00e9\u2028");
    for (unsigned seed = 0; seed < 40; ++seed) {
        // The generator's raw output is used, which the C++ standard fixes for a given seed, so a
        // failing seed gives the same text on every platform.
        std::mt19937 gen(seed);
        QString text;
        for (int i = 0; i < 3000; ++i)
            text += alphabet.at(int(gen() % unsigned(alphabet.size())));
        TempHome home;
        // The same text goes to both programs: each reads only its own file, so one home serves
        // both loads.
        writeCty(home, text.toUtf8());
        writeDxccList(home, text.toUtf8());
        for (const char* program : { "Aether", "MacLoggerDX" }) {
            Load load(QString::fromLatin1(program));
            // What gets through depends on the random text and may be nothing. "ExactCallsign" is
            // the one key that both parsers put into each entry, even when a record has no other
            // usable field.
            for (const QVariantMap& e : load.table())
                EXPECT_TRUE(e.contains(QStringLiteral("ExactCallsign")));
        }
    }
}
