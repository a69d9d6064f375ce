#pragma once
// Status of a CQ record in Aether's Core Data store: eight count questions per attribute over ZQSO,
// ZCALLBOOKENTRY and ZQSLSTATUS. On the store's usual schema they are combined into two passes (the
// call-book entries with their QSOs, and the QSOs for the call); otherwise asked one by one.

#include "logstatus/CountQuestions.h"

#include <QString>
#include <QVariantMap>

namespace qm {

class Settings;

class AetherStatusQuery {
public:
    AetherStatusQuery(QString dbFile, const Settings& settings, QueryForm form = QueryForm::Combined)
        : m_dbFile(std::move(dbFile))
        , m_settings(settings)
        , m_form(form)
    {
    }

    // Only true status keys; empty when the store can't be opened or has no ZQSO table.
    QVariantMap answer(const QVariantMap& record) const;

private:
    QString m_dbFile;
    const Settings& m_settings;
    QueryForm m_form;
};

} // namespace qm
