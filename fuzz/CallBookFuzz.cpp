// A call-book service's XML answer as the client maps it. The first byte picks the service; the rest is
// the answer's body, parsed as the client parses it.

#include "FuzzSupport.h"

#include "lookup/CallBookAnswer.h"

#include <QDomDocument>

using namespace qm;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const CallBookService service = (data[0] & 1) ? CallBookService::HamQTH : CallBookService::QRZ;
    QDomDocument document;
    if (!document.setContent(fuzz::bytesOf(data + 1, size - 1)))
        return 0;
    const CallBookAnswer answer(std::move(document), service);
    answer.sessionKey();
    answer.errorText();
    answer.reportsError();
    answer.hasKeyElement();
    const QVariantMap station = answer.station();
    for (auto it = station.cbegin(); it != station.cend(); ++it)
        capitalised(it.value().toString());
    return 0;
}
