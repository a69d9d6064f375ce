#pragma once
// QSO templates: AppleScript source, one per logging program, compiled into the program as the
// resources ":/qso-templates/<program name>.scpt". Placeholders are the ADIF field names in square
// brackets ("[call]"); each stands inside a quoted AppleScript text, one statement per line.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace qm {

class QsoTemplate {
public:
    // The thirteen QSO record keys a template may use.
    static const QStringList& fieldNames();

    // The template of the program named 'loggerName'; nothing when there is none or it isn't UTF-8.
    static std::optional<QString> load(const QString& loggerName);

    // Fills the template in one pass: a line that holds the placeholder of an empty (or missing) value
    // is dropped whole; every other placeholder is replaced by its value in escaped form. Text that
    // comes from a value is never looked at again, so placeholder text inside a value stays as it is.
    static QString fill(const QString& templateText, const QHash<QString, QString>& values);

    // A value as the inside of a quoted AppleScript text: \ " CR LF become \\ \" \r \n.
    static QString escape(const QString& value);

    // The escaped value in double quotes: text from outside as it goes into a log line, its line breaks escaped.
    static QString quoted(const QString& value);

    // A frequency in MHz as whole hertz ("14.074" → "14074000"); the leading number of the text is
    // read, 0 when it begins with none.
    static QString wholeHertz(const QString& megahertz);
};

} // namespace qm
