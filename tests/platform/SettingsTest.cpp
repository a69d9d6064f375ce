#include "platform/Settings.h"
#include "NestedPlist.h"
#include "TestSupport.h"
#include "platform/PropertyList.h"
#include "platform/SettingsMerge.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

using qm::Settings;

namespace {

struct Store {
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/prefs/org.quellmark.quellmark.plist");
    std::unique_ptr<Settings> settings = std::make_unique<Settings>(path);
    void reopen() { settings = std::make_unique<Settings>(path); }
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lowers the size of the largest file this process may write, as a full file system refuses whatever
// goes past its last free block: a write beyond the limit fails with EFBIG (the signal that would end
// the process meanwhile is ignored). Works alike for root and other users, with no file system to mount.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &m_oldAction);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        sigaction(SIGXFSZ, &m_oldAction, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old {};
    struct sigaction m_oldAction = {};
};

enum class Rewrite { Replace, InPlace };

// Another program writing the settings file: an editor or sync tool that writes a new file and renames
// it over the old one, or one that rewrites the file where it is.
void writeElsewhere(const QString& path, const QVariantMap& values, Rewrite how)
{
    const QByteArray bytes = qm::PropertyList::toXml(values);
    const QString target = how == Rewrite::Replace ? path + QStringLiteral(".elsewhere") : path;
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    if (how == Rewrite::Replace) {
        ASSERT_EQ(std::rename(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    }
}

QVariantMap valuesInFile(const QString& path)
{
    return qm::PropertyList::read(fileBytes(path)).value_or(QVariant()).toMap();
}

struct SeenChange {
    QString key;
    QVariant oldValue, newValue;
    bool onMainThread;
    bool operator==(const SeenChange&) const = default;
};

void PrintTo(const SeenChange& c, std::ostream* os)
{
    const auto text
        = [](const QVariant& v) { return v.isValid() ? v.toString().toStdString() : std::string("(absent)"); };
    *os << c.key.toStdString() << ": " << text(c.oldValue) << " -> " << text(c.newValue)
        << (c.onMainThread ? "" : " (not on the main thread)");
}

// Records every change of 'keys' that reaches the store's observers while it lives.
class ChangeRecorder {
public:
    ChangeRecorder(Settings& settings, const QStringList& keys)
        : m_settings(settings)
    {
        for (const QString& key : keys)
            m_ids.push_back(settings.observe(key, [this, key](const QVariant& o, const QVariant& n) {
                seen.push_back({ key, o, n, QThread::currentThread() == QCoreApplication::instance()->thread() });
            }));
    }
    ~ChangeRecorder()
    {
        for (const Settings::ObserverId id : m_ids)
            m_settings.unobserve(id);
    }
    ChangeRecorder(const ChangeRecorder&) = delete;
    ChangeRecorder& operator=(const ChangeRecorder&) = delete;

    std::vector<SeenChange> seen;

private:
    Settings& m_settings;
    std::vector<Settings::ObserverId> m_ids;
};

} // namespace

TEST(SettingsReading, IntegerRules)
{
    struct Case {
        QVariant value;
        qlonglong expected;
    };
    const std::vector<Case> cases = {
        { QStringLiteral("4532"), 4532 },
        { QStringLiteral("  12abc"), 12 },
        { QStringLiteral("-7"), -7 },
        { QStringLiteral("+8x"), 8 },
        { QStringLiteral("abc"), 0 },
        { QStringLiteral(""), 0 },
        { QStringLiteral("99999999999999999999999"), std::numeric_limits<qlonglong>::max() },
        { true, 1 },
        { false, 0 },
        { qlonglong(42), 42 },
        { 3.9, 3 },
        { QByteArray("12"), 0 },
        { QVariantList { 1 }, 0 },
        { QVariant(), 0 },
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
        { QStringLiteral("YES"), true },
        { QStringLiteral("yes"), true },
        { QStringLiteral("true"), true },
        { QStringLiteral("T"), true },
        { QStringLiteral("1"), true },
        { QStringLiteral("007"), true },
        { QStringLiteral(" -3"), true },
        { QStringLiteral("NO"), false },
        { QStringLiteral("false"), false },
        { QStringLiteral("0"), false },
        { QStringLiteral("000"), false },
        { QStringLiteral(""), false },
        { QStringLiteral("on"), false },
        { qlonglong(2), true },
        { qlonglong(0), false },
        { 0.5, true },
        { true, true },
        { false, false },
        { QByteArray("YES"), false },
        { QVariant(), false },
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

    s.settings->set(QStringLiteral("list"), QStringList { QStringLiteral("JT65"), QStringLiteral("FT8") });
    EXPECT_EQ(s.settings->stringArray(QStringLiteral("list")),
        (QStringList { QStringLiteral("JT65"), QStringLiteral("FT8") }));
    s.settings->set(QStringLiteral("list"), QVariantList { QStringLiteral("JT65"), qlonglong(3) });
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

    s.settings->registerDefaults(
        { { QStringLiteral("Logger"), QStringLiteral("None") }, { QStringLiteral("Skip version"), QString("") } });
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
        { QStringLiteral("text"), QStringLiteral("Grüße \"<&>\"") },
        { QStringLiteral("int"), qlonglong(4532) },
        { QStringLiteral("real"), 2.5 },
        { QStringLiteral("bool"), true },
        { QStringLiteral("data"), QByteArray("\x00\x01\xff", 3) },
        { QStringLiteral("date"), when },
        { QStringLiteral("list"), QVariantList { QStringLiteral("JT65"), QStringLiteral("JT9") } },
        { QStringLiteral("dict"), QVariantMap { { QStringLiteral("a"), qlonglong(1) } } },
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

TEST(SettingsFile, DeeplyNestedFileIsSetAsideAsDamaged)
{
    qm::test::LogCapture log;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/s.plist");
    const QByteArray deep = qm::test::nestedBinaryPlist(30'000);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(deep);
    }
    Settings settings(path);
    EXPECT_FALSE(settings.isStored(QStringLiteral("Call")));
    EXPECT_EQ(fileBytes(path + QStringLiteral(".damaged")), deep);
    EXPECT_TRUE(log.contains(QStringLiteral("is damaged")));
}

// A full disk, or any write that can't finish, leaves the last whole file as it was: no short file
// takes its place. The change stays in use and reaches the file with the next write that succeeds.
TEST(SettingsFile, WriteThatCannotFinishKeepsThePreviousFile)
{
    const struct {
        const char* name;
        rlim_t limit;
    } cases[] = {
        { "part of the new file fits", 32 * 1024 },
        { "not one byte fits", 0 },
    };
    for (const auto& c : cases) {
        qm::test::LogCapture log;
        Store s;
        s.settings->set(QStringLiteral("Call"), QStringLiteral("K1ABC"));
        s.settings->set(QStringLiteral("Grid"), QStringLiteral("FN42"));
        const QByteArray before = fileBytes(s.path);
        ASSERT_FALSE(before.isEmpty());
        const QString notes(256 * 1024, QLatin1Char('x'));
        {
            const FileSizeLimit limit(c.limit);
            s.settings->set(QStringLiteral("Notes"), notes);
        }
        EXPECT_EQ(fileBytes(s.path), before) << c.name;
        const QStringList files = QDir(QFileInfo(s.path).absolutePath()).entryList(QDir::Files);
        EXPECT_EQ(files, QStringList { QFileInfo(s.path).fileName() }) << c.name;
        if (c.limit > 0) { // with no byte to spare the log can't be written either
            const QStringList lines = log.lines();
            EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
                return line.contains(QStringLiteral("ERROR"))
                    && line.contains(QStringLiteral("Can't write settings file")) && line.contains(s.path);
            })) << lines.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_EQ(s.settings->string(QStringLiteral("Notes")), notes) << c.name;

        s.settings->set(QStringLiteral("Logger"), QStringLiteral("RUMlog"));
        s.reopen();
        EXPECT_EQ(s.settings->string(QStringLiteral("Notes")), notes) << c.name;
        EXPECT_EQ(s.settings->string(QStringLiteral("Logger")), QStringLiteral("RUMlog")) << c.name;
        EXPECT_EQ(s.settings->string(QStringLiteral("Grid")), QStringLiteral("FN42")) << c.name;
    }
}

// Another program (an editor, a second copy, a sync tool) changes the file while this one runs. A write
// from here puts back only what was changed here, over what the file holds then, and what the other
// program changed is taken in as if it had been changed here.
TEST(SettingsOutsideChanges, WriteKeepsWhatAnotherProgramChanged)
{
    for (const Rewrite how : { Rewrite::Replace, Rewrite::InPlace }) {
        Store s;
        s.settings->set(QStringLiteral("Call"), QStringLiteral("K1ABC"));
        s.settings->set(QStringLiteral("Grid"), QStringLiteral("FN42"));
        s.settings->set(QStringLiteral("Log File"), QStringLiteral("/old.db"));
        ChangeRecorder recorder(*s.settings,
            { QStringLiteral("Grid"), QStringLiteral("Log File"), QStringLiteral("Listen Port"),
                QStringLiteral("Logger") });

        QVariantMap elsewhere = valuesInFile(s.path);
        elsewhere.insert(QStringLiteral("Grid"), QStringLiteral("JO62"));
        elsewhere.remove(QStringLiteral("Log File"));
        elsewhere.insert(QStringLiteral("Listen Port"), QStringLiteral("4532"));
        writeElsewhere(s.path, elsewhere, how);

        s.settings->set(QStringLiteral("Logger"), QStringLiteral("RUMlog"));

        QVariantMap expected = elsewhere;
        expected.insert(QStringLiteral("Logger"), QStringLiteral("RUMlog"));
        EXPECT_EQ(valuesInFile(s.path), expected);
        EXPECT_EQ(s.settings->string(QStringLiteral("Grid")), QStringLiteral("JO62"));
        EXPECT_FALSE(s.settings->isStored(QStringLiteral("Log File")));
        EXPECT_EQ(s.settings->integer(QStringLiteral("Listen Port")), 4532);
        const std::vector<SeenChange> expectedSeen = {
            { QStringLiteral("Grid"), QStringLiteral("FN42"), QStringLiteral("JO62"), true },
            { QStringLiteral("Listen Port"), QVariant(), QStringLiteral("4532"), true },
            { QStringLiteral("Log File"), QStringLiteral("/old.db"), QVariant(), true },
            { QStringLiteral("Logger"), QVariant(), QStringLiteral("RUMlog"), true },
        };
        EXPECT_EQ(recorder.seen, expectedSeen);
    }
}

// Two copies of the program on one file, each changing its own keys in turn: nothing either wrote is lost.
TEST(SettingsOutsideChanges, TwoCopiesOnOneFileLoseNothing)
{
    Store s;
    Settings second(s.path);
    for (int round = 0; round < 5; ++round) {
        s.settings->set(QStringLiteral("first %1").arg(round), qlonglong(round));
        second.set(QStringLiteral("second %1").arg(round), qlonglong(round));
    }
    const QVariantMap inFile = valuesInFile(s.path);
    EXPECT_EQ(inFile.size(), 10);
    s.reopen();
    for (int round = 0; round < 5; ++round) {
        EXPECT_EQ(s.settings->integer(QStringLiteral("first %1").arg(round)), round);
        EXPECT_EQ(s.settings->integer(QStringLiteral("second %1").arg(round)), round);
    }
    // Each copy took in the other's keys as it wrote; the second wrote last.
    EXPECT_EQ(second.integer(QStringLiteral("first 4")), 4);
}

// While the file is watched, a change made elsewhere reaches the observers on the main thread with no
// write from here: as a file put in place of the old one, and as the old file rewritten.
TEST(SettingsOutsideChanges, WatchedFileBringsChangesToObservers)
{
    for (const Rewrite how : { Rewrite::Replace, Rewrite::InPlace }) {
        Store s;
        s.settings->set(QStringLiteral("Call"), QStringLiteral("K1ABC"));
        s.settings->set(QStringLiteral("Logger"), QStringLiteral("RUMlog"));
        s.settings->watchFile();
        ChangeRecorder recorder(
            *s.settings, { QStringLiteral("Call"), QStringLiteral("Logger"), QStringLiteral("Grid") });
        // Its own writes bring nothing back.
        s.settings->set(QStringLiteral("Call"), QStringLiteral("K2ABC"));
        QTest::qWait(500);
        ASSERT_EQ(recorder.seen.size(), 1u);
        recorder.seen.clear();

        QVariantMap elsewhere = valuesInFile(s.path);
        elsewhere.insert(QStringLiteral("Logger"), QStringLiteral("Aether"));
        elsewhere.insert(QStringLiteral("Grid"), QStringLiteral("FN42"));
        writeElsewhere(s.path, elsewhere, how);

        EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.seen.size() >= 2; }, 20'000));
        QTest::qWait(300);
        const std::vector<SeenChange> expectedSeen = {
            { QStringLiteral("Grid"), QVariant(), QStringLiteral("FN42"), true },
            { QStringLiteral("Logger"), QStringLiteral("RUMlog"), QStringLiteral("Aether"), true },
        };
        EXPECT_EQ(recorder.seen, expectedSeen);
        EXPECT_EQ(s.settings->string(QStringLiteral("Logger")), QStringLiteral("Aether"));
        EXPECT_EQ(s.settings->string(QStringLiteral("Call")), QStringLiteral("K2ABC"));

        // The watch goes on after the file was replaced.
        elsewhere.insert(QStringLiteral("Grid"), QStringLiteral("JO62"));
        writeElsewhere(s.path, elsewhere, how);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return s.settings->string(QStringLiteral("Grid")) == QStringLiteral("JO62"); }, 20'000));
    }
}

