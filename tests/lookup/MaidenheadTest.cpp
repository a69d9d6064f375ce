/*
 * Checks Maidenhead from the text of a locator, through the centre it stands for, to the bearing
 * and distance between two centres, and then formatDistance on its own. Expected distances come
 * from GeographicLib's WGS84 geodesic, not from fixed texts. The distance test changes the default
 * QLocale, which the whole process shares and which decides the units, so it puts the earlier one
 * back at its end.
 */
#include "lookup/Maidenhead.h"

#include <GeographicLib/Geodesic.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace qm {
namespace {

const QString degree = QString(QChar(0x00B0));

// Accepted text has two letters and two digits, with two more letters if it is six long, and comes
// back in upper case. Only this form is checked: ZZ99ZZ passes although it lies outside the globe.
TEST(MaidenheadTest, ChecksLocatorText)
{
    const struct {
        const char* text;
        const char* checked; // nullptr: refused
    } cases[] = {
        { "FN31PR", "FN31PR" },
        { "fn31pr", "FN31PR" },
        { "FN31", "FN31" },
        { "fn31", "FN31" },
        { "ZZ99ZZ", "ZZ99ZZ" },
        { "", nullptr },
        { "FN31P", nullptr },
        { "FN31PR1", nullptr },
        { "FN31PR12", nullptr },
        { "FN3IPR", nullptr },
        { "F N31PR", nullptr },
        { "FN3", nullptr },
        { "1N31PR", nullptr },
        { "FN31P1", nullptr },
    };
    for (const auto& c : cases) {
        const auto checked = Maidenhead::checkedLocator(QString::fromLatin1(c.text));
        if (c.checked)
            EXPECT_EQ(checked, QString::fromLatin1(c.checked)) << c.text;
        else
            EXPECT_FALSE(checked) << c.text;
    }
    const Maidenhead m;
    EXPECT_FALSE(m.distance(QStringLiteral("FN31PR"), QStringLiteral("FN3IPR")));
    EXPECT_FALSE(m.bearing(QStringLiteral(""), QStringLiteral("FN31PR")));
    EXPECT_FALSE(m.bearing(QStringLiteral("FN31PR"), QStringLiteral("FN31P")));
}

// FN31PR worked out: longitude 5 × 20 + 3 × 2 + 15 × 5/60 + 2.5/60 − 180 = −72.7083, latitude 13 ×
// 10 + 1 + 17 × 2.5/60 + 1.25/60 − 90 = 41.7292. The last fraction is half a sub-square, which
// moves the point from the corner to the centre.
TEST(MaidenheadTest, CentresOfSubSquaresAndSquares)
{
    const struct {
        const char* locator;
        double latitude;
        double longitude;
    } cases[] = {
        { "FN31PR", 41.7291666666, -72.7083333333 },
        { "AA00AA", -89.9791666666, -179.9583333333 },
        { "RR99XX", 89.9791666666, 179.9583333333 },
        // A square stands for its centre: 1° east and 0.5° north of its south-west corner.
        { "FN31", 41.5, -73.0 },
        { "AA00", -89.5, -179.0 },
        { "RR99", 89.5, 179.0 },
    };
    for (const auto& c : cases) {
        const QString locator = QString::fromLatin1(c.locator);
        EXPECT_NEAR(Maidenhead::latitudeOf(locator), c.latitude, 1e-9) << c.locator;
        EXPECT_NEAR(Maidenhead::longitudeOf(locator), c.longitude, 1e-9) << c.locator;
    }
    // No range check here: ZZ99ZZ comes out at 170.0625, and the callers have to deal with it.
    EXPECT_GT(Maidenhead::latitudeOf(QStringLiteral("ZZ99ZZ")), 90.0);
}

// Bearings are those at the start of the great circle, so FN41PR, due east on the same latitude,
// gives 89 and not 90. FN39OX lies slightly west of north, at about 359.6, which rounds to 360 and
// is not wrapped to 0.
TEST(MaidenheadTest, BearingsInWholeDegrees)
{
    const struct {
        const char* from;
        const char* to;
        int degrees;
    } cases[] = {
        { "FN31PR", "FN32PR", 0 },
        { "FN32PR", "FN31PR", 180 },
        { "FN31PR", "FN41PR", 89 },
        { "FN31PR", "FN39OX", 360 },
        { "fn31pr", "fn41pr", 89 },
        // Square centres: FN31 to FN32 is due north, FN31 to FN33 as well.
        { "FN31", "FN32", 0 },
        { "FN32", "FN31", 180 },
        { "FN31", "FN41", 89 },
    };
    const Maidenhead m;
    for (const auto& c : cases) {
        EXPECT_EQ(
            m.bearing(QString::fromLatin1(c.from), QString::fromLatin1(c.to)), QString::number(c.degrees) + degree)
            << c.from << " " << c.to;
    }
}

// Between identical or antipodal points no single direction is the shortest, and rounding errors
// could make the formula yield NaN. Identical centres must give 0; for antipodes a whole number
// from 0 to 360 is enough.
TEST(MaidenheadTest, IdenticalAndAntipodalCentresGiveFiniteBearings)
{
    const Maidenhead m;
    for (const char* locator : { "FN31PR", "QF56OD", "AA00AA", "RR99XX", "JJ00", "FN31" }) {
        const QString text = QString::fromLatin1(locator);
        EXPECT_EQ(m.bearing(text, text), QStringLiteral("0") + degree) << locator;
    }
    // These pairs have exactly antipodal centres.
    const std::pair<const char*, const char*> antipodes[]
        = { { "AI04AA", "JJ05AX" }, { "AI04", "JJ05" }, { "JJ05AX", "AI04AA" } };
    // AI04AA is centred on −5.9792, −179.9583 and JJ05AX on 5.9792, 0.0417: opposite latitudes,
    // and longitudes 180 degrees apart.
    for (const auto& [from, to] : antipodes) {
        const auto text = m.bearing(QString::fromLatin1(from), QString::fromLatin1(to));
        ASSERT_TRUE(text) << from;
        bool ok = false;
        const int value = text->chopped(1).toInt(&ok);
        EXPECT_TRUE(ok && value >= 0 && value <= 360 && text->endsWith(degree)) << from << " " << text->toStdString();
    }
}

// Takes degrees, latitude first; Inverse writes the distance into its last argument.
double geodesicMetres(double lat1, double lon1, double lat2, double lon2)
{
    double metres = 0;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, metres);
    return metres;
}

