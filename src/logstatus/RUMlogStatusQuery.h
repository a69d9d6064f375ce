#pragma once
// Status of a CQ record in a RUMlog or RUMlogNG log: eight count questions per attribute on the table
// `logbook`, combined into one pass over the table (asked one by one when that fails).

#include "logstatus/CountQuestions.h"
#include "logstatus/StatusAnswer.h"

#include <QString>
#include <QVariantMap>

namespace qm {

class LogCopies;
class Settings;

class RUMlogStatusQuery {
public:
    // 'copies' keeps the private copies of the log that it may need; without it, each call makes its own.
    RUMlogStatusQuery(
        QString dbFile, const Settings& settings, QueryForm form = QueryForm::Combined, LogCopies* copies = nullptr)
        : m_dbFile(std::move(dbFile))
        , m_settings(settings)
        , m_form(form)
        , m_copies(copies)
    {
    }

    // Only true status keys; no answer when the log is missing, can't be opened, has no `logbook` or is
    // kept locked by a writer.
    StatusAnswer answer(const QVariantMap& record) const;

private:
    QString m_dbFile;
    const Settings& m_settings;
    QueryForm m_form;
    LogCopies* m_copies;
};

} // namespace qm
