/*
 * Reads a parsed call-book reply through a table of element names, so that one set of methods
 * serves both services. The session methods share text() and differ in how they treat an empty
 * text: sessionKey and errorText drop it, while reportsError and hasKeyElement accept it.
 * station() maps the fields of the first station element to record keys and leaves out those that
 * are missing or say "not found".
 */
#include "lookup/CallBookAnswer.h"

#include <QDomElement>

namespace qm {

namespace {

const QString notFound = QStringLiteral("not found");

bool usable(const std::optional<QString>& text)
{
    return text && !text->isEmpty() && !text->contains(notFound);
}

struct Names {
    const char* session;
    const char* key;
    const char* error;
    const char* station;
    const char* name;
    const char* state;
    const char* cq;
    const char* itu;
    const char* mark; // the text of "eqsl" and "lotw" that marks a user
};

const Names& namesOf(CallBookService service)
{
    // Both tables live until the program ends, so the returned reference stays valid.
    static const Names qrz { "Session", "Key", "Error", "Callsign", "fname", "state", "cqzone", "ituzone", "1" };
    static const Names hamqth { "session", "session_id", "error", "search", "nick", "us_state", "cq", "itu", "Y" };
    return service == CallBookService::QRZ ? qrz : hamqth;
}

} // namespace

CallBookAnswer::CallBookAnswer(QDomDocument document, CallBookService service)
    : m_document(std::move(document))
    , m_service(service)
{
}

std::optional<QString> CallBookAnswer::text(const QString& first, const QString& second) const
{
    // A missing element is null and so are its children, so the one check below covers the root
    // and both levels.
    const QDomElement element = m_document.documentElement().firstChildElement(first).firstChildElement(second);
    if (element.isNull())
        return std::nullopt;
    return element.text().trimmed();
}

std::optional<QString> CallBookAnswer::sessionKey() const
{
    const Names& n = namesOf(m_service);
    auto key = text(QLatin1String(n.session), QLatin1String(n.key));
    return usable(key) ? key : std::nullopt;
}

std::optional<QString> CallBookAnswer::errorText() const
{
    const Names& n = namesOf(m_service);
    auto error = text(QLatin1String(n.session), QLatin1String(n.error));
    return usable(error) ? error : std::nullopt;
}

bool CallBookAnswer::reportsError() const
{
    const Names& n = namesOf(m_service);
    const auto error = text(QLatin1String(n.session), QLatin1String(n.error));
    // An empty error element gives true here but no text from errorText, so a lookup renews its
    // key while a login stores no error.
    return error && !error->contains(notFound);
}

bool CallBookAnswer::hasKeyElement() const
{
    const Names& n = namesOf(m_service);
    const auto key = text(QLatin1String(n.session), QLatin1String(n.key));
    return key && !key->contains(notFound);
}

QVariantMap CallBookAnswer::station() const
{
    const Names& n = namesOf(m_service);
    const QDomElement record = m_document.documentElement().firstChildElement(QLatin1String(n.station));
    // Absent means that there is no such element. One without content gives the empty text, which
    // is still inserted for name, state, zones and IOTA.
    const auto field = [&](const char* name) -> std::optional<QString> {
        const QDomElement element = record.firstChildElement(QLatin1String(name));
        if (element.isNull())
            return std::nullopt;
        return element.text().trimmed();
    };
    const auto said = [](const std::optional<QString>& text) { return text && !text->contains(notFound); };

    QVariantMap answer;
    if (record.isNull())
        return answer;
    if (const auto name = field(n.name); said(name))
        answer.insert(QStringLiteral("Name"), m_service == CallBookService::QRZ ? capitalised(*name) : *name);
    if (const auto state = field(n.state); said(state))
        answer.insert(QStringLiteral("State"), *state);
    // The mark may stand anywhere in the text but must match in case: for HamQTH "Y" marks a user
    // and "y" does not.
    if (const auto eqsl = field("eqsl"); eqsl && eqsl->contains(QLatin1String(n.mark)))
        answer.insert(QStringLiteral("eQSL"), QStringLiteral("eQSL"));
    if (const auto cq = field(n.cq); said(cq))
        answer.insert(QStringLiteral("CQ"), *cq);
    if (const auto itu = field(n.itu); said(itu))
        answer.insert(QStringLiteral("ITU"), *itu);
    if (const auto lotw = field("lotw"); lotw && lotw->contains(QLatin1String(n.mark)))
        answer.insert(QStringLiteral("LoTW"), QStringLiteral("LoTW"));
    if (const auto iota = field("iota"); said(iota))
        answer.insert(QStringLiteral("IOTA"), *iota);
    // A locator is cut to its square, so "jn58td" becomes "JN58"; a text of fewer than four
    // characters is left out.
    if (const auto grid = field("grid"); said(grid) && grid->size() >= 4)
        answer.insert(QStringLiteral("Grid"), grid->left(4).toUpper());
    return answer;
}

QString capitalised(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    for (const QChar c : text) {
        // Only these four characters end a word, so "ANNA-LENA SMITH" becomes "Anna-lena Smith".
        const bool separator
            = c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
        if (separator)
            result.append(c);
        else
            result.append(wordStart ? c.toUpper() : c.toLower());
        wordStart = separator;
    }
    return result;
}

} // namespace qm
