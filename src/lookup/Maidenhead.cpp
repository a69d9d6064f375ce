#include "lookup/Maidenhead.h"

#include <GeographicLib/Geodesic.hpp>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {

namespace {

constexpr double metresPerMile = 1609.344;
constexpr double metresPerFoot = 0.3048;

double degreesToRadians(double degrees)
{
    return degrees / 180.0 * std::numbers::pi;
}
double radiansToDegrees(double radians)
{
    return radians / std::numbers::pi * 180.0;
}

int code(const QString& text, qsizetype index)
{
    return text.at(index).unicode();
}

} // namespace

std::optional<QString> Maidenhead::checkedLocator(const QString& locator)
{
    static const QRegularExpression pattern = [] {
        QRegularExpression e(QRegularExpression::anchoredPattern(QStringLiteral("[A-Z][A-Z][0-9][0-9][A-Z][A-Z]")));
        e.optimize();
        return e;
    }();
    const QString upper = locator.toUpper();
    // A square alone is checked as if its sub-square followed, but it keeps standing for the square.
    const bool square = locator.size() == 4;
    if (!pattern.match(square ? upper + QStringLiteral("AA") : upper).hasMatch())
        return std::nullopt;
    return upper;
}

// A six-character locator is placed at the centre of its sub-square (1/12° by 1/24°), a four-character
// one at the centre of its square (2° by 1°), 1° east and 0.5° north of its south-west corner.
double Maidenhead::longitudeOf(const QString& locator)
{
    const double corner = (code(locator, 0) - 'A') * 20.0 - 180.0 + 2.0 * (code(locator, 2) - '0');
    if (locator.size() == 4)
        return corner + 1.0;
    return corner + (code(locator, 4) - 'A') / 12.0 + 1.0 / 24.0;
}

double Maidenhead::latitudeOf(const QString& locator)
{
    const double corner = (code(locator, 1) - 'A') * 10.0 - 90.0 + (code(locator, 3) - '0');
    if (locator.size() == 4)
        return corner + 0.5;
    return corner + (code(locator, 5) - 'A') / 24.0 + 1.0 / 48.0;
}

std::optional<QString> Maidenhead::distance(const QString& from, const QString& to) const
{
    const auto origin = checkedLocator(from);
    const auto target = checkedLocator(to);
    if (!origin || !target)
        return std::nullopt;
    double metres = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(
        latitudeOf(*origin), longitudeOf(*origin), latitudeOf(*target), longitudeOf(*target), metres);
    // Field letters beyond R put a centre beyond the pole, where no distance exists.
    if (!std::isfinite(metres))
        return std::nullopt;
    return formatDistance(metres, QLocale());
}

std::optional<QString> Maidenhead::bearing(const QString& from, const QString& to) const
{
    const auto origin = checkedLocator(from);
    const auto target = checkedLocator(to);
    if (!origin || !target)
        return std::nullopt;
    // From a point to itself every direction is as good as any; north is the one answered.
    if (latitudeOf(*origin) == latitudeOf(*target) && longitudeOf(*origin) == longitudeOf(*target))
        return QStringLiteral("0") + QChar(0x00B0);
    const double phi1 = degreesToRadians(latitudeOf(*origin));
    const double lambda1 = degreesToRadians(longitudeOf(*origin));
    const double phi2 = degreesToRadians(latitudeOf(*target));
    const double lambda2 = degreesToRadians(longitudeOf(*target));

    // Rounding can put the cosine of the central angle of identical or antipodal centres just
    // beyond ±1; held inside, the bearing stays a number.
    const double cosC = std::clamp(
        std::sin(phi1) * std::sin(phi2) + std::cos(lambda1 - lambda2) * std::cos(phi1) * std::cos(phi2), -1.0, 1.0);
    double theta = std::atan2(
        std::sin(lambda2 - lambda1) * std::cos(phi2) * std::cos(phi1), std::sin(phi2) - std::sin(phi1) * cosC);
    if (theta < 0)
        theta += 2 * std::numbers::pi;
    const double degrees = radiansToDegrees(theta);
    // Halves round up, and 359.5° and above read 360°.
    const int whole = static_cast<int>((degrees * 10 + 5) / 10);
    return QString::number(whole) + QChar(0x00B0);
}

QString formatDistance(double metres, const QLocale& locale)
{
    if (locale.measurementSystem() == QLocale::MetricSystem) {
        if (metres < 1000.0)
            return locale.toString(std::llround(metres)) + QStringLiteral(" m");
        return locale.toString(std::llround(metres / 1000.0)) + QStringLiteral(" km");
    }
    if (metres < metresPerMile)
        return locale.toString(std::llround(metres / metresPerFoot)) + QStringLiteral(" ft");
    return locale.toString(std::llround(metres / metresPerMile)) + QStringLiteral(" mi");
}

} // namespace qm
