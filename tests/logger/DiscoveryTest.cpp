/*
 * Checks how the path of a logging program's database is found in that program's own preferences.
 * The discovery tests write these into a temporary home and then search, either with
 * LogDatabaseDiscovery::find, which tells the outcomes apart, or through a Logger, which reduces
 * them to a path or nothing and updates the "Log File" setting. The home has to exist before the
 * search, which isn't told where it is. The last tests take HFS paths, bookmarks and the lookup of
 * application bundles on their own.
 */
#include "LoggerFixtures.h"
#include "TestSupport.h"

#include "logger/LogDatabaseDiscovery.h"
#include "logger/Logger.h"
#include "platform/Bookmark.h"
#include "platform/BundleIdentifiers.h"
#include "platform/HfsPath.h"
#include "platform/PropertyList.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

const QString kMacLoggerDX = QLatin1String(BundleIdentifiers::MacLoggerDX);
const QString kRUMlogNG = QLatin1String(BundleIdentifiers::RUMlogNG);
const QString kAether = QLatin1String(BundleIdentifiers::Aether);
const QString kRumLogOwn = QStringLiteral("RumLogOwn");

// Runs findDbFile for 'program' with "Log File" set beforehand, so that its removal shows.
struct Discovery {
    explicit Discovery(const QString& program)
        : logger(p.platform, program, std::nullopt)
    {
        // Set after the Logger is built, so the old path is there for findDbFile to replace or
        // remove.
        p.settings->set(QStringLiteral("Log File"), QStringLiteral("/old/log.db"));
    }
    std::optional<QString> run()
    {
        logger.findDbFile();
        EXPECT_EQ(p.settings->string(QStringLiteral("Log File")), logger.dbFile());
        // An empty string in the settings isn't enough when nothing is found: the key itself must
        // be gone. Finding nothing also raises no alert.
        EXPECT_EQ(p.settings->isStored(QStringLiteral("Log File")), logger.dbFile().has_value());
        EXPECT_TRUE(p.alerts.shown().empty());
        return logger.dbFile();
    }
    // Declared before logger, which is built from p.platform: members are constructed in this
    // order and destroyed in reverse.
    TestPlatform p;
    Logger logger;
};

// Builds the form in which NSKeyedArchiver stores an NSURL. The numbers are indexes into $objects:
// the root is object 1, the URL; its NS.relative 2 leads to the text, its $class 3 to the class
// entry, and NS.base 0 to "$null", no base URL.
QByteArray keyedArchiveOfUrl(const QString& url)
{
    QVariantMap top { { QStringLiteral("root"), QVariant(qlonglong(1)) } };
    QVariantMap urlObject { { QStringLiteral("NS.base"), QVariant(qlonglong(0)) },
        { QStringLiteral("NS.relative"), QVariant(qlonglong(2)) },
        { QStringLiteral("$class"), QVariant(qlonglong(3)) } };
    QVariantList objects { QStringLiteral("$null"), urlObject, url,
        QVariantMap { { QStringLiteral("$classname"), QStringLiteral("NSURL") } } };
    return PropertyList::toBinary(QVariantMap { { QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver") },
        { QStringLiteral("$version"), qlonglong(100000) }, { QStringLiteral("$objects"), objects },
        { QStringLiteral("$top"), top } });
}

} // namespace

TEST(LogDatabaseDiscovery, MacLoggerDXLocationForms)
{
    struct Case {
        QVariant stored;
        std::optional<QString> expected; // relative to home when it starts without "/"
    };
    // A path may be stored plain, as a file URL with percent escapes ("My%20Log" becomes "My
    // Log"), with a tilde, or as an archived URL. A URL that isn't a file, an empty string, a
    // number and bytes that are no archive give nothing.
    const QList<Case> cases {
        { QStringLiteral("/Users/op/Documents/MLDX_Logs/MacLoggerDX.sql"),
            QStringLiteral("/Users/op/Documents/MLDX_Logs/MacLoggerDX.sql") },
        { QStringLiteral("file:///Users/op/My%20Log.sql"), QStringLiteral("/Users/op/My Log.sql") },
        { QStringLiteral("~/log.sql"), QStringLiteral("~/log.sql") },
        { keyedArchiveOfUrl(QStringLiteral("file:///Volumes/Data/mldx.sql")),
            QStringLiteral("/Volumes/Data/mldx.sql") },
        { keyedArchiveOfUrl(QStringLiteral("https://example.org/log.sql")), std::nullopt },
        { QString(), std::nullopt },
        { QVariant(qlonglong(12)), std::nullopt },
        { QByteArray("not an archive"), std::nullopt },
    };
    for (bool binary : { false, true }) {
        for (const Case& c : cases) {
            TempHome home;
            writePlist(home, domainPlist(kMacLoggerDX),
                QVariantMap { { QStringLiteral("qso_data_source_sql_db_path"), c.stored } }, binary);
            Discovery d(QStringLiteral("MacLoggerDX"));
            std::optional<QString> expected = c.expected;
            // The tilde can be replaced only here, as each round has a new home: "~/log.sql"
            // without it is "/log.sql", which is added to the home path.
            if (expected && expected->startsWith(QLatin1Char('~')))
                expected = home.path() + expected->mid(1);
            EXPECT_EQ(d.run(), expected) << c.stored.toString().toStdString();
        }
    }
}

