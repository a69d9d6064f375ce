#pragma once
// Log databases of the three logging programs, built from SQL in a temporary folder.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <optional>
#include <ostream>

// Readable texts in GoogleTest's failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace qm::test {

extern const char* const rumlogSchema;
extern const char* const aetherSchema;
extern const char* const mldxColumns; // column list of a MacLoggerDX QSO table, in parentheses

class FixtureDb {
public:
    explicit FixtureDb(const QString& sql = QString(), const QString& fileName = QStringLiteral("log.sqlite"));
    // Runs statements on a connection of their own, closed before returning.
    void exec(const QString& sql) const;
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    // The names of the files in the database's folder.
    QStringList files() const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Quotes a text as an SQL literal, for fixture inserts.
QString sqlText(const QString& text);

// The status keys of one attribute from short codes: W, C (whole log), WB, CB (band), WM, CM (data
// modes), WBM, CBM (band and data modes); "all" for the eight. Sorted, as a QVariantMap orders them.
QStringList statusKeys(const QString& attribute, const QString& codes);
// The keys of an answer, sorted; a key whose value is not true is listed as "key=false". No answer (a
// log that could not be read) is listed as "(no answer)".
QStringList answerKeys(const QVariantMap& answer);
QStringList answerKeys(const std::optional<QVariantMap>& answer);

} // namespace qm::test
