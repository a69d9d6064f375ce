#include "FieldParser.h"

#include "RegexMatchResult.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace qm {

namespace {

// The word and digit classes are spelled out so that they mean the same whatever the regular-expression
// library's own idea of \w and \d is.
const QString& tagPattern()
{
    static const QString pattern = QStringLiteral("<[\\p{L}\\p{M}\\p{Nd}\\p{Pc}]+:\\p{Nd}+>");
    return pattern;
}

// The announced length; saturates instead of overflowing, since anything beyond the text means "to the end".
std::uint64_t lengthOfTag(QStringView digits)
{
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t length = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        char32_t codePoint = digits[i].unicode();
        if (digits[i].isHighSurrogate() && i + 1 < digits.size() && digits[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(digits[i], digits[i + 1]);
            ++i;
        }
        const int digit = std::max(QChar::digitValue(codePoint), 0);
        if (length > (max - static_cast<std::uint64_t>(digit)) / 10)
            return max;
        length = length * 10 + static_cast<std::uint64_t>(digit);
    }
    return length;
}

// Grapheme boundaries of the whole text, found once, so that every value is measured by a search instead
// of a walk: a block full of tags that announce long values stays linear.
class GraphemeIndex {
public:
    explicit GraphemeIndex(const QString& text)
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        m_boundaries.push_back(0);
        for (qsizetype position = finder.toNextBoundary(); position > 0; position = finder.toNextBoundary())
            m_boundaries.push_back(position);
        if (m_boundaries.back() != text.size())
            m_boundaries.push_back(text.size());
    }

    // Where 'count' characters starting at 'start' end, or the end of the text. A value that begins
    // inside a cluster (a combining mark right after ">") has that cluster's rest as its first character.
    qsizetype advance(qsizetype start, std::uint64_t count) const
    {
        if (count == 0)
            return start;
        const auto firstEnd = std::upper_bound(m_boundaries.begin(), m_boundaries.end(), start);
        if (firstEnd == m_boundaries.end())
            return start;
        const auto left = static_cast<std::uint64_t>(m_boundaries.end() - firstEnd);
        if (count - 1 >= left)
            return m_boundaries.back();
        return *(firstEnd + static_cast<std::ptrdiff_t>(count - 1));
    }

private:
    std::vector<qsizetype> m_boundaries;
};

} // namespace

QList<CommanderField> parseParameters(const QString& text)
{
    QList<CommanderField> fields;
    const RegexMatchResult tags = regexMatches(text, tagPattern());
    if (!tags)
        return fields;

    const GraphemeIndex characters(text);
    auto generator = tags.generator();
    qsizetype searchFrom = 0;
    while (const auto tag = generator.next()) {
        // Each tag's value follows that tag itself. Searching from the previous tag's end finds exactly
        // this match (matches are leftmost and do not overlap), so a tag text sent twice, as in
        // "<command:5>CmdTX...<command:5>CmdRX", gives each field its own value.
        const qsizetype at = text.indexOf(*tag, searchFrom);
        if (at < 0)
            continue;
        const qsizetype colon = tag->indexOf(QLatin1Char(':'));
        const QStringView name = QStringView(*tag).mid(1, colon - 1);
        const QStringView digits = QStringView(*tag).mid(colon + 1, tag->size() - colon - 2);
        const qsizetype start = at + tag->size();
        const qsizetype end = characters.advance(start, lengthOfTag(digits));
        fields.append({ name.toString(), text.mid(start, end - start) });
        searchFrom = start;
    }
    return fields;
}

} // namespace qm