// A file that is damaged (another program half way through writing it) changes nothing in use; the next
// write from here sets it aside, as at start-up, and writes every setting in use.
TEST(SettingsOutsideChanges, DamagedFileElsewhereChangesNothing)
{
    Store s;
    s.settings->set(QStringLiteral("Call"), QStringLiteral("K1ABC"));
    s.settings->watchFile();
    ChangeRecorder recorder(*s.settings, { QStringLiteral("Call") });
    const QByteArray half = fileBytes(s.path).left(60);
    {
        QFile f(s.path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(half);
    }
    QTest::qWait(600);
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(s.settings->string(QStringLiteral("Call")), QStringLiteral("K1ABC"));

    s.settings->set(QStringLiteral("Grid"), QStringLiteral("FN42"));
    EXPECT_EQ(fileBytes(s.path + QStringLiteral(".damaged")), half);
    EXPECT_EQ(valuesInFile(s.path),
        (QVariantMap {
            { QStringLiteral("Call"), QStringLiteral("K1ABC") }, { QStringLiteral("Grid"), QStringLiteral("FN42") } }));
}

// Another program rewriting the file where it is, in two halves 2 ms apart, while this one writes: the
// half-written file is read again until it parses, so nothing is set aside and the other program's key
// stays, in the file and in use.
TEST(SettingsOutsideChanges, AFileHalfWrittenElsewhereDuringAWriteIsWaitedFor)
{
    Store s;
    s.settings->set(QStringLiteral("Call"), QStringLiteral("K1ABC"));
    QVariantMap elsewhere = valuesInFile(s.path);
    elsewhere.insert(QStringLiteral("Grid"), QStringLiteral("JO62"));
    const QByteArray bytes = qm::PropertyList::toXml(elsewhere);
    const qsizetype half = bytes.size() / 2;

    QFile other(s.path);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    ASSERT_EQ(other.write(bytes.left(half)), half);
    std::thread rest([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        other.write(bytes.mid(half));
        other.close();
    });
    s.settings->set(QStringLiteral("Font Size"), qlonglong(14));
    rest.join();

    EXPECT_EQ(
        QDir(QFileInfo(s.path).absolutePath()).entryList(QDir::Files), QStringList { QFileInfo(s.path).fileName() });
    EXPECT_EQ(valuesInFile(s.path),
        (QVariantMap { { QStringLiteral("Call"), QStringLiteral("K1ABC") },
            { QStringLiteral("Grid"), QStringLiteral("JO62") }, { QStringLiteral("Font Size"), qlonglong(14) } }));
    EXPECT_EQ(s.settings->string(QStringLiteral("Grid")), QStringLiteral("JO62"));
}

namespace {

// A merge on a settings file of its own in a folder of its own, loaded.
struct MergeOnFile {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/s.plist");
    qm::SettingsMerge merge { path };
    QVariantMap inUse = merge.load();

    // This program's first change, written: "Call" K1ABC.
    void writeCall()
    {
        inUse.insert(QStringLiteral("Call"), QStringLiteral("K1ABC"));
        merge.write(inUse, QStringLiteral("Call"));
    }
};

} // namespace

// Another program's change that lands after a write has read the file and before its new file takes
// the old one's place: the write sees the file changed, merges again and keeps that change.
TEST(SettingsOutsideChanges, AChangeElsewhereDuringAWriteIsMergedAgain)
{
    const struct {
        const char* name;
        Rewrite how;
        QString key;
        QString value;
    } cases[] = {
        { "a new file renamed over it", Rewrite::Replace, QStringLiteral("Grid"), QStringLiteral("JO62") },
        { "rewritten where it is", Rewrite::InPlace, QStringLiteral("Grid"), QStringLiteral("JO62") },
        // The same size: only the time tells, or within one tick of the clock that stamps writes, the bytes.
        { "rewritten to the same size", Rewrite::InPlace, QStringLiteral("Call"), QStringLiteral("W1ABC") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MergeOnFile f;
        f.writeCall();

        int pauses = 0;
        f.merge.setPauseBeforeReplace([&] {
            if (pauses++ > 0)
                return;
            QVariantMap elsewhere = valuesInFile(f.path);
            elsewhere.insert(c.key, c.value);
            writeElsewhere(f.path, elsewhere, c.how);
        });
        f.inUse.insert(QStringLiteral("Font Size"), qlonglong(14));
        const std::vector<qm::SettingsChange> outside = f.merge.write(f.inUse, QStringLiteral("Font Size"));

        QVariantMap expected { { QStringLiteral("Call"), QStringLiteral("K1ABC") },
            { QStringLiteral("Font Size"), qlonglong(14) } };
        expected.insert(c.key, c.value);
        EXPECT_EQ(valuesInFile(f.path), expected);
        EXPECT_EQ(f.inUse, expected);
        ASSERT_EQ(outside.size(), 1u);
        EXPECT_EQ(outside[0].key, c.key);
        EXPECT_EQ(outside[0].newValue, QVariant(c.value));
        EXPECT_EQ(pauses, 2);
    }
}

// Another program's file put in place at the last moment, after every look this program takes at the
// file before its new one takes the old one's place: that file is not replaced unseen. Its change and
// this program's are both kept, in the file and in use, whether there was a file to replace or none
// yet, and on the road of a plain rename where the file system can't exchange two files.
TEST(SettingsOutsideChanges, AFilePutInPlaceJustBeforeTheNewOneIsMergedAgain)
{
    const struct {
        const char* name;
        bool fileAtRead;
        bool plainRename;
    } cases[] = {
        { "replacing a file", true, false },
        { "where there was none", false, false },
        { "replacing a file, plain rename", true, true },
        { "where there was none, plain rename", false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MergeOnFile f;
        QVariantMap expected;
        if (c.fileAtRead) {
            f.writeCall();
            expected = f.inUse;
        }

        f.merge.file().setPlainRenameOnly(c.plainRename);
        int placements = 0;
        f.merge.file().setBeforePlace([&] {
            if (placements++ > 0)
                return;
            QVariantMap elsewhere = valuesInFile(f.path);
            elsewhere.insert(QStringLiteral("Grid"), QStringLiteral("JO62"));
            writeElsewhere(f.path, elsewhere, Rewrite::Replace);
        });
        f.inUse.insert(QStringLiteral("Font Size"), 14.0);
        const std::vector<qm::SettingsChange> outside = f.merge.write(f.inUse, QStringLiteral("Font Size"));

        expected.insert(QStringLiteral("Grid"), QStringLiteral("JO62"));
        expected.insert(QStringLiteral("Font Size"), 14.0);
        EXPECT_EQ(valuesInFile(f.path), expected);
        EXPECT_EQ(f.inUse, expected);
        EXPECT_EQ(outside.size(), 1u);
        EXPECT_TRUE(!outside.empty() && outside[0].key == QStringLiteral("Grid"));
        EXPECT_EQ(placements, 2);
        EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("s.plist") });
    }
}

// A file that doesn't parse, put in place at the last moment, is set aside as a damaged file read before
// a write is, and the settings in use take its place.
TEST(SettingsOutsideChanges, ADamagedFilePutInPlaceJustBeforeTheNewOneIsSetAside)
{
    qm::test::LogCapture log;
    MergeOnFile f;
    f.writeCall();
    const QByteArray half = fileBytes(f.path).left(60);

    bool putThere = false;
    f.merge.file().setBeforePlace([&] {
        if (std::exchange(putThere, true))
            return;
        QFile other(f.path + QStringLiteral(".elsewhere"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write(half);
        other.close();
        ASSERT_EQ(
            std::rename(QFile::encodeName(other.fileName()).constData(), QFile::encodeName(f.path).constData()), 0);
    });
    f.inUse.insert(QStringLiteral("Font Size"), 14.0);
    f.merge.write(f.inUse, QStringLiteral("Font Size"));

    EXPECT_EQ(fileBytes(f.path + QStringLiteral(".damaged")), half);
    EXPECT_EQ(valuesInFile(f.path),
        (QVariantMap { { QStringLiteral("Call"), QStringLiteral("K1ABC") }, { QStringLiteral("Font Size"), 14.0 } }));
    EXPECT_TRUE(log.contains(QStringLiteral("is damaged")));
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files),
        (QStringList { QStringLiteral("s.plist"), QStringLiteral("s.plist.damaged") }));
}

// Another program that puts a new file in place before every new file of this one: no round replaces it
// unseen. Once the rounds run out, its last file stays, this program's change waits (logged) and goes
// in with the next write; none of the other program's keys is lost on the way.
TEST(SettingsOutsideChanges, AWriterThatNeverPausesKeepsItsFileAndTheChangeWaits)
{
    qm::test::LogCapture log;
    MergeOnFile f;
    f.writeCall();

    int written = 0;
    f.merge.file().setBeforePlace([&] {
        QVariantMap elsewhere = valuesInFile(f.path);
        elsewhere.insert(QStringLiteral("outside-%1").arg(written++), true);
        writeElsewhere(f.path, elsewhere, Rewrite::Replace);
    });
    f.inUse.insert(QStringLiteral("Font Size"), 14.0);
    f.merge.write(f.inUse, QStringLiteral("Font Size"));

    ASSERT_GT(written, 1);
    const QVariantMap left = valuesInFile(f.path);
    EXPECT_FALSE(left.contains(QStringLiteral("Font Size")));
    for (int n = 0; n < written; ++n)
        EXPECT_TRUE(left.contains(QStringLiteral("outside-%1").arg(n))) << n;
    EXPECT_TRUE(log.contains(QStringLiteral("kept changing elsewhere")));

    f.merge.file().setBeforePlace({});
    f.inUse.insert(QStringLiteral("Grid"), QStringLiteral("FN42"));
    f.merge.write(f.inUse, QStringLiteral("Grid"));
    QVariantMap expected = left;
    expected.insert(QStringLiteral("Font Size"), 14.0);
    expected.insert(QStringLiteral("Grid"), QStringLiteral("FN42"));
    EXPECT_EQ(valuesInFile(f.path), expected);
    EXPECT_EQ(f.inUse, expected);
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("s.plist") });
}

