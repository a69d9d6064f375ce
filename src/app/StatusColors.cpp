/*
 * Keeps one colour per status in an array indexed by the enum's value, and converts colours to
 * setting bytes and back. A set starts from the built-in colours, and only entries whose stored
 * value can be read are replaced, so one bad setting leaves the others alone. The result is a
 * snapshot that doesn't follow later changes of the settings.
 */
#include "StatusColors.h"

#include "ColorRgb.h"
#include "platform/Settings.h"

namespace qm {

namespace {

// A status added to the enum must be added here too, and m_colors enlarged to hold its index.
constexpr StatusColor kAll[] = { StatusColor::NotWorked, StatusColor::NotConfirmed, StatusColor::Confirmed };

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

StatusColors::StatusColors()
{
    for (StatusColor status : kAll)
        m_colors[index(status)] = defaultColor(status);
}

StatusColors StatusColors::fromSettings(const Settings& settings)
{
    StatusColors colors;
    for (StatusColor status : kAll) {
        if (const std::optional<QColor> stored = unarchive(settings.object(settingKey(status))))
            colors.m_colors[index(status)] = *stored;
    }
    return colors;
}

QString StatusColors::settingKey(StatusColor status)
{
    switch (status) {
    case StatusColor::NotWorked:
        return QStringLiteral("Not Worked Color");
    case StatusColor::NotConfirmed:
        return QStringLiteral("Not Confirmed Color");
    case StatusColor::Confirmed:
        break;
    }
    return QStringLiteral("Confirmed Color");
}

QColor StatusColors::defaultColor(StatusColor status)
{
    switch (status) {
    case StatusColor::NotWorked:
        return colorWithRgb(0xca0104);
    case StatusColor::NotConfirmed:
        return colorWithRgb(0x66331a);
    case StatusColor::Confirmed:
        break;
    }
    return colorWithRgb(0x197f1a);
}

std::optional<StatusColor> StatusColors::fromTitle(const QString& title)
{
    if (title == QLatin1String("Not Worked"))
        return StatusColor::NotWorked;
    if (title == QLatin1String("Not Confirmed"))
        return StatusColor::NotConfirmed;
    if (title == QLatin1String("Confirmed"))
        return StatusColor::Confirmed;
    return std::nullopt;
}

QByteArray StatusColors::archive(const QColor& color)
{
    return color.name(QColor::HexArgb).toLatin1();
}

std::optional<QColor> StatusColors::unarchive(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QByteArray bytes = stored.toByteArray();
    if (bytes.size() != 9 || bytes.at(0) != '#')
        return std::nullopt;
    // toUInt is given no success flag and returns 0 for text it can't parse, which would pass as
    // transparent black, so the digits are checked first.
    for (qsizetype i = 1; i < bytes.size(); ++i) {
        if (!isHexDigit(bytes.at(i)))
            return std::nullopt;
    }
    // Eight digits fill 32 bits exactly: "#ffca0104" gives alpha 255, red 202, green 1, blue 4.
    const uint argb = bytes.mid(1).toUInt(nullptr, 16);
    return QColor::fromRgba(argb);
}

} // namespace qm
