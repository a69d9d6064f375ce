#include "LoggerFixtures.h"

#include "TestSupport.h"
#include "platform/PropertyList.h"

#include <SQLiteCpp/Database.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <random>

namespace qm::test {

QString writePlist(const TempHome& home, const QString& relative, const QVariant& value, bool binary)
{
    return home.write(relative, binary ? PropertyList::toBinary(value) : PropertyList::toXml(value));
}

QString domainPlist(const QString& domain)
{
    return QStringLiteral("Library/Preferences/") + domain + QStringLiteral(".plist");
}

QString containerPlist(const QString& id)
{
    return QStringLiteral("Library/Containers/") + id + QStringLiteral("/Data/Library/Preferences/") + id
        + QStringLiteral(".plist");
}

namespace {

void appendU32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

// Offsets count from the start of the body, not of the file. For "Users" and "a" the items start
// at 4 and 20, the array of offsets at 32 and the table of contents at 48.
QByteArray makeBookmark(const QStringList& components)
{
    QByteArray body;
    appendU32(body, 0); // first TOC offset, patched below
    QList<quint32> offsets;
    for (const QString& component : components) {
        const QByteArray utf8 = component.toUtf8();
        offsets.append(quint32(body.size()));
        appendU32(body, quint32(utf8.size()));
        appendU32(body, 0x0101);
        body.append(utf8);
        // The length stored above leaves the padding out. "Users" ends at 17 and is padded to 20,
        // so the next item starts on a multiple of four.
        while (body.size() % 4 != 0)
            body.append('\0');
    }
    const quint32 arrayOffset = quint32(body.size());
    appendU32(body, quint32(offsets.size() * 4));
    appendU32(body, 0x0601);
    for (quint32 offset : offsets)
        appendU32(body, offset);
    const quint32 tocOffset = quint32(body.size());
    appendU32(body, 32);
    appendU32(body, 0xfffffffe);
    appendU32(body, 1);
    appendU32(body, 0);
    appendU32(body, 1);
    appendU32(body, 0x1004);
    appendU32(body, arrayOffset);
    appendU32(body, 0);
    // The position of the table of contents is known only now, so it overwrites the zero put at
    // the front.
    qToLittleEndian(tocOffset, body.data());

    QByteArray out("book");
    appendU32(out, quint32(48 + body.size()));
    appendU32(out, 0x10040000);
    appendU32(out, 48);
    // Four fields of four bytes are written so far, so 32 zeros fill the header up to the 48
    // announced in it.
    out.append(QByteArray(48 - out.size(), '\0'));
    return out + body;
}

QString installApp(const TempHome& home, const QString& relativeFolder, const QString& name)
{
    const QString path
        = home.path() + QLatin1Char('/') + relativeFolder + QLatin1Char('/') + name + QStringLiteral(".app");
    QDir().mkpath(path + QStringLiteral("/Contents/Resources"));
    return path;
}

// SQLite creates a missing file but not its folder, hence the mkpath. An existing file is opened
// and added to, and a failing statement throws into the test.
void buildDatabase(const QString& path, const QString& sql)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(sql.toStdString());
}

// The generator's sequence is fixed by the C++ standard, so the same size and seed give the same
// bytes on each run.
QByteArray randomBytes(int size, unsigned seed)
{
    std::mt19937 gen(seed);
    QByteArray out(size, '\0');
    for (char& c : out)
        c = char(gen() & 0xff);
    return out;
}

// The variables belong to the whole process, so two of these objects must not live at once: the
// second would redirect the first, and the destructor of either clears them for both.
OsascriptStub::OsascriptStub()
    : runner(std::chrono::seconds(20))
{
    qputenv("QUELLMARK_OSASCRIPT", (testTools() + QStringLiteral("/osascript-stub/osascript")).toUtf8());
    qputenv("OSASCRIPT_STUB_RECORD", (m_dir.path() + QStringLiteral("/last.scpt")).toUtf8());
    QDir().mkpath(recordDir());
    qputenv("OSASCRIPT_STUB_RECORD_DIR", recordDir().toUtf8());
    // Values left in the environment from outside would otherwise steer the first run.
    qunsetenv("OSASCRIPT_STUB_ANSWER");
    qunsetenv("OSASCRIPT_STUB_STATUS");
    qunsetenv("OSASCRIPT_STUB_SLEEP");
    qunsetenv("OSASCRIPT_STUB_ERROR");
}

OsascriptStub::~OsascriptStub()
{
    for (const char* name : { "QUELLMARK_OSASCRIPT", "OSASCRIPT_STUB_RECORD", "OSASCRIPT_STUB_RECORD_DIR",
             "OSASCRIPT_STUB_ANSWER", "OSASCRIPT_STUB_STATUS", "OSASCRIPT_STUB_SLEEP", "OSASCRIPT_STUB_ERROR" })
        qunsetenv(name);
}

void OsascriptStub::answer(const QString& text)
{
    qputenv("OSASCRIPT_STUB_ANSWER", text.toUtf8());
}

void OsascriptStub::noResult()
{
    qunsetenv("OSASCRIPT_STUB_ANSWER");
}

// Both variables are set together, so a reason from an earlier call does not linger. They stay in
// force for later runs.
void OsascriptStub::fail(int status, const QString& said)
{
    qputenv("OSASCRIPT_STUB_STATUS", QByteArray::number(status));
    qputenv("OSASCRIPT_STUB_ERROR", said.toUtf8());
}

void OsascriptStub::sleepFor(const QString& seconds)
{
    qputenv("OSASCRIPT_STUB_SLEEP", seconds.toUtf8());
}

// The file is not removed between runs, so after an attempt that starts no script this still
// returns the script before it.
std::optional<QString> OsascriptStub::lastScript() const
{
    QFile file(m_dir.path() + QStringLiteral("/last.scpt"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// The scripts come in the order of their file names, which is how QDir sorts by default.
QStringList OsascriptStub::allScripts() const
{
    QStringList scripts;
    const QDir dir(recordDir());
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            scripts.append(QString::fromUtf8(file.readAll()));
    }
    return scripts;
}

} // namespace qm::test

namespace qm::test {

bool logged(const LogCapture& log, const char* level, const QString& message)
{
    const QString tag = QLatin1Char(' ') + QLatin1String(level) + QLatin1Char(' ');
    const QStringList lines = log.lines();
    return std::any_of(lines.cbegin(), lines.cend(),
        [&](const QString& line) { return line.contains(tag) && line.endsWith(QLatin1Char(' ') + message); });
}

// Counts lines, not messages: the further lines of a message that spans several carry no level tag
// and are not counted.
int countLogged(const LogCapture& log, const char* level)
{
    const QString tag = QLatin1Char(' ') + QLatin1String(level) + QLatin1Char(' ');
    const QStringList lines = log.lines();
    return int(std::count_if(lines.cbegin(), lines.cend(), [&](const QString& line) { return line.contains(tag); }));
}

} // namespace qm::test