TEST(LogDatabaseDiscovery, RUMlogHfsPath)
{
    // "Data" isn't the start volume, so it lands under /Volumes, and the "/" inside the HFS name
    // "2024/25 log" turns into ":", because POSIX keeps "/" as its separator. A leading colon
    // marks a relative path, which is refused.
    const QList<std::pair<QString, std::optional<QString>>> cases {
        { QStringLiteral("Macintosh HD:Users:op:Documents:RUMlog.db"),
            QStringLiteral("/Users/op/Documents/RUMlog.db") },
        { QStringLiteral("Data:Logs:2024/25 log"), QStringLiteral("/Volumes/Data/Logs/2024:25 log") },
        { QStringLiteral(":relative:log.db"), std::nullopt },
        { QString(), std::nullopt },
    };
    for (const auto& [hfs, expected] : cases) {
        TempHome home;
        writePlist(home, domainPlist(kRumLogOwn), QVariantMap { { QStringLiteral("LogName"), hfs } }, true);
        Discovery d(QStringLiteral("RUMlog"));
        EXPECT_EQ(d.run(), expected) << hfs.toStdString();
    }
}

TEST(LogDatabaseDiscovery, RUMlogNGBookmarkInContainer)
{
    TempHome home;
    const QString db = home.write(QStringLiteral("Documents/RUMlogNG/My Log.rlog"), "x");
    // The absolute path begins with "/", which would otherwise give an empty first component.
    QStringList components = db.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    writePlist(home, containerPlist(kRUMlogNG),
        QVariantMap { { QStringLiteral("LogFileUrlStringSecured"), makeBookmark(components) } }, false);
    {
        Discovery d(QStringLiteral("RUMlogNG"));
        EXPECT_EQ(d.run(), db);
    }
    // The same bookmark after the file was deleted can't be resolved.
    QFile::remove(db);
    Discovery d(QStringLiteral("RUMlogNG"));
    EXPECT_EQ(d.run(), std::nullopt);
}

TEST(LogDatabaseDiscovery, AetherTakesTheLastDocument)
{
    struct Case {
        QVariant list;
        LogDatabaseDiscovery::Outcome outcome;
        QString path;
    };
    using O = LogDatabaseDiscovery::Outcome;
    // Only the last entry counts: when it isn't a string the outcome is NoPath, with no return to
    // the usable first entry. An empty list or a value that is no list is NothingFound.
    const QList<Case> cases {
        { QVariantList { QStringLiteral("/a/first.aether"), QStringLiteral("/b/second.aether") }, O::Found,
            QStringLiteral("/b/second.aether") },
        { QVariantList { QStringLiteral("/a/first.aether"), qlonglong(3) }, O::NoPath, QString() },
        { QVariantList {}, O::NothingFound, QString() },
        { QStringLiteral("/not/a/list"), O::NothingFound, QString() },
    };
    for (const Case& c : cases) {
        TempHome home;
        writePlist(
            home, domainPlist(kAether), QVariantMap { { QStringLiteral("LastOpenDocumentsKey"), c.list } }, true);
        const auto result = LogDatabaseDiscovery::find(LoggingProgram::Aether);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.path, c.path);
        Discovery d(QStringLiteral("Aether"));
        EXPECT_EQ(d.run(), c.outcome == O::Found ? std::optional<QString>(c.path) : std::nullopt);
    }
}

