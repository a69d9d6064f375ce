/*
 * Handles numbers as a string of decimal digits plus the position of the point, so that nothing is
 * rounded through binary floating point. CAT frequencies lose their spaces and grouping commas,
 * script numbers their sign and exponent, and both then go through the strict fromPlain(). Text
 * that doesn't fit gives nothing. Shifting only moves the point, which may end up outside the
 * digits; toString() fills that gap with zeros.
 */
#include "DecimalText.h"

namespace qm {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// More than any frequency needs; keeps an absurd exponent from making an absurd text.
constexpr qsizetype kLargestExponent = 64;

} // namespace

DecimalText::DecimalText(bool negative, QString digits, qsizetype pointAt)
    : m_negative(negative)
    , m_digits(std::move(digits))
    , m_pointAt(pointAt)
{
}

std::optional<DecimalText> DecimalText::fromPlain(QStringView text)
{
    QString digits;
    qsizetype pointAt = -1;
    for (const QChar c : text) {
        if (isDigit(c))
            digits += c;
        else if (c == QLatin1Char('.') && pointAt < 0)
            pointAt = digits.size();
        else
            return std::nullopt;
    }
    // Rejects empty text and a lone ".", while ".5" (point at 0) and "5." (point at 1) pass.
    if (digits.isEmpty())
        return std::nullopt;
    return DecimalText(false, digits, pointAt < 0 ? digits.size() : pointAt);
}

std::optional<DecimalText> DecimalText::fromCatFrequency(QStringView text)
{
    QString plain;
    // Digits since the last grouping comma; a comma that groups is followed by exactly three of them.
    qsizetype sinceComma = -1;
    bool inFraction = false;
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        if (c == QLatin1Char(',')) {
            // The first comma needs one to three digits before it, each later one exactly three
            // since the last. In "14,074.5" the comma follows "14", the count reaches 3 at the
            // point, and "14074.5" remains; "1407,4" fails here.
            const bool firstGroupFits = sinceComma >= 0 || (!plain.isEmpty() && plain.size() <= 3);
            if (inFraction || !firstGroupFits || (sinceComma >= 0 && sinceComma != 3))
                return std::nullopt;
            sinceComma = 0;
            continue;
        }
        if (c == QLatin1Char('.')) {
            if (sinceComma >= 0 && sinceComma != 3)
                return std::nullopt;
            inFraction = true;
            sinceComma = -1;
        } else if (sinceComma >= 0) {
            ++sinceComma;
        }
        plain += c;
    }
    if (sinceComma >= 0 && sinceComma != 3)
        return std::nullopt;
    return fromPlain(plain);
}

std::optional<DecimalText> DecimalText::fromScriptNumber(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    const qsizetype exponentAt = text.indexOf(u'e', 0, Qt::CaseInsensitive);
    std::optional<DecimalText> mantissa = fromPlain(exponentAt < 0 ? text : text.left(exponentAt));
    if (!mantissa)
        return std::nullopt;
    qsizetype exponent = 0;
    if (exponentAt >= 0) {
        QStringView digits = text.mid(exponentAt + 1);
        bool below = false;
        if (!digits.isEmpty() && (digits.front() == QLatin1Char('-') || digits.front() == QLatin1Char('+'))) {
            below = digits.front() == QLatin1Char('-');
            digits = digits.mid(1);
        }
        if (digits.isEmpty())
            return std::nullopt;
        for (const QChar c : digits) {
            if (!isDigit(c))
                return std::nullopt;
            // The bound is tested after each digit, so a long run of digits is refused before the
            // exponent can overflow.
            exponent = exponent * 10 + (c.unicode() - u'0');
            if (exponent > kLargestExponent)
                return std::nullopt;
        }
        if (below)
            exponent = -exponent;
    }
    // fromPlain() accepts no sign and always builds a positive number, so the sign is put back
    // here.
    mantissa->m_negative = negative;
    return mantissa->shifted(int(exponent));
}

DecimalText DecimalText::shifted(int places) const
{
    return DecimalText(m_negative, m_digits, m_pointAt + places);
}

QString DecimalText::toString() const
{
    QString whole;
    QString fraction;
    const qsizetype count = m_digits.size();
    // The point lies before all digits: "5e-3" has the digit "5" and the point at 1 - 3 = -2, so
    // two zeros go in front and the result is "0.005".
    if (m_pointAt <= 0) {
        fraction = QString(-m_pointAt, QLatin1Char('0')) + m_digits;
    } else if (m_pointAt >= count) {
        whole = m_digits + QString(m_pointAt - count, QLatin1Char('0'));
    } else {
        whole = m_digits.left(m_pointAt);
        fraction = m_digits.mid(m_pointAt);
    }
    qsizetype leading = 0;
    while (leading + 1 < whole.size() && whole[leading] == QLatin1Char('0'))
        ++leading;
    whole.remove(0, leading);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    QString text = m_negative ? QStringLiteral("-") + whole : whole;
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return text;
}

QString DecimalText::toShortString() const
{
    QString text = toString();
    // Without a point the trailing zeros carry value: "100" must not shrink to "1".
    if (!text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace qm
