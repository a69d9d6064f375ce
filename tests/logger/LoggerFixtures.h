#pragma once
// Fixtures of the logger tests: other programs' preferences, bookmarks, installed application bundles,
// DXCC databases built from SQL, and the recording osascript stand-in.

#include "platform/ScriptRunner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <optional>

namespace qm::test {

class TempHome;

// Writes 'value' as a property list (XML or binary) to 'relative' below the home folder.
QString writePlist(const TempHome& home, const QString& relative, const QVariant& value, bool binary);
QString domainPlist(const QString& domain);
QString containerPlist(const QString& bundleIdentifier);

// Bookmark data ("book" format) naming the path components.
QByteArray makeBookmark(const QStringList& components);

// Makes the application bundle folder "<relativeFolder>/<name>.app" below the home folder.
QString installApp(const TempHome& home, const QString& relativeFolder, const QString& name);

// A SQLite file at 'path' built from the SQL statements.
void buildDatabase(const QString& path, const QString& sql);

QByteArray randomBytes(int size, unsigned seed);

// Points $QUELLMARK_OSASCRIPT at the recording stand-in for the life of the object.
class OsascriptStub {
public:
    OsascriptStub();
    ~OsascriptStub();
    void answer(const QString& text);
    void noResult();
    // Runs end with 'status'; 'said' goes to standard error, as osascript's reason.
    void fail(int status = 1, const QString& said = QString());
    void sleepFor(const QString& seconds);
    // Each run also goes to a file of its own in this folder.
    QString recordDir() const { return m_dir.path() + QStringLiteral("/runs"); }
    // The script of the last run; nothing when no script ran.
    std::optional<QString> lastScript() const;
    QStringList allScripts() const;

    ScriptRunner runner;

private:
    QTemporaryDir m_dir;
};

} // namespace qm::test

namespace qm::test {
class LogCapture;
// A log line of 'level' ("VERBOSE", "DEBUG", "ERROR") whose message is exactly 'message'.
bool logged(const LogCapture& log, const char* level, const QString& message);
// Lines of 'level' in the capture.
int countLogged(const LogCapture& log, const char* level);
} // namespace qm::test
