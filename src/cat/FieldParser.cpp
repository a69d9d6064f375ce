#include "FieldParser.h"

#include "RegexMatchResult.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace qm {

namespace {

// What a tag's name is made of. The word and digit classes are spelled out so that they mean the same
// whatever the regular-expression library's own idea of \w and \d is.
constexpr QLatin1String kNameClass("[\\p{L}\\p{M}\\p{Nd}\\p{Pc}]");

const QString& tagPattern()
{
    static const QString pattern = QStringLiteral("<") + kNameClass + QStringLiteral("+:\\p{Nd}+>");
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

    // Where 'count' characters starting at 'start' end, or the end of the text, which sets 'cut'. A value
    // that begins inside a cluster (a combining mark right after ">") has that cluster's rest as its first
    // character.
    qsizetype advance(qsizetype start, std::uint64_t count, bool* cut) const
    {
        *cut = false;
        if (count == 0)
            return start;
        const auto firstEnd = std::upper_bound(m_boundaries.begin(), m_boundaries.end(), start);
        *cut = true;
        if (firstEnd == m_boundaries.end())
            return start;
        const auto left = static_cast<std::uint64_t>(m_boundaries.end() - firstEnd);
        if (count - 1 >= left)
            return m_boundaries.back();
        *cut = false;
        return *(firstEnd + static_cast<std::ptrdiff_t>(count - 1));
    }

private:
    std::vector<qsizetype> m_boundaries;
};

} // namespace

QList<CommanderFieldSpan> parseFieldSpans(const QString& text)
{
    QList<CommanderFieldSpan> spans;
    const RegexMatchResult tags = regexMatches(text, tagPattern());
    if (!tags)
        return spans;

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
        const QStringView digits = QStringView(*tag).mid(colon + 1, tag->size() - colon - 2);
        CommanderFieldSpan span;
        span.tagStart = at;
        span.nameStart = at + 1;
        span.nameLength = colon - 1;
        span.valueStart = at + tag->size();
        span.valueEnd = characters.advance(span.valueStart, lengthOfTag(digits), &span.cut);
        spans.append(span);
        searchFrom = span.valueStart;
    }
    return spans;
}

QList<CommanderField> fieldsWithin(
    const QString& text, const QList<CommanderFieldSpan>& spans, qsizetype from, qsizetype to)
{
    // No tag reaches across 'from' or 'to' (a tag ends at its ">", and a tag begins at each), so the part
    // alone has exactly these tags; grapheme clusters break before a "<" as well.
    QList<CommanderField> fields;
    for (const CommanderFieldSpan& span : spans) {
        if (span.tagStart < from || span.tagStart >= to)
            continue;
        const qsizetype valueEnd = std::min(span.valueEnd, to);
        fields.append(
            { text.mid(span.nameStart, span.nameLength), text.mid(span.valueStart, valueEnd - span.valueStart) });
    }
    return fields;
}

QList<CommanderField> parseParameters(const QString& text)
{
    return fieldsWithin(text, parseFieldSpans(text), 0, text.size());
}

bool isPartialTag(const QString& text, qsizetype at)
{
    static const QRegularExpression partialTag(QStringLiteral("<") + kNameClass + QStringLiteral("*(?::\\p{Nd}*)?\\z"),
        QRegularExpression::UseUnicodePropertiesOption);
    return partialTag.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

} // namespace qm
