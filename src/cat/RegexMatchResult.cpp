/*
 * Collects every whole match as text in one pass; a generator then hands out its own copy of that
 * list, so it does not depend on the result it came from.
 */
#include "RegexMatchResult.h"

#include <QRegularExpression>

namespace qm {

std::optional<QString> RegexMatchCaptureGenerator::next()
{
    if (m_next >= m_items.size())
        return std::nullopt;
    return m_items[m_next++];
}

RegexMatchResult regexMatches(const QString& text, const QString& pattern)
{
    const QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    if (!expression.isValid())
        return {};
    QStringList items;
    auto matches = expression.globalMatch(text);
    while (matches.hasNext())
        items.append(matches.next().captured(0));
    return RegexMatchResult(std::move(items));
}

} // namespace qm
