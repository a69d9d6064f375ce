#include "TestSupport.h"
#include "platform/PropertyList.h"
#include "platform/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using qm::Settings;

namespace {

struct Store {
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/prefs/org.quellmark.quellmark.plist");
    std::unique_ptr<Settings> settings = std::make_unique<Settings>(path);
    void reopen() { settings = std::make_unique<Settings>(path); }
};

} // namespace

TEST(SettingsReading, IntegerRules)
{
    struct Case {
        QVariant value;
        qlonglong expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("4532"), 4532},
        {QStringLiteral("  12abc"), 12},
        {QStringLiteral("-7"), -7},
        {QStringLiteral("+8x"), 8},
        {QStringLiteral("abc"), 0},
        {QStringLiteral(""), 0},
        {QStringLiteral("99999999999999999999999"), std::numeric_limits<qlonglong>::max()},
        {true, 1},
        {false, 0},
        {qlonglong(42), 42},
        {3.9, 3},
        {QByteArray("12"), 0},
        {QVariantList{1}, 0},
        {QVariant(), 0},
    };
    Store s;
    for (const auto& c : cases) {
        s.settings->set(QStringLiteral("k"), c.value);
        EXPECT_EQ(s.settings->integer(QStringLiteral("k")), c.expected) << c.value.toString().toStdString();
    }
}

TEST(SettingsReading, BooleanRules)
{
    struct Case {
        QVariant value;
        bool expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("YES"), true},   {QStringLiteral("yes"), true},  {QStringLiteral("true"), true},
        {QStringLiteral("T"), true},     {QStringLiteral("1"), true},    {QStringLiteral("007"), true},
        {QStringLiteral(" -3"), true},   {QStringLiteral("NO"), false},  {QStringLiteral("false"), false},
        {QStringLiteral("0"), false},    {QStringLiteral("000"), false}, {QStringLiteral(""), false},
        {QStringLiteral("on"), false},   {qlonglong(2), true},           {qlonglong(0), false},
        {0.5, true},                     {true, true},                   {false, false},
        {QByteArray("YES"), false},      {QVariant(), false},
    };
    Store s;
    for (const auto& c : cases) {
        s.settings->set(QStringLiteral("k"), c.value);
        EXPECT_EQ(s.settings->boolean(QStringLiteral("k")), c.expected) << c.value.toString().toStdString();
    }
}

TEST(SettingsReading, StringUrlAndKinds)
{
    qm::test::TempHome home;
    Store s;
    s.settings->set(QStringLiteral("dir"), QStringLiteral("~/Library/WSJT-X"));
    EXPECT_EQ(s.settings->url(QStringLiteral("dir")), home.path() + QStringLiteral("/Library/WSJT-X"));
    s.settings->set(QStringLiteral("dir"), QStringLiteral("file:///tmp/a%20b"));
    EXPECT_EQ(s.settings->url(QStringLiteral("dir")), QStringLiteral("/tmp/a b"));
    s.settings->set(QStringLiteral("dir"), QStringLiteral("/abs/path"));
    EXPECT_EQ(s.settings->url(QStringLiteral("dir")), QStringLiteral("/abs/path"));
    s.settings->set(QStringLiteral("dir"), qlonglong(3));
    EXPECT_FALSE(s.settings->url(QStringLiteral("dir")).has_value());

    s.settings->set(QStringLiteral("n"), qlonglong(1025));
    EXPECT_EQ(s.settings->string(QStringLiteral("n")), QStringLiteral("1025"));
    s.settings->set(QStringLiteral("d"), QByteArray("xy"));
    EXPECT_FALSE(s.settings->string(QStringLiteral("d")).has_value());
    EXPECT_EQ(s.settings->data(QStringLiteral("d")), QByteArray("xy"));

    s.settings->set(QStringLiteral("list"), QStringList{QStringLiteral("JT65"), QStringLiteral("FT8")});
    EXPECT_EQ(s.settings->stringArray(QStringLiteral("list")), (QStringList{QStringLiteral("JT65"), QStringLiteral("FT8")}));
    s.settings->set(QStringLiteral("list"), QVariantList{QStringLiteral("JT65"), qlonglong(3)});
    EXPECT_FALSE(s.settings->stringArray(QStringLiteral("list")).has_value());
    EXPECT_FALSE(s.settings->dictionary(QStringLiteral("list")).has_value());
}

TEST(SettingsReading, AbsentKeysAndRegisteredDefaults)
{
    Store s;
    EXPECT_FALSE(s.settings->string(QStringLiteral("Call")).has_value());
    EXPECT_EQ(s.settings->integer(QStringLiteral("Listen Port")), 0);
    EXPECT_FALSE(s.settings->boolean(QStringLiteral("Log QSOs")));
    EXPECT_FALSE(s.settings->url(QStringLiteral("WSJTX directory")).has_value());

    s.settings->registerDefaults({{QStringLiteral("Logger"), QStringLiteral("None")},
                                  {QStringLiteral("Skip version"), QString("")}});
    EXPECT_EQ(s.settings->string(QStringLiteral("Logger")), QStringLiteral("None"));
    EXPECT_FALSE(s.settings->isStored(QStringLiteral("Logger")));
    EXPECT_EQ(s.settings->string(QStringLiteral("Skip version")), QString(""));

    s.settings->set(QStringLiteral("Logger"), QStringLiteral("RUMlog"));
    EXPECT_EQ(s.settings->string(QStringLiteral("Logger")), QStringLiteral("RUMlog"));
    s.settings->remove(QStringLiteral("Logger"));
    EXPECT_EQ(s.settings->string(QStringLiteral("Logger")), QStringLiteral("None"));

    // Registered defaults never reach the file.
    s.settings->set(QStringLiteral("Call"), QStringLiteral("K1ABC"));
    s.reopen();
    EXPECT_FALSE(s.settings->object(QStringLiteral("Logger")).isValid());
    EXPECT_EQ(s.settings->string(QStringLiteral("Call")), QStringLiteral("K1ABC"));
}

