#pragma once
// Distance and initial bearing between two Maidenhead locators of four or six characters (any case).
// A six-character locator stands for the centre of its sub-square, a four-character one for the
// centre of its square. No state, no log lines; usable on any thread.

#include <QLocale>
#include <QString>

#include <optional>

namespace qm {

class Maidenhead {
public:
    // The distance between the two centres on the WGS-84 ellipsoid, as text in the measurement
    // system of the default locale ("5,612 km", "850 m", "3,487 mi"); none when a locator is invalid.
    std::optional<QString> distance(const QString& from, const QString& to) const;
    // The initial great-circle bearing in whole degrees, 0 to 360, followed by "°"; none when a
    // locator is invalid.
    std::optional<QString> bearing(const QString& from, const QString& to) const;

    // The locator upper-cased, when it is two letters, two digits and, for six characters, two more
    // letters; else none.
    static std::optional<QString> checkedLocator(const QString& locator);
    // Centre of a locator that passed checkedLocator, in degrees (north and east positive).
    static double latitudeOf(const QString& locator);
    static double longitudeOf(const QString& locator);
};

// A distance in metres as text with abbreviated units: metric locales whole kilometres (metres below
// 1 km), imperial ones miles (feet below one mile); numbers grouped as the locale groups them.
QString formatDistance(double metres, const QLocale& locale);

} // namespace qm
