#include "CqCellRule.h"

#include "platform/Settings.h"
#include "wsjtx/CqList.h"

#include <array>

namespace qm {

namespace {

const QString kTime = QStringLiteral("Time");

QString textOf(const QVariantMap& record, const QString& key)
{
    const auto value = record.constFind(key);
    return value != record.cend() && value->typeId() == QMetaType::QString ? value->toString() : QString();
}

bool hasTimeText(const QVariantMap& record)
{
    const auto value = record.constFind(kTime);
    return value != record.cend() && value->typeId() == QMetaType::QString;
}

// First row of the unbroken run of rows from 'from' down (to 'lowest' at the furthest) whose time reads
// 'time'; from + 1 when row 'from' is not of that time.
int firstRowOfRun(const CqList& list, int from, const QString& time, int lowest = 0)
{
    int row = from;
    while (row >= lowest && textOf(list.at(row), kTime) == time)
        --row;
    return row + 1;
}

bool isStatusColumn(CqColumn column)
{
    switch (column) {
    case CqColumn::Entity:
    case CqColumn::Call:
    case CqColumn::CQ:
    case CqColumn::ITU:
    case CqColumn::State:
    case CqColumn::IOTA:
    case CqColumn::Grid:
        return true;
    default:
        return false;
    }
}

CqCellStyle statusStyle(bool worked, bool confirmed)
{
    // Confirmed comes last: a confirmed key alone gives the confirmed colour.
    if (confirmed)
        return CqCellStyle::Confirmed;
    if (worked)
        return CqCellStyle::NotConfirmed;
    return CqCellStyle::NotWorked;
}

// The worked and the confirmed key of every column and every suffix, made once: a cell is styled without
// putting texts together.
struct StatusKeys {
    std::array<std::array<std::array<QString, 2>, 4>, kCqColumnCount> keys;

