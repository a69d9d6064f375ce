#include "CommandBlock.h"

#include <QStringDecoder>

namespace qm {

std::optional<QString> blockText(QByteArrayView block)
{
    const qsizetype zero = block.indexOf('\0');
    if (zero >= 0)
        block = block.first(zero);
    // Stateless: a sequence cut by the block's end is an error, not something to finish next time.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(block);
    if (decoder.hasError())
        return std::nullopt;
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
