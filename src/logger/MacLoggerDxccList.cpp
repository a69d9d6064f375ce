/*
 * Fills the DXCC table from tab-separated text, one entry per usable line. A line has to pass
 * isDataLine, hold six non-empty fields and give an entity number; otherwise it is skipped and
 * parsing goes on with the next.
 */
#include "MacLoggerDxccList.h"

#include <QStringList>

namespace qm {

namespace {

bool isLineTerminator(char32_t c)
{
    return c == 0x0a || c == 0x0b || c == 0x0c || c == 0x0d || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// A word character of the desktop's regular-expression dialect: letters, marks, decimal digits,
// connector punctuation and the two joiners.
bool isWordCharacter(char32_t c)
{
    if (c == 0x200c || c == 0x200d)
        return true;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    // Letter-like numbers such as the Roman numeral Ⅷ count as word characters too.
    case QChar::Number_Letter:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

bool isDataLine(QStringView line)
{
    if (line.isEmpty())
        return false;
    // Whole code points are tested, so a character outside the basic plane isn't judged by half of
    // its surrogate pair.
    const QList<uint> codePoints = line.toUcs4();
    if (!isWordCharacter(codePoints.front()))
        return false;
    for (uint c : codePoints) {
        if (isLineTerminator(c))
            return false;
    }
    return !line.contains(QLatin1String("Mobile"));
}

// Gathers the digits wherever they stand in the field, so "K291" gives 291. Beyond three digits
// only the first two count: "2911" gives 29. The value therefore stays within 0 to 999.
std::optional<qlonglong> entityNumber(const QString& field)
{
    QList<int> digits;
    for (QChar c : field) {
        if (c.isDigit())
            digits.append(c.digitValue());
    }
    if (digits.isEmpty())
        return std::nullopt;
    if (digits.size() > 3)
        digits.resize(2);
    qlonglong value = 0;
    for (int d : digits)
        value = value * 10 + d;
    return value;
}

} // namespace

void MacLoggerDxccList::parse(const QString& text, DxccTable& table)
{
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (!isDataLine(line))
            continue;
        // Empty fields are dropped before counting, so the positions below are those among the
        // non-empty fields.
        const QStringList fields = line.toString().split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (fields.size() < 6)
            continue;
        const auto dxcc = entityNumber(fields.at(5));
        if (!dxcc)
            continue;
        QVariantMap entry;
        entry.insert(QStringLiteral("Entity"), fields.at(1));
        entry.insert(QStringLiteral("ITU"), fields.at(3));
        entry.insert(QStringLiteral("CQ"), fields.at(4));
        entry.insert(QStringLiteral("DXCC"), *dxcc);
        // The mark is looked for in the last field, whatever its position beyond the six required.
        entry.insert(QStringLiteral("ExactCallsign"), fields.constLast() == QLatin1String("E"));
        table.insert(fields.at(0), entry);
    }
}

} // namespace qm