    StatusKeys()
    {
        for (int column = 0; column < kCqColumnCount; ++column)
            for (int suffix = 0; suffix < 4; ++suffix) {
                const QString tail = CqCellRule::statusSuffix(suffix & 1, suffix & 2);
                const QString id = cqColumnIdentifier(static_cast<CqColumn>(column));
                keys[column][suffix]
                    = { id + QStringLiteral("Worked") + tail, id + QStringLiteral("Confirmed") + tail };
            }
    }
    const std::array<QString, 2>& of(CqColumn column, bool checkBand, bool checkMode) const
    {
        return keys[static_cast<std::size_t>(column)][(checkBand ? 1 : 0) | (checkMode ? 2 : 0)];
    }
};

const StatusKeys& statusKeys()
{
    static const StatusKeys keys;
    return keys;
}

} // namespace

CqCellSettings CqCellSettings::fromSettings(const Settings& settings)
{
    CqCellSettings s;
    s.checkBand = settings.boolean(QStringLiteral("Check Band"));
    s.checkMode = settings.boolean(QStringLiteral("Check Mode"));
    s.dxccStatusForBandAndMode = settings.boolean(QStringLiteral("DXCC Status for band and mode"));
    s.colors = StatusColors::fromSettings(settings);
    return s;
}

const QStringList& CqCellSettings::keys()
{
    static const QStringList keys { QStringLiteral("Check Band"), QStringLiteral("Check Mode"),
        QStringLiteral("DXCC Status for band and mode"), StatusColors::settingKey(StatusColor::NotWorked),
        StatusColors::settingKey(StatusColor::NotConfirmed), StatusColors::settingKey(StatusColor::Confirmed) };
    return keys;
}

int CqCellRule::firstRowOfNewestPeriod(const CqList& list)
{
    const int n = list.size();
    if (n == 0 || !hasTimeText(list.at(n - 1)))
        return n;
    return firstRowOfRun(list, n - 1, textOf(list.at(n - 1), kTime));
}

int CqCellRule::firstRowOfNewestPeriodAfterAppend(const CqList& list, int first, int before)
{
    const int n = list.size();
    // Nothing is known of the rows ahead when none are, or when the last of them had no time.
    if (first <= 0 || before >= first || first > n)
        return firstRowOfNewestPeriod(list);
    if (!hasTimeText(list.at(n - 1)))
        return n;
    const QString newest = textOf(list.at(n - 1), kTime);
    const int start = firstRowOfRun(list, n - 1, newest, first);
    if (start > first)
        return start;
    // Every new row is of the newest period; the old newest period, of one time up to row first - 1, is too
    // when that time is the same.
    return textOf(list.at(first - 1), kTime) == newest ? before : first;
}

namespace {

// The last row, the one a status or call-book answer most often changes, may have another time now.
int firstRowOfNewestPeriodAfterLastChange(const CqList& list, int before)
{
    const int n = list.size();
    if (!hasTimeText(list.at(n - 1)))
        return n;
    const QString newest = textOf(list.at(n - 1), kTime);
    if (n == 1 || textOf(list.at(n - 2), kTime) != newest)
        return n - 1;
    // Rows 'before' to n - 2 had the newest time before, and row n - 2 shows that it still is.
    if (before <= n - 2)
        return before;
    return firstRowOfRun(list, n - 2, newest);
}

} // namespace

int CqCellRule::firstRowOfNewestPeriodAfterChange(const CqList& list, int row, int before)
{
    const int n = list.size();
    if (row < 0 || row >= n || before > n)
        return firstRowOfNewestPeriod(list);
    if (row == n - 1)
        return firstRowOfNewestPeriodAfterLastChange(list, before);
    // The last row is as it was: so is its time, and with no time text no row is newest.
    if (before == n)
        return n;
    const QString newest = textOf(list.at(n - 1), kTime);
    const bool ofNewest = textOf(list.at(row), kTime) == newest;
    if (row >= before)
        return ofNewest ? before : row + 1;
    // The row just ahead of the newest period may now belong to it, and so may those ahead of it.
    if (row == before - 1 && ofNewest)
        return firstRowOfRun(list, row, newest);
    return before;
}

int CqCellRule::firstRowOfNewestPeriodAfterRemoval(const CqList& list, int first, int last, int before)
{
    const int n = list.size();
    const int removed = last - first + 1;
    const int oldSize = n + removed;
    // When the last row left, the newest period is another one.
    if (n == 0 || first < 0 || removed <= 0 || last >= oldSize - 1 || before > oldSize)
        return firstRowOfNewestPeriod(list);
    // The last row is as it was (see above).
    if (before == oldSize)
        return n;
    if (first >= before)
        return before;
    // The row just ahead of the newest period stays, and so does what it parts.
    if (last < before - 1)
        return before - removed;
    // The newest period now starts at 'first' at the latest, and rows ahead of it may have its time.
    return first == 0 ? 0 : firstRowOfRun(list, first - 1, textOf(list.at(n - 1), kTime));
}

CqCell CqCellRule::cell(const CqList& list, int row, const QString& identifier, const CqCellSettings& settings)
{
    if (row < 0 || row >= list.size())
        return {};
    return cell(list.at(row), row >= firstRowOfNewestPeriod(list), identifier, settings);
}

CqCell CqCellRule::cell(
    const QVariantMap& record, bool newestPeriod, const QString& identifier, const CqCellSettings& settings)
{
    const std::optional<CqColumn> column = cqColumnFromIdentifier(identifier);
    const QVariant value = record.value(identifier);
    if (value.typeId() != QMetaType::QString)
        return {};
    // A key that names no column of the table is coloured by the period, as the other columns are.
    const CqCellStyle style = column ? CqCellRule::style(record, *column, settings) : CqCellStyle::Period;
    return { value.toString(), color(style, newestPeriod, settings.colors) };
}

CqCellStyle CqCellRule::style(const QVariantMap& record, CqColumn column, const CqCellSettings& settings)
{
    const auto value = record.constFind(cqColumnIdentifier(column));
    if (value == record.cend() || value->typeId() != QMetaType::QString)
        return CqCellStyle::Plain;
    if (column == CqColumn::Band || column == CqColumn::Mode) {
        // Both cells show the entity's status in the data modes, not on the band.
        if (!settings.dxccStatusForBandAndMode)
            return CqCellStyle::Period;
        static const QString worked = QStringLiteral("EntityWorkedOnMode");
        static const QString confirmed = QStringLiteral("EntityConfirmedOnMode");
        return statusStyle(isSet(record, worked), isSet(record, confirmed));
    }
    if (isStatusColumn(column)) {
        const auto& keys = statusKeys().of(column, settings.checkBand, settings.checkMode);
        return statusStyle(isSet(record, keys[0]), isSet(record, keys[1]));
    }
    return CqCellStyle::Period;
}

std::optional<QColor> CqCellRule::color(CqCellStyle style, bool newestPeriod, const StatusColors& colors)
{
    switch (style) {
    case CqCellStyle::Plain:
        return std::nullopt;
    case CqCellStyle::NotWorked:
        return colors.color(StatusColor::NotWorked);
    case CqCellStyle::NotConfirmed:
        return colors.color(StatusColor::NotConfirmed);
    case CqCellStyle::Confirmed:
        return colors.color(StatusColor::Confirmed);
    case CqCellStyle::Period:
        break;
    }
    return periodColor(newestPeriod);
}

QString CqCellRule::statusSuffix(bool checkBand, bool checkMode)
{
    if (checkBand && checkMode)
        return QStringLiteral("OnBandAndMode");
    if (checkBand)
        return QStringLiteral("OnBand");
    if (checkMode)
        return QStringLiteral("OnMode");
    return QString();
}

QColor CqCellRule::periodColor(bool newestPeriod)
{
    return newestPeriod ? QColor::fromRgbF(0.0f, 0.0f, 0.0f, 1.0f)
                        : QColor::fromRgbF(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 1.0f);
}

bool CqCellRule::isSet(const QVariantMap& record, const QString& key)
{
    const auto value = record.constFind(key);
    return value != record.cend() && value->typeId() == QMetaType::Bool && value->toBool();
}

} // namespace qm