TEST(LogDatabaseDiscovery, NothingFoundRemovesLogFile)
{
    // No preferences at all, and the wrong program's preferences, for every name.
    for (const char* name : { "MacLoggerDX", "RUMlog", "RUMlogNG", "Aether", "None", "", "rumlog" }) {
        TempHome home;
        writePlist(home, domainPlist(QStringLiteral("unrelated.domain")),
            QVariantMap { { QStringLiteral("LogName"), QStringLiteral("Macintosh HD:x") } }, false);
        Discovery d(QString::fromLatin1(name));
        EXPECT_EQ(d.run(), std::nullopt) << name;
    }
    // Keys of the wrong kind.
    TempHome home;
    // RUMlog needs a string and RUMlogNG bookmark bytes; here they get a list and a plain path.
    writePlist(home, domainPlist(kRumLogOwn), QVariantMap { { QStringLiteral("LogName"), QVariantList {} } }, false);
    writePlist(home, containerPlist(kRUMlogNG),
        QVariantMap { { QStringLiteral("LogFileUrlStringSecured"), QStringLiteral("/x.db") } }, false);
    for (const char* name : { "RUMlog", "RUMlogNG" }) {
        Discovery d(QString::fromLatin1(name));
        EXPECT_EQ(d.run(), std::nullopt) << name;
    }
}

TEST(LogDatabaseDiscovery, DamagedPreferencesFindNothing)
{
    const QByteArray valid
        = PropertyList::toBinary(QVariantMap { { QStringLiteral("LogName"), QStringLiteral("Macintosh HD:a") } });
    QList<QByteArray> damaged { randomBytes(4096, 1), QByteArray("bplist00") + randomBytes(600, 2),
        QByteArray("<?xml version=\"1.0\"?><plist><dict><key>LogName</key>"), QByteArray() };
    // A binary property list ends with a trailer that locates its objects, so every shortened copy
    // has lost it. The bound leaves out the full length, which would be valid.
    for (int cut = 1; cut < valid.size(); cut += 3)
        damaged.append(valid.left(cut));
    for (const QByteArray& bytes : damaged) {
        TempHome home;
        for (const QString& domain : { kMacLoggerDX, kRumLogOwn, kAether })
            home.write(domainPlist(domain), bytes);
        home.write(containerPlist(kRUMlogNG), bytes);
        for (auto program :
            { LoggingProgram::MacLoggerDX, LoggingProgram::RUMlog, LoggingProgram::RUMlogNG, LoggingProgram::Aether })
            EXPECT_EQ(LogDatabaseDiscovery::find(program).outcome, LogDatabaseDiscovery::Outcome::NothingFound);
    }
}

TEST(LogDatabaseDiscovery, ConstructorDiscoversBeforeLoading)
{
    TempHome home;
    // In place before the Logger, because the debug line looked for below is written during
    // construction.
    LogCapture log;
    writePlist(home, domainPlist(kAether),
        QVariantMap { { QStringLiteral("LastOpenDocumentsKey"), QVariantList { QStringLiteral("/logs/a.aether") } } },
        false);
    const QString app = installApp(home, QStringLiteral("Applications"), QStringLiteral("Aether"));
    home.write(
        QStringLiteral("Applications/Aether.app/Contents/Resources/cty.csv"), "K,United States,291,5,8,,,,,K;\r\n");
    TestPlatform p;
    p.settings->set(QStringLiteral("Logger"), QStringLiteral("Aether"));
    // The program name comes from the "Logger" setting. As "Log File" isn't set, the constructor
    // searches and stores there what it finds.
    Logger logger(p.platform);
    EXPECT_EQ(logger.dbFile(), QStringLiteral("/logs/a.aether"));
    EXPECT_EQ(p.settings->string(QStringLiteral("Log File")), QStringLiteral("/logs/a.aether"));
    EXPECT_TRUE(logged(log, "DEBUG", QStringLiteral("dbFile = /logs/a.aether")));
    EXPECT_TRUE(p.alerts.shown().empty());
    Q_UNUSED(app);
}

TEST(LogDatabaseDiscovery, SetLogFileIsNeverSearched)
{
    TempHome home;
    writePlist(home, domainPlist(kAether),
        QVariantMap { { QStringLiteral("LastOpenDocumentsKey"), QVariantList { QStringLiteral("/logs/a.aether") } } },
        false);
    TestPlatform p;
    p.settings->set(QStringLiteral("Logger"), QStringLiteral("Aether"));
    // A stored path wins over Aether's own list, even though a search would find /logs/a.aether.
    p.settings->set(QStringLiteral("Log File"), QStringLiteral("/mine.db"));
    Logger logger(p.platform);
    EXPECT_EQ(logger.dbFile(), QStringLiteral("/mine.db"));
}