TEST(MaidenheadTest, DistanceOnTheEllipsoidInTheLocaleUnits)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const Maidenhead m;
    // The centres of FN31PR and JO62QM, given as numbers so that the expected value doesn't depend
    // on latitudeOf and longitudeOf.
    const double metres = geodesicMetres(41.7291666666667, -72.7083333333333, 52.5208333333333, 13.375);
    EXPECT_EQ(m.distance(QStringLiteral("FN31PR"), QStringLiteral("JO62QM")),
        QLocale().toString(std::llround(metres / 1000)) + QStringLiteral(" km"));
    // A square is measured from its centre.
    const double squares = geodesicMetres(41.5, -73.0, 52.5, 13.0);
    EXPECT_EQ(m.distance(QStringLiteral("fn31"), QStringLiteral("jo62")),
        QLocale().toString(std::llround(squares / 1000)) + QStringLiteral(" km"));
    // Short distances switch to the small unit, so zero reads in metres.
    EXPECT_EQ(m.distance(QStringLiteral("FN31PR"), QStringLiteral("FN31PR")), QStringLiteral("0 m"));

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(m.distance(QStringLiteral("FN31PR"), QStringLiteral("JO62QM")),
        QLocale().toString(std::llround(metres / 1609.344)) + QStringLiteral(" mi"));
    // A centre beyond the pole has no distance.
    EXPECT_FALSE(m.distance(QStringLiteral("ZZ99ZZ"), QStringLiteral("FN31PR")));
    QLocale::setDefault(saved);
}

// The locale picks both the units and the digit grouping. Values are rounded to whole units: 1500
// m becomes 2 km, and 6163421 / 1609.344 = 3829.8 becomes 3,830 mi. In American units 1000 m is
// below a mile and stays in feet: 1000 / 0.3048 = 3280.8, shown as 3,281.
TEST(MaidenheadTest, FormatsDistancesWithAbbreviatedUnits)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    EXPECT_EQ(formatDistance(6163421.0, german), QStringLiteral("6.163 km"));
    EXPECT_EQ(formatDistance(999.4, german), QStringLiteral("999 m"));
    EXPECT_EQ(formatDistance(1500.0, german), QStringLiteral("2 km"));
    EXPECT_EQ(formatDistance(6163421.0, american), QStringLiteral("3,830 mi"));
    EXPECT_EQ(formatDistance(1000.0, american), QStringLiteral("3,281 ft"));
    EXPECT_EQ(formatDistance(6163421.0, british), QStringLiteral("3,830 mi"));
}

} // namespace
} // namespace qm
