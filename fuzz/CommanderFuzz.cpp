// One read of a CAT connection as the server takes it: the block's text, the pieces it is handled in,
// the incomplete command that may end the last piece, the tagged fields of each piece, the commands among
// them and the fields of each command's parameters.

#include "FuzzSupport.h"

#include "cat/CommandBlock.h"
#include "cat/FieldParser.h"

#include <cstdlib>

using namespace qm;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const std::optional<QString> text = blockText(bytes);
    if (!text)
        return 0;
    const QList<QStringView> pieces = commandPieces(*text);
    for (const QStringView piece : pieces) {
        for (const CatCommand& command : collectCommands(parseParameters(piece.toString())))
            parseParameters(command.parameters);
    }
    const QString last = pieces.constLast().toString();
    // What waits for the rest of a command begins with a tag's "<".
    const std::optional<qsizetype> start = incompleteCommandStart(last);
    if (start && (*start < 0 || *start >= last.size() || last[*start] != QLatin1Char('<')))
        std::abort();
    return 0;
}
