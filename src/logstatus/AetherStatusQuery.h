#pragma once
// Status of a CQ record in Aether's Core Data store: eight count questions per attribute over ZQSO,
// ZCALLBOOKENTRY and ZQSLSTATUS. On the store's usual schema they are combined into two passes (the
// call-book entries with their QSOs, and the QSOs for the call); otherwise asked one by one.

#include "logstatus/StatusQuery.h"

namespace qm {

class AetherStatusQuery final : public StatusQuery {
public:
    using StatusQuery::StatusQuery;

private:
    const char* operation() const override;
    const char* tableQuestion() const override;
    std::optional<QVariantMap> ask(LogDatabase& db, const StatusRecord& record, const StatusSettings& settings,
        const StatusLog& log) const override;
};

} // namespace qm
