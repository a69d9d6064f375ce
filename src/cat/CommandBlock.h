#pragma once
// What one read of a CAT connection yields. A read takes everything the peer has sent so far as one
// block; there is no framing beyond that, so a command that the peer itself splits across two writes,
// read apart, is parsed from the part that came. The program's own handling never cuts a command: a long
// block is handled in pieces that are cut only where a command begins.

#include "CatCommand.h"
#include "FieldParser.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace qm {

// The block's bytes up to its first zero byte, decoded as strict UTF-8, with one trailing CR LF dropped.
// Nothing when the bytes are not well-formed UTF-8.
std::optional<QString> blockText(QByteArrayView block);

// Every "command" field immediately followed by a "parameters" field, in order; other fields are passed over.
QList<CatCommand> collectCommands(const QList<CommanderField>& fields);

// The text cut into pieces of at most kCommandPieceLength characters, in order, each cut where a command
// tag ("<command:" digits ">") begins; only a stretch longer than that without such a tag is cut
// elsewhere. Bounds what fields that announce overlong values can cost within one piece.
constexpr qsizetype kCommandPieceLength = 4096;
QList<QStringView> commandPieces(QStringView text);

// Where the last command of 'text' begins when the end of the text cut it short: within its command tag,
// its name, before or within its "parameters" tag, or within its parameters. Nothing when the text ends
// with a whole command, or holds no command that more text could complete.
std::optional<qsizetype> incompleteCommandStart(const QString& text);
// The same with the fields of 'text' already found.
std::optional<qsizetype> incompleteCommandStart(const QString& text, const QList<CommanderFieldSpan>& spans);

} // namespace qm