// A write that ends with its process (killed, power gone) leaves its temporary file beside the settings
// file. At start only those are removed: files of this program's temporary names that no write holds
// locked and that were neither written nor renamed within the last minute. The operator's own copies, and
// files named as earlier builds named their temporary files, stay whatever their age.
TEST(SettingsFile, StaleTemporaryFilesAreRemovedAtStart)
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/s.plist");
    // Every file here was made just now: the start is put later instead of the files earlier, as no
    // file's status-change time can be set back.
    const auto start = std::chrono::system_clock::now() + qm::SettingsFile::staleAge + 10s;
    const QString own = QStringLiteral("s.plist.") + QLatin1String(qm::SettingsFile::temporaryMarker);
    enum class Is { Old, Fresh, Locked, Folder };
    struct Case {
        QString name;
        Is is;
        bool removed;
    };
    std::vector<Case> cases = {
        { own + QStringLiteral("0123456789abcdef"), Is::Old, true },
        { own + QStringLiteral("ffffffffffffffff"), Is::Old, true },
        { own + QStringLiteral("0000000000000000"), Is::Old, true },
        { own + QStringLiteral("00000000000000a1"), Is::Fresh, false },
        { own + QStringLiteral("00000000000000b2"), Is::Locked, false },
        { own + QStringLiteral("00000000000000c3"), Is::Folder, false },
        { own + QStringLiteral("0123456789ABCDEF"), Is::Old, false },
        { own + QStringLiteral("0123456789abcde"), Is::Old, false },
        { own + QStringLiteral("0123456789abcdef0"), Is::Old, false },
        { own + QStringLiteral("0123456789abcdeg"), Is::Old, false },
        { own + QStringLiteral("0123456789abcdef.bak"), Is::Old, false },
        { QStringLiteral("t.plist.") + QLatin1String(qm::SettingsFile::temporaryMarker)
                + QStringLiteral("0123456789abcdef"),
            Is::Old, false },
        { QStringLiteral("s.plist"), Is::Old, false },
        { QStringLiteral("s.plist.damaged"), Is::Old, false },
        { QStringLiteral("s.plist.damaged-20260101120000000"), Is::Old, false },
        // Earlier builds' temporary names: a dot and a base-36 number, which an operator's copy may have too.
        { QStringLiteral("s.plist.1z141z3"), Is::Old, false },
        { QStringLiteral("s.plist.k9"), Is::Old, false },
    };
    for (const char* copy : { "bak", "old", "orig", "backup", "save", "sav", "1", "2", "prev", "copy", "keep", "tmp",
             "20261217" })
        cases.push_back({ QStringLiteral("s.plist.") + QLatin1String(copy), Is::Old, false });
    std::vector<std::unique_ptr<QFile>> locked;
    for (const auto& c : cases) {
        const QString file = dir.filePath(c.name);
        if (c.is == Is::Folder) {
            ASSERT_TRUE(QDir().mkdir(file));
            continue;
        }
        auto made = std::make_unique<QFile>(file);
        ASSERT_TRUE(made->open(QIODevice::WriteOnly));
        made->write("<?xml version=\"1.0\"?><plist><dict><key>Call</key><string>W");
        made->flush();
        if (c.is == Is::Fresh) {
            const timespec later[2] = { { 0, UTIME_OMIT }, { std::chrono::system_clock::to_time_t(start), 0 } };
            ASSERT_EQ(::futimens(made->handle(), later), 0);
        }
        if (c.is == Is::Locked) {
            ASSERT_EQ(::flock(made->handle(), LOCK_EX), 0);
            locked.push_back(std::move(made));
        }
    }

    EXPECT_EQ(qm::SettingsFile(path).removeStaleTemporaries(start), 3);
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(c.name)), !c.removed) << c.name.toStdString();
}

