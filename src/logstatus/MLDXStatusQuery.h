#pragma once
// Status of a CQ record in MacLoggerDX's log: the distinct combinations of band, mode and cleaned
// received-QSL text of the QSOs matching each attribute, matched against the record here. All attributes
// are read in one pass over the QSO table; when that statement fails (a column the table lacks), one
// query per attribute, so the failure costs only that attribute's keys.

#include "logstatus/StatusQuery.h"

namespace qm {

class MLDXStatusQuery final : public StatusQuery {
public:
    using StatusQuery::StatusQuery;

    // Whether a received-QSL text (upper-cased, digits and ':' removed) confirms a QSO under the switches.
    static bool confirms(const QString& qslText, bool checkLoTW, bool checkEQSL, bool checkPaper);

private:
    const char* operation() const override;
    const char* tableQuestion() const override;
    std::optional<QVariantMap> ask(LogDatabase& db, const StatusRecord& record, const StatusSettings& settings,
        const StatusLog& log) const override;
};

} // namespace qm
