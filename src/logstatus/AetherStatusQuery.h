#pragma once
// Status of a CQ record in Aether's Core Data store: eight count questions per attribute over ZQSO,
// ZCALLBOOKENTRY and ZQSLSTATUS. On the store's usual schema they are combined into two passes (the
// call-book entries with their QSOs, and the QSOs for the call); otherwise asked one by one.

#include "logstatus/CountQuestions.h"
#include "logstatus/StatusAnswer.h"

#include <QString>
#include <QVariantMap>

namespace qm {

class LogCopies;
class Settings;

class AetherStatusQuery {
public:
    // 'copies' keeps the private copies of the log that it may need; without it, each call makes its own.
    AetherStatusQuery(
        QString dbFile, const Settings& settings, QueryForm form = QueryForm::Combined, LogCopies* copies = nullptr)
        : m_dbFile(std::move(dbFile))
        , m_settings(settings)
        , m_form(form)
        , m_copies(copies)
    {
    }

    // Only true status keys; no answer when the store is missing, can't be opened, has no ZQSO table or
    // is kept locked by a writer.
    StatusAnswer answer(const QVariantMap& record) const;

private:
    QString m_dbFile;
    const Settings& m_settings;
    QueryForm m_form;
    LogCopies* m_copies;
};

} // namespace qm
