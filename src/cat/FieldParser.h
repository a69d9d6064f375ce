#pragma once
// The Commander protocol's tagged fields. A field is a tag followed by its value:
//
//   "<" name ":" length ">" value
//
// name:   one or more word characters (Unicode letters, combining marks, decimal digits, connector
//         punctuation such as "_"), kept as sent, case included;
// length: Unicode decimal digits; the value's length in user-perceived characters (grapheme clusters:
//         CR LF counts one, a letter with its combining marks counts one).
//
// Tags are found anywhere in the text, values included: the "parameters" field of a command holds the
// command's own fields, which are listed after it. Text that forms no tag and lies in no value is ignored.

#include <QList>
#include <QString>

namespace qm {

struct CommanderField {
    QString name;
    QString value;
    bool operator==(const CommanderField&) const = default;
};

// Where one field stands in the text it was found in.
struct CommanderFieldSpan {
    qsizetype tagStart = 0;
    qsizetype nameStart = 0;
    qsizetype nameLength = 0;
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;
    // The text ended before the value had the length its tag announced.
    bool cut = false;
};

// The fields of 'text' in the order of their tags. A value that the text cuts short is taken as far as
// the text goes; a length too large for 64 bits reads as "the rest of the text".
QList<CommanderField> parseParameters(const QString& text);

// The same fields as positions in 'text', with what the text cut short marked.
QList<CommanderFieldSpan> parseFieldSpans(const QString& text);

// The fields that parseParameters() gives for the part of 'text' from 'from' to 'to', taken from the
// spans of the whole text, so that the text is parsed once. Both ends stand at the text's ends or where a
// tag (perhaps an incomplete one) begins; values are cut at 'to'.
QList<CommanderField> fieldsWithin(
    const QString& text, const QList<CommanderFieldSpan>& spans, qsizetype from, qsizetype to);

// Whether the text from 'at' to its end is what more text could make a tag of: "<", part of a name, and
// perhaps ":" and part of the length's digits.
bool isPartialTag(const QString& text, qsizetype at);

} // namespace qm
