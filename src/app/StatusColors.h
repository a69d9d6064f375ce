#pragma once
// The three colours that mark a status cell, each a built-in colour unless the operator stored one.
//
// Stored form of a colour (settings data): the nine ASCII bytes "#AARRGGBB" in hexadecimal, alpha first,
// as QColor::name(QColor::HexArgb) writes them. A value of any other kind or form reads as "no colour",
// so a damaged setting falls back to the built-in colour and never stops the table.

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

namespace qm {

class Settings;

enum class StatusColor { NotWorked, NotConfirmed, Confirmed };

class StatusColors {
public:
    // The built-in colours.
    StatusColors();
    // The colours as the settings hold them now.
    static StatusColors fromSettings(const Settings& settings);

    QColor color(StatusColor status) const { return m_colors[index(status)]; }

    static QString settingKey(StatusColor status);
    static QColor defaultColor(StatusColor status);
    // The state whose colour menu item carries 'title' ("Not Worked", "Not Confirmed", "Confirmed").
    static std::optional<StatusColor> fromTitle(const QString& title);

    static QByteArray archive(const QColor& color);
    static std::optional<QColor> unarchive(const QVariant& stored);

private:
    static std::size_t index(StatusColor status) { return static_cast<std::size_t>(status); }
    std::array<QColor, 3> m_colors;
};

} // namespace qm
