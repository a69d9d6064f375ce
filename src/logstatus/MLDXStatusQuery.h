#pragma once
// Status of a CQ record in MacLoggerDX's log: the distinct combinations of band, mode and cleaned
// received-QSL text of the QSOs matching each attribute, matched against the record here. All attributes
// are read in one pass over the QSO table; when that statement fails (a column the table lacks), one
// query per attribute, so the failure costs only that attribute's keys.

#include "logstatus/CountQuestions.h"
#include "logstatus/StatusAnswer.h"

#include <QString>
#include <QVariantMap>

namespace qm {

class LogCopies;
class Settings;

class MLDXStatusQuery {
public:
    // 'copies' keeps the private copies of the log that it may need; without it, each call makes its own.
    MLDXStatusQuery(
        QString dbFile, const Settings& settings, QueryForm form = QueryForm::Combined, LogCopies* copies = nullptr)
        : m_dbFile(std::move(dbFile))
        , m_settings(settings)
        , m_form(form)
        , m_copies(copies)
    {
    }

    // Only true status keys; no answer when the log is missing, can't be opened, has no QSO table or is
    // kept locked by a writer.
    StatusAnswer answer(const QVariantMap& record) const;

    // Whether a received-QSL text (upper-cased, digits and ':' removed) confirms a QSO under the switches.
    static bool confirms(const QString& qslText, bool checkLoTW, bool checkEQSL, bool checkPaper);

private:
    QString m_dbFile;
    const Settings& m_settings;
    QueryForm m_form;
    LogCopies* m_copies;
};

} // namespace qm