TEST(SettingsFile, EveryKindSurvivesAReload)
{
    Store s;
    const QDateTime when = QDateTime::fromString(QStringLiteral("2026-12-17T10:11:12Z"), Qt::ISODate);
    const QVariantMap values = {
        {QStringLiteral("text"), QStringLiteral("Grüße \"<&>\"")},
        {QStringLiteral("int"), qlonglong(4532)},
        {QStringLiteral("real"), 2.5},
        {QStringLiteral("bool"), true},
        {QStringLiteral("data"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("date"), when},
        {QStringLiteral("list"), QVariantList{QStringLiteral("JT65"), QStringLiteral("JT9")}},
        {QStringLiteral("dict"), QVariantMap{{QStringLiteral("a"), qlonglong(1)}}},
    };
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        s.settings->set(it.key(), it.value());
    s.reopen();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        EXPECT_EQ(s.settings->storedObject(it.key()), it.value()) << it.key().toStdString();
}

TEST(SettingsFile, DamagedFileIsSetAsideAndLogged)
{
    qm::test::LogCapture log;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/s.plist");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?><plist><dict><key>a</key>");
    }
    Settings settings(path);
    EXPECT_FALSE(settings.isStored(QStringLiteral("a")));
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".damaged")));
    EXPECT_TRUE(log.contains(QStringLiteral("is damaged")));
    settings.set(QStringLiteral("Call"), QStringLiteral("K1ABC"));
    Settings again(path);
    EXPECT_EQ(again.string(QStringLiteral("Call")), QStringLiteral("K1ABC"));
}

TEST(SettingsFile, CrashBetweenWritesKeepsTheLastWholeFile)
{
    Store s;
    s.settings->set(QStringLiteral("Call"), QStringLiteral("K1ABC"));
    // A write that died before its rename leaves only a temporary file beside the real one.
    const QString dirPath = QFileInfo(s.path).absolutePath();
    QFile partial(dirPath + QStringLiteral("/org.quellmark.quellmark.plist.Ab12Cd"));
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    partial.write("<?xml version=\"1.0\"?><plist><dict><key>Call</key><string>W");
    partial.close();
    s.reopen();
    EXPECT_EQ(s.settings->string(QStringLiteral("Call")), QStringLiteral("K1ABC"));
    // And no write leaves a temporary file behind.
    s.settings->set(QStringLiteral("Grid"), QStringLiteral("FN42"));
    const QStringList files = QDir(dirPath).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 2) << files.join(QLatin1Char(',')).toStdString();
}

TEST(SettingsObservers, OldAndNewStoredValues)
{
    Store s;
    s.settings->registerDefaults({{QStringLiteral("Logger"), QStringLiteral("None")}});
    std::vector<std::pair<QVariant, QVariant>> seen;
    const auto id = s.settings->observe(QStringLiteral("Logger"),
                                        [&](const QVariant& o, const QVariant& n) { seen.emplace_back(o, n); });
    s.settings->set(QStringLiteral("Other"), qlonglong(1));
    s.settings->set(QStringLiteral("Logger"), QStringLiteral("RUMlog"));
    s.settings->set(QStringLiteral("Logger"), QStringLiteral("RUMlog")); // same value again still reports
    s.settings->remove(QStringLiteral("Logger"));
    s.settings->unobserve(id);
    s.settings->set(QStringLiteral("Logger"), QStringLiteral("Aether"));

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].first.isValid()); // a registered default is not a stored value
    EXPECT_EQ(seen[0].second, QStringLiteral("RUMlog"));
    EXPECT_EQ(seen[1].first, QStringLiteral("RUMlog"));
    EXPECT_EQ(seen[1].second, QStringLiteral("RUMlog"));
    EXPECT_EQ(seen[2].first, QStringLiteral("RUMlog"));
    EXPECT_FALSE(seen[2].second.isValid());
}

TEST(SettingsObservers, ObserverMayWriteTheStore)
{
    Store s;
    int calls = 0;
    s.settings->observe(QStringLiteral("Logger"), [&](const QVariant&, const QVariant&) {
        ++calls;
        s.settings->set(QStringLiteral("Log File"), QStringLiteral("/x.db"));
        EXPECT_EQ(s.settings->string(QStringLiteral("Logger")), QStringLiteral("RUMlog"));
    });
    s.settings->set(QStringLiteral("Logger"), QStringLiteral("RUMlog"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.settings->string(QStringLiteral("Log File")), QStringLiteral("/x.db"));
}
