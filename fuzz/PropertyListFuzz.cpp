// Property lists, XML and binary: the reader itself, and another program's preferences file read
// through ForeignPreferences with every accessor asked for every top-level key.

#include "FuzzSupport.h"

#include "platform/ForeignPreferences.h"
#include "platform/PropertyList.h"

using namespace qm;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const std::optional<QVariant> value = PropertyList::read(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return 0;

    const ForeignPreferences preferences(fuzz::writeScratch(QStringLiteral("foreign.plist"), bytes));
    const QVariantMap map = value->toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        preferences.value(it.key());
        preferences.string(it.key());
        preferences.url(it.key());
        preferences.array(it.key());
        preferences.data(it.key());
    }
    return 0;
}
