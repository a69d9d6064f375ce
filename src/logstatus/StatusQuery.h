#pragma once
// The frame of a status call, the same for every logging program: open the log read-only and find the
// program's table, ask the program's questions about the record, and trace what was asked and found.
// Each program's query supplies only its table and its questions.

#include "logstatus/CountQuestions.h"
#include "logstatus/StatusAnswer.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace qm {

class LogCopies;
class LogDatabase;
class Settings;
class StatusLog;
class StatusRecord;
struct StatusSettings;

class StatusQuery {
public:
    // 'copies' keeps the private copies of the log that it may need; without it, each call makes its own.
    StatusQuery(
        QString dbFile, const Settings& settings, QueryForm form = QueryForm::Combined, LogCopies* copies = nullptr);
    virtual ~StatusQuery();

    // Only true status keys; no answer when the log is missing, can't be opened, lacks the program's
    // table or is kept locked by a writer.
    StatusAnswer answer(const QVariantMap& record) const;

protected:
    QueryForm form() const { return m_form; }

private:
    // The operation the call's lines are logged under ("RUMlogStatus").
    virtual const char* operation() const = 0;
    // The question to sqlite_master whose first text names the program's table.
    virtual const char* tableQuestion() const = 0;
    // The status keys of 'record' in the log; absent when a writer's lock kept a question out.
    virtual std::optional<QVariantMap> ask(
        LogDatabase& db, const StatusRecord& record, const StatusSettings& settings, const StatusLog& log) const = 0;

    QString m_dbFile;
    const Settings& m_settings;
    QueryForm m_form;
    LogCopies* m_copies;
};

} // namespace qm
