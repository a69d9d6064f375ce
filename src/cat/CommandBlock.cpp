#include "CommandBlock.h"

#include "platform/Utf8Text.h"

namespace qm {

std::optional<QString> blockText(QByteArrayView block)
{
    const qsizetype zero = block.indexOf('\0');
    if (zero >= 0)
        block = block.first(zero);
    // A sequence cut by the block's end is an error, not something to finish with the next block.
    std::optional<QString> decoded = Utf8Text::decode(block, Utf8Text::InitialBom::Keep);
    if (!decoded)
        return std::nullopt;
    QString text = std::move(*decoded);
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text;
}

QList<CatCommand> collectCommands(const QList<CommanderField>& fields)
{
    QList<CatCommand> commands;
    for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
        if (fields[i].name == QLatin1String("command") && fields[i + 1].name == QLatin1String("parameters"))
            commands.append({ fields[i].value, fields[i + 1].value });
    }
    return commands;
}

} // namespace qm
