#include "CqCellRule.h"

#include "platform/Settings.h"
#include "wsjtx/CqList.h"

namespace qm {

namespace {

QString textOf(const QVariantMap& record, const QString& key)
{
    const QVariant value = record.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

bool isStatusColumn(const QString& identifier)
{
    static const QStringList statusColumns {
        QStringLiteral("Entity"),
        QStringLiteral("Call"),
        QStringLiteral("CQ"),
        QStringLiteral("ITU"),
        QStringLiteral("State"),
        QStringLiteral("IOTA"),
        QStringLiteral("Grid"),
    };
    return statusColumns.contains(identifier);
}

QColor statusColor(bool worked, bool confirmed, const StatusColors& colors)
{
    // Confirmed comes last: a confirmed key alone gives the confirmed colour.
    if (confirmed)
        return colors.color(StatusColor::Confirmed);
    if (worked)
        return colors.color(StatusColor::NotConfirmed);
    return colors.color(StatusColor::NotWorked);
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
    if (n == 0 || list.at(n - 1).value(QStringLiteral("Time")).typeId() != QMetaType::QString)
        return n;
    const QString newest = textOf(list.at(n - 1), QStringLiteral("Time"));
    int i = n - 1;
    while (i >= 0 && textOf(list.at(i), QStringLiteral("Time")) == newest)
        --i;
    return i + 1;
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
    const QVariant value = record.value(identifier);
    if (value.typeId() != QMetaType::QString)
        return {};

    CqCell cell { value.toString(), std::nullopt };
    if (identifier == QLatin1String("Band") || identifier == QLatin1String("Mode")) {
        // Both cells show the entity's status in the data modes, not on the band.
        if (settings.dxccStatusForBandAndMode)
            cell.color = statusColor(isSet(record, QStringLiteral("EntityWorkedOnMode")),
                isSet(record, QStringLiteral("EntityConfirmedOnMode")), settings.colors);
        else
            cell.color = periodColor(newestPeriod);
    } else if (isStatusColumn(identifier)) {
        const QString suffix = statusSuffix(settings.checkBand, settings.checkMode);
        cell.color = statusColor(isSet(record, identifier + QStringLiteral("Worked") + suffix),
            isSet(record, identifier + QStringLiteral("Confirmed") + suffix), settings.colors);
    } else {
        cell.color = periodColor(newestPeriod);
    }
    return cell;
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
    const QVariant value = record.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace qm
