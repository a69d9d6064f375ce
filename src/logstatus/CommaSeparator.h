#pragma once
// Cutting MacLoggerDX's received-QSL texts ("LOTW,EQSL.CC,B") at their commas. A character is a
// user-perceived character (an extended grapheme cluster), so a comma carrying a combining mark is a
// character of its own and no separator.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace qm {

// True when the character, as a text of its own, is canonically equivalent to ",".
bool isCommaSeparator(QStringView character);

// The pieces between separators, in text order, empty pieces dropped; every separator splits.
QStringList splitAtCommaSeparators(const QString& text);

} // namespace qm
