#pragma once
// Status of a CQ record in a RUMlog or RUMlogNG log: eight count questions per attribute on the table
// `logbook`, combined into one pass over the table (asked one by one when that fails).

#include "logstatus/StatusQuery.h"

namespace qm {

class RUMlogStatusQuery final : public StatusQuery {
public:
    using StatusQuery::StatusQuery;

private:
    const char* operation() const override;
    const char* tableQuestion() const override;
    std::optional<QVariantMap> ask(LogDatabase& db, const StatusRecord& record, const StatusSettings& settings,
        const StatusLog& log) const override;
};

} // namespace qm
