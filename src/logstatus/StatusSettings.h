#pragma once
// The settings a status query reads at the start of every call: the data-mode group and the three
// QSL switches. Taken once per call so that one answer never mixes two states of the settings.

#include <QStringList>

#include <optional>

namespace qm {

class Settings;
class StatusRecord;

struct StatusSettings {
    // "Data modes" when it is a list of texts; absent otherwise.
    std::optional<QStringList> dataModes;
    bool checkPaper = false;
    bool checkLoTW = false;
    bool checkEQSL = false;

    static StatusSettings read(const Settings& settings);

    // The group as MacLoggerDX's rows are matched against it: "Data modes" unless it is missing or empty,
    // else the record's own "Mode" alone (no entry at all when the record has no mode text).
    QStringList matchedModeGroup(const StatusRecord& record) const;

    // The texts of the IN list of the count queries. The operator's list stands unless its texts join to
    // the empty text (no entry, or one empty entry); then the record's "Mode" alone. Absent when that
    // fallback finds no mode text: the mode questions are then not asked.
    std::optional<QStringList> inListModeGroup(const StatusRecord& record) const;
};

} // namespace qm
