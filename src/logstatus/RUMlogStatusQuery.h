#pragma once
// Status of a CQ record in a RUMlog or RUMlogNG log: eight count questions per attribute on the table
// `logbook`, combined into one pass over the table (asked one by one when that fails).

#include "logstatus/CountQuestions.h"

#include <QString>
#include <QVariantMap>

namespace qm {

class Settings;

class RUMlogStatusQuery {
public:
    RUMlogStatusQuery(QString dbFile, const Settings& settings, QueryForm form = QueryForm::Combined)
        : m_dbFile(std::move(dbFile))
        , m_settings(settings)
        , m_form(form)
    {
    }

    // Only true status keys; empty when the log is missing, can't be opened or has no `logbook`.
    QVariantMap answer(const QVariantMap& record) const;

private:
    QString m_dbFile;
    const Settings& m_settings;
    QueryForm m_form;
};

} // namespace qm
