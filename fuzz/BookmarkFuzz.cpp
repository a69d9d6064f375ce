// Bookmark data as a sandboxed program stores it: the path components and the resolved path.

#include "FuzzSupport.h"

#include "platform/Bookmark.h"

#include <QStringList>

using namespace qm;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    bookmarkPathComponents(bytes);
    resolveBookmark(bytes);
    return 0;
}
