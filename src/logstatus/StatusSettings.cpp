/*
 * Copies the data-mode list and the QSL switches out of the settings and, for a given record,
 * chooses between that list and the record's own mode.
 */
#include "StatusSettings.h"

#include "logstatus/StatusRecord.h"
#include "platform/Settings.h"

namespace qm {

StatusSettings StatusSettings::read(const Settings& settings)
{
    StatusSettings s;
    s.dataModes = settings.stringArray(QStringLiteral("Data modes"));
    s.checkPaper = settings.boolean(QStringLiteral("Check Paper"));
    s.checkLoTW = settings.boolean(QStringLiteral("Check LoTW"));
    s.checkEQSL = settings.boolean(QStringLiteral("Check eQSL"));
    return s;
}

QStringList StatusSettings::matchedModeGroup(const StatusRecord& record) const
{
    if (dataModes && !dataModes->isEmpty())
        return *dataModes;
    if (const auto mode = record.mode())
        return { *mode };
    return {};
}

std::optional<QStringList> StatusSettings::inListModeGroup(const StatusRecord& record) const
{
    // The join is empty for no entry and for one empty entry, but two empty entries join to "','"
    // and so still count as a list.
    if (dataModes && !dataModes->join(QStringLiteral("','")).isEmpty())
        return *dataModes;
    if (const auto mode = record.mode())
        return QStringList { *mode };
    return std::nullopt;
}

} // namespace qm
