#pragma once
// What the XML answer of a call-book service says: its login key, its error text and the station
// record mapped to the keys of a CQ record. Pure reading; nothing here talks to the network.
//
// The services' element names:
//   QRZ     <QRZDatabase><Session><Key/><Error/></Session><Callsign><fname/><state/>...</Callsign>
//   HamQTH  <HamQTH><session><session_id/><error/></session><search><nick/><us_state/>...</search>
// An element's text is its character content trimmed of white space; "not found" in a text (exact
// case) means the service has nothing to say there.

#include <QDomDocument>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace qm {

enum class CallBookService { QRZ, HamQTH };

class CallBookAnswer {
public:
    CallBookAnswer(QDomDocument document, CallBookService service);

    // The login key, when present with a text that does not say "not found".
    std::optional<QString> sessionKey() const;
    // The error text, by the same rule.
    std::optional<QString> errorText() const;
    // True unless the error element is missing or says "not found"; an empty error element is an error.
    bool reportsError() const;
    // The login key element is present and does not say "not found" (its text may be empty).
    bool hasKeyElement() const;
    // "Name", "State", "eQSL", "CQ", "ITU", "LoTW", "IOTA", "Grid": those the station record supplies.
    QVariantMap station() const;

    // The text of root/first/second (the empty text for a present element without text), or none.
    std::optional<QString> text(const QString& first, const QString& second) const;

private:
    QDomDocument m_document;
    CallBookService m_service;
};

// Each word's first letter upper-case and its other letters lower-case; blanks, tabs and line ends
// separate words and stay as they are.
QString capitalised(const QString& text);

} // namespace qm