TEST(PlatformLayers, HfsPathToPosix)
{
    // A trailing colon is dropped, so "Macintosh HD:Users:" is /Users, and a volume name alone is
    // its root. An empty component, as in "Backup::log.db", makes the whole path invalid.
    const QList<std::pair<QString, std::optional<QString>>> cases {
        { QStringLiteral("Macintosh HD:Users:op:log.db"), QStringLiteral("/Users/op/log.db") },
        { QStringLiteral("Macintosh HD"), QStringLiteral("/") },
        { QStringLiteral("Macintosh HD:Users:"), QStringLiteral("/Users") },
        { QStringLiteral("Backup:log.db"), QStringLiteral("/Volumes/Backup/log.db") },
        { QStringLiteral("Backup"), QStringLiteral("/Volumes/Backup") },
        { QStringLiteral("Backup:a/b"), QStringLiteral("/Volumes/Backup/a:b") },
        { QStringLiteral("Backup::log.db"), std::nullopt },
        { QStringLiteral(":log.db"), std::nullopt },
        { QString(), std::nullopt },
    };
    for (const auto& [hfs, posix] : cases)
        EXPECT_EQ(hfsPathToPosix(hfs), posix) << hfs.toStdString();
}

TEST(PlatformLayers, DamagedBookmarksResolveToNothing)
{
    TempHome home;
    const QString file = home.write(QStringLiteral("log.db"), "x");
    const QByteArray good = makeBookmark(file.split(QLatin1Char('/'), Qt::SkipEmptyParts));
    // If even the intact bookmark didn't resolve, the checks below would pass for the wrong
    // reason, so the test stops here.
    ASSERT_EQ(resolveBookmark(good), file);
    EXPECT_EQ(resolveBookmark(makeBookmark({})), std::nullopt);

    for (int cut = 0; cut < good.size(); ++cut)
        EXPECT_EQ(resolveBookmark(good.left(cut)), std::nullopt) << cut;
    for (unsigned seed = 0; seed < 200; ++seed) {
        EXPECT_EQ(resolveBookmark(randomBytes(int(seed % 300), seed)), std::nullopt);
        // Valid header, random body: offsets pointing anywhere.
        QByteArray mangled = good;
        // The first 48 bytes, the header, stay as they are; behind them every fifth byte is
        // replaced, for seed 2 those at 48, 53, 58 and so on. The result isn't compared, since a
        // change may hit a byte that doesn't matter; the call only has to return.
        const QByteArray noise = randomBytes(mangled.size() - 48, seed);
        for (int i = 48; i < mangled.size(); ++i)
            if ((seed + unsigned(i)) % 5 == 0)
                mangled[i] = noise[i - 48];
        (void)resolveBookmark(mangled);
    }
    // A table of contents that names itself as the next one is followed a bounded number of times.
    QByteArray loop = makeBookmark({ QStringLiteral("x") });
    // The number at byte 48 is the offset of the table of contents, counted from byte 48. Twelve
    // bytes into the table stands the offset of the next one, which is set to the table's own, so
    // following it leads back here.
    const quint32 toc = qFromLittleEndian<quint32>(loop.constData() + 48);
    qToLittleEndian<quint32>(toc, loop.data() + 48 + toc + 12);
    qToLittleEndian<quint32>(0x2002, loop.data() + 48 + toc + 20);
    EXPECT_EQ(resolveBookmark(loop), std::nullopt);
}

TEST(PlatformLayers, WorkspaceFindsBundlesOneLevelDeep)
{
    TempHome home;
    EXPECT_EQ(Workspace::applicationPath(QStringLiteral("RUMlog")), std::nullopt);
    const QString nested = installApp(home, QStringLiteral("Applications/Ham Radio"), QStringLiteral("RUMlog"));
    // Two folders below Applications, one more than the search goes, so Aether isn't found.
    installApp(home, QStringLiteral("Applications/a/b"), QStringLiteral("Aether"));
    EXPECT_EQ(Workspace::applicationPath(QStringLiteral("RUMlog")), nested);
    EXPECT_EQ(Workspace::applicationPath(QStringLiteral("Aether")), std::nullopt);
    // The bundle directly in Applications wins over the one in the subfolder, though it was added
    // later.
    const QString direct = installApp(home, QStringLiteral("Applications"), QStringLiteral("RUMlog"));
    EXPECT_EQ(Workspace::applicationPath(QStringLiteral("RUMlog")), direct);
    EXPECT_EQ(Workspace::applicationPath(QStringLiteral("rumlog")), std::nullopt);
    // A name isn't a path: taken from "Applications/a", "../RUMlog.app" would reach the bundle
    // just installed.
    EXPECT_EQ(Workspace::applicationPath(QStringLiteral("../RUMlog")), std::nullopt);
}
