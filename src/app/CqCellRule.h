#pragma once
// What one cell of the CQ table shows: the record's text for the column in one colour, or nothing.
// The colour comes from the record's worked/confirmed status keys (status columns), from the entity's
// status in the data modes ("Band" and "Mode"), or from whether the row belongs to the newest decode
// period (every other column).

#include "CqColumns.h"
#include "StatusColors.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstddef>
#include <optional>

namespace qm {

class CqList;
class Settings;

// The settings a cell depends on, read once per change of them (CqTableModel observes keys()).
struct CqCellSettings {
    bool checkBand = false;
    bool checkMode = false;
    bool dxccStatusForBandAndMode = false;
    StatusColors colors;

    static CqCellSettings fromSettings(const Settings& settings);
    // The settings keys fromSettings() reads.
    static const QStringList& keys();
};

// What decides a cell's colour: none (no text), one of the three statuses, or the row's decode period.
enum class CqCellStyle { Plain, NotWorked, NotConfirmed, Confirmed, Period };
inline constexpr std::size_t kCqCellStyleCount = 5;

struct CqCell {
    QString text;
    // Absent for the plain empty cell (no text for the column): no colour and no font.
    std::optional<QColor> color;
};

class CqCellRule {
public:
    // First row of the unbroken run of records at the end whose "Time" equals the last record's;
    // the list's size when the last record has no "Time" text (then no row is newest).
    static int firstRowOfNewestPeriod(const CqList& list);
    // The same, found from what it was before one change of the list ('before', in the rows as they were),
    // reading only the rows the change may have moved in or out of the newest period: rows appended from
    // 'first' on; the record at 'row' changed; rows 'first' to 'last' (as they were numbered) removed.
    static int firstRowOfNewestPeriodAfterAppend(const CqList& list, int first, int before);
    static int firstRowOfNewestPeriodAfterChange(const CqList& list, int row, int before);
    static int firstRowOfNewestPeriodAfterRemoval(const CqList& list, int first, int last, int before);

    // The cell of 'row' in the column 'identifier'; a row outside the list gives the empty cell.
    static CqCell cell(const CqList& list, int row, const QString& identifier, const CqCellSettings& settings);
    // The same for a record whose period is already known.
    static CqCell cell(
        const QVariantMap& record, bool newestPeriod, const QString& identifier, const CqCellSettings& settings);
    // What the record shows in 'column': its text (the plain empty text when it has none) and what decides the
    // colour. Everything but the period comes from the record and the settings alone.
    static CqCellStyle style(const QVariantMap& record, CqColumn column, const CqCellSettings& settings);
    static std::optional<QColor> color(CqCellStyle style, bool newestPeriod, const StatusColors& colors);

    // "", "OnBand", "OnMode" or "OnBandAndMode".
    static QString statusSuffix(bool checkBand, bool checkMode);
    // Black for the newest period, dark grey (a third grey) for the others.
    static QColor periodColor(bool newestPeriod);
    // Only the Boolean true counts as set.
    static bool isSet(const QVariantMap& record, const QString& key);
};

} // namespace qm
