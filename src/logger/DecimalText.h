#pragma once
// A decimal number kept as the digits it was written with, so that moving its point (kilohertz to
// megahertz, an exponent form to the plain form) is exact and never goes through a binary real.

#include <QString>
#include <QStringView>

#include <optional>

namespace qm {

class DecimalText {
public:
    // A frequency as WSJT-X's CAT client writes it: " 7,074.000", "14,074.055", "1,296,174.000". Blanks
    // (spaces, no-break spaces) and grouping commas are dropped wherever they stand; "." is the decimal
    // point, whatever the locale. Nothing when no digits are left or anything else is in the text.
    static std::optional<DecimalText> fromCatFrequency(QStringView text);

    // A number as a script's result prints it: "7074", "14074.0", "1.4074E+4", "-2.5E-3", blanks around it
    // allowed. Nothing for anything else ("missing value", "", "7,074").
    static std::optional<DecimalText> fromScriptNumber(QStringView text);

    // Digits with at most one "." among them and at least one digit: "7074.000", "7.0745", ".5".
    static std::optional<DecimalText> fromPlain(QStringView text);

    // The number times 10 to the power 'places' (negative: divided).
    DecimalText shifted(int places) const;

    // Plain form with the digits as written: no exponent, no grouping, a leading "0" before a point that
    // would come first, no point when there are no digits after it ("1.4074E+4" → "14074",
    // "1.40740E+4" → "14074.0").
    QString toString() const;
    // The same without zeros at the end of the fraction, and without the point when nothing is left
    // after it ("14.07400" → "14.074", "14.000" → "14").
    QString toShortString() const;

private:
    DecimalText(bool negative, QString digits, qsizetype pointAt);

    bool m_negative = false;
    // Every digit as written, leading and trailing zeros included.
    QString m_digits;
    // How many of the digits stand before the point; may be below 0 or beyond the digits after a shift.
    qsizetype m_pointAt = 0;
};

} // namespace qm
