#include "CommandBlock.h"

#include "platform/Utf8Text.h"

#include <algorithm>
#include <numeric>

namespace qm {

namespace {

const QLatin1String kCommandTagStart("<command:");

// The length of the command tag that begins at 'at', or 0 when none begins there.
qsizetype commandTagLength(QStringView text, qsizetype at)
{
    if (!text.mid(at).startsWith(kCommandTagStart))
        return 0;
    qsizetype end = at + kCommandTagStart.size();
    const qsizetype digitsFrom = end;
    while (end < text.size() && text[end].isDigit())
        ++end;
    if (end == digitsFrom || end == text.size() || text[end] != QLatin1Char('>'))
        return 0;
    return end + 1 - at;
}

// Where the text ends in something that more text could make a tag of: "<", a name, ":" and digits, or
// nothing.
std::optional<qsizetype> trailingPartialTag(const QString& text)
{
    const qsizetype at = text.lastIndexOf(QLatin1Char('<'));
    if (at < 0 || !isPartialTag(text, at))
        return std::nullopt;
    return at;
}

bool isNamed(const QString& text, const CommanderFieldSpan& span, QLatin1String name)
{
    return QStringView(text).mid(span.nameStart, span.nameLength) == name;
}

} // namespace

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

QList<QStringView> commandPieces(QStringView text)
{
    QList<QStringView> pieces;
    qsizetype from = 0;
    while (text.size() - from > kCommandPieceLength) {
        const qsizetype limit = from + kCommandPieceLength;
        qsizetype cut = -1;
        for (qsizetype at = text.lastIndexOf(kCommandTagStart, limit); at > from;
             at = text.lastIndexOf(kCommandTagStart, at - 1)) {
            if (commandTagLength(text, at) > 0) {
                cut = at;
                break;
            }
        }
        if (cut < 0) {
            cut = limit;
            // Never between the two halves of a character outside the Basic Multilingual Plane.
            if (text[cut - 1].isHighSurrogate())
                --cut;
        }
        pieces.append(text.mid(from, cut - from));
        from = cut;
    }
    if (from < text.size() || pieces.isEmpty())
        pieces.append(text.mid(from));
    return pieces;
}

std::optional<qsizetype> incompleteCommandStart(const QString& text)
{
    return incompleteCommandStart(text, parseFieldSpans(text));
}

std::optional<qsizetype> incompleteCommandStart(const QString& text, const QList<CommanderFieldSpan>& spans)
{
    const std::optional<qsizetype> partial = trailingPartialTag(text);

    const auto last = std::find_if(spans.crbegin(), spans.crend(),
        [&text](const CommanderFieldSpan& span) { return isNamed(text, span, QLatin1String("command")); });
    if (last != spans.crend()) {
        const CommanderFieldSpan& command = *last;
        if (command.cut)
            return command.tagStart;
        const auto next = std::find_if(spans.cbegin(), spans.cend(),
            [&command](const CommanderFieldSpan& span) { return span.tagStart >= command.valueEnd; });
        if (next == spans.cend()) {
            // Its "parameters" tag has not come yet, or came only in part.
            if (command.valueEnd == text.size() || partial == command.valueEnd)
                return command.tagStart;
        } else if (next->tagStart == command.valueEnd && next->cut
            && isNamed(text, *next, QLatin1String("parameters"))) {
            return command.tagStart;
        }
    }
    // A tag begun after everything else: perhaps the next command's.
    if (partial) {
        const qsizetype lastValueEnd = std::accumulate(spans.cbegin(), spans.cend(), qsizetype(0),
            [](qsizetype end, const CommanderFieldSpan& span) { return std::max(end, span.valueEnd); });
        if (*partial >= lastValueEnd)
            return partial;
    }
    return std::nullopt;
}

} // namespace qm
