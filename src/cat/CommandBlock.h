#pragma once
// What one read of a CAT connection yields. There is no framing beyond the block: each block is read on
// its own and nothing is carried over to the next, so a command cut by a block's end is parsed from the
// part that came.

#include "CatCommand.h"
#include "FieldParser.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace qm {

// The block's bytes up to its first zero byte, decoded as strict UTF-8, with one trailing CR LF dropped.
// Nothing when the bytes are not well-formed UTF-8.
std::optional<QString> blockText(QByteArrayView block);

// Every "command" field immediately followed by a "parameters" field, in order; other fields are passed over.
QList<CatCommand> collectCommands(const QList<CommanderField>& fields);

} // namespace qm