// A write names its temporary file so that a later start can tell it for the program's own.
TEST(SettingsFile, AWriteCutShortLeavesAFileTheCleanUpTakes)
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/s.plist");
    qm::SettingsFile file(path);
    QString temporary;
    file.setBeforePlace([&] {
        const QStringList names = QDir(dir.path()).entryList(QDir::Files);
        ASSERT_EQ(names.size(), 1);
        temporary = names.front();
        // What a killed write leaves: the file, without the lock that died with its process.
        ASSERT_TRUE(QFile::copy(dir.filePath(temporary), dir.filePath(temporary + QStringLiteral(".left"))));
    });
    ASSERT_EQ(file.write("<plist/>", {}), qm::SettingsFile::Written::Done);
    ASSERT_TRUE(QFile::rename(dir.filePath(temporary + QStringLiteral(".left")), dir.filePath(temporary)));

    EXPECT_EQ(file.removeStaleTemporaries(std::chrono::system_clock::now()), 0);
    EXPECT_EQ(file.removeStaleTemporaries(std::chrono::system_clock::now() + qm::SettingsFile::staleAge + 10s), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("s.plist") });
}

TEST(SettingsObservers, OldAndNewStoredValues)
{
    Store s;
    s.settings->registerDefaults({ { QStringLiteral("Logger"), QStringLiteral("None") } });
    std::vector<std::pair<QVariant, QVariant>> seen;
    const auto id = s.settings->observe(
        QStringLiteral("Logger"), [&](const QVariant& o, const QVariant& n) { seen.emplace_back(o, n); });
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
