// One read of a CAT connection as the server takes it: the block's text, its tagged fields, the
// commands among them and the fields of each command's parameters.

#include "FuzzSupport.h"

#include "cat/CommandBlock.h"
#include "cat/FieldParser.h"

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
    for (const CatCommand& command : collectCommands(parseParameters(*text)))
        parseParameters(command.parameters);
    return 0;
}
