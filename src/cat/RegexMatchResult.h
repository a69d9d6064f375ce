#pragma once
// The small matcher under the Commander field parser: every whole match of a pattern in a text, in
// order, without overlap. Capture groups are not kept.

#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

// Hands out the matched texts one by one, first to last.
class RegexMatchCaptureGenerator {
public:
    explicit RegexMatchCaptureGenerator(QStringList items)
        : m_items(std::move(items))
    {
    }

    // The next matched text, or nothing once all were handed out.
    std::optional<QString> next();

private:
    QStringList m_items;
    qsizetype m_next = 0;
};

class RegexMatchResult {
public:
    RegexMatchResult() = default;
    explicit RegexMatchResult(QStringList items)
        : m_items(std::move(items))
    {
    }

    const QStringList& items() const { return m_items; }
    // The caller passes a position inside the list.
    const QString& operator[](qsizetype position) const { return m_items[position]; }
    explicit operator bool() const { return !m_items.isEmpty(); }
    RegexMatchCaptureGenerator generator() const { return RegexMatchCaptureGenerator(m_items); }

private:
    QStringList m_items;
};

// Matches 'pattern' (Unicode-aware; the regular expression is made anew at each call) against the whole
// of 'text'. A pattern that does not compile gives no matches.
RegexMatchResult regexMatches(const QString& text, const QString& pattern);

} // namespace qm
