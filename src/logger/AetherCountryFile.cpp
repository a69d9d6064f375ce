/*
 * Turns the country file's text into table entries, one for each non-empty alias. The records are
 * walked from the bottom up, and each builds a base entry from its own fields, which every alias
 * then copies and marks as a whole call sign or a prefix. A field that is missing, or an entity
 * number that doesn't parse, just leaves its key out of the entry.
 */
#include "AetherCountryFile.h"

#include <QStringList>

#include <algorithm>

namespace qm {

namespace {

bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x0a || u == 0x0b || u == 0x0c || u == 0x0d || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// "=" and at least one more character, none of them a line terminator.
bool isWholeCallAlias(const QString& alias)
{
    if (alias.size() < 2 || alias.front() != QLatin1Char('='))
        return false;
    return std::none_of(alias.begin() + 1, alias.end(), isLineTerminator);
}

// A whole decimal number: an optional sign and ASCII digits, nothing else.
std::optional<qlonglong> wholeNumber(const QString& text)
{
    const int start = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() == start)
        return std::nullopt;
    for (int i = start; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    // The loop has already ruled out the blanks that toLongLong() would accept, so only a number
    // beyond 64 bits can still fail here.
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

void AetherCountryFile::parse(const QString& text, DxccTable& table)
{
    const QStringList records = text.split(QStringLiteral(";\r\n"));
    for (auto record = records.crbegin(); record != records.crend(); ++record) {
        const QStringList fields = record->split(QLatin1Char(','));
        const qsizetype count = fields.size();
        QVariantMap base;
        if (count >= 2)
            base.insert(QStringLiteral("Entity"), fields.at(1));
        if (count >= 10) {
            if (const auto dxcc = wholeNumber(fields.at(count - 8)))
                base.insert(QStringLiteral("DXCC"), *dxcc);
        }
        if (count >= 5)
            base.insert(QStringLiteral("CQ"), fields.at(4));
        if (count >= 6)
            base.insert(QStringLiteral("ITU"), fields.at(5));

        // split() returns at least one piece even for an empty record, so constLast() is valid;
        // the empty alias this gives is skipped below.
        const QStringList aliases = fields.constLast().split(QLatin1Char(' '));
        for (const QString& alias : aliases) {
            QVariantMap entry = base;
            // A lone "=" is no whole call, so it goes to the prefix branch with its "=" kept.
            if (isWholeCallAlias(alias)) {
                entry.insert(QStringLiteral("ExactCallsign"), true);
                table.insert(alias.mid(1), entry);
            } else if (!alias.isEmpty()) {
                entry.insert(QStringLiteral("ExactCallsign"), false);
                table.insert(alias, entry);
            }
        }
    }
}

} // namespace qm
