// WSJT-X's ALL.TXT as the file interface reads it at its change events: the input is cut in two (at its first
// byte's value, so the fuzzer chooses where); the first part is the file when the watch begins, the second
// is appended by WSJT-X. The reader of the watch reads the period after the append, remembering what the
// first event found out, and must read exactly what a reader that starts afresh finds (in UTF-8 text, the scan
// of the decoded text; in a file with damaged lines, a fresh read of the file). The backward reader
// (with a small first read, so its reads straddle line and UTF-8 boundaries) must hand out exactly the
// pieces of the whole decoded file. What a read hands on to the CQ intake has a target of its own
// (AllTxtIntakeFuzz.cpp): the reading is the part that needs files, and the two each run more inputs apart.
//
// The application and the scratch file's place in memory are made once.

#include "FuzzSupport.h"

#include "wsjtx/AllTxtReader.h"
#include "wsjtx/BackwardLineReader.h"
#include "wsjtx/WsjtxRecords.h"
#include "platform/Utf8Text.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

using namespace qm;

namespace {

// 'whole' is the decoded text of the file at 'path'.
void checkPieces(const QString& path, const QString& whole)
{
    BackwardLineReader reader(path, 7);
    const QStringList pieces = whole.split(QLatin1Char('\n'));
    for (qsizetype i = pieces.size() - 1; i >= 0; --i) {
        const std::optional<QString> piece = reader.next();
        if (!piece || *piece != pieces.at(i))
            std::abort();
    }
    if (reader.next())
        std::abort();
}

// Each reader makes its own "uuid" for a record; all else must be equal. Compared in place: a copy of each
// record without its uuid took a twentieth of every input's time.
bool sameButUuid(const QVariantMap& a, const QVariantMap& b)
{
    static const QString uuid = QStringLiteral("uuid");
    auto x = a.cbegin();
    auto y = b.cbegin();
    for (;;) {
        while (x != a.cend() && x.key() == uuid)
            ++x;
        while (y != b.cend() && y.key() == uuid)
            ++y;
        if (x == a.cend() || y == b.cend())
            return x == a.cend() && y == b.cend();
        if (x.key() != y.key() || x.value() != y.value())
            return false;
        ++x;
        ++y;
    }
}

bool samePeriod(const AllTxtPeriod& a, const AllTxtPeriod& b)
{
    return a.band == b.band && a.frequency == b.frequency && a.lines == b.lines && a.messageWord == b.messageWord
        && std::equal(a.records.cbegin(), a.records.cend(), b.records.cbegin(), b.records.cend(), sameButUuid);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The detailed lines carry each line read: at that level they would take most of every input's time.
    fuzz::setUp(LogLevel::Info);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const qsizetype cut = input.isEmpty() ? 0 : static_cast<uchar>(input.at(0)) % (input.size() + 1);
    const QString path = fuzz::writeScratch(QStringLiteral("ALL.TXT"), input.first(cut));

    AllTxtReader watch(path);
    watch.read();
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const qsizetype appended = input.size() - cut;
    if (fd < 0 || ::write(fd, input.constData() + cut, static_cast<size_t>(appended)) != appended)
        std::abort();
    ::close(fd);
    const AllTxtReader::Result event = watch.read();
    // Nothing appended is no write.
    if (event.unchanged != (cut == input.size()))
        std::abort();
    const std::optional<QString> whole = Utf8Text::decode(input, Utf8Text::InitialBom::Drop);
    if (!event.unchanged) {
        // What a reader that starts afresh reads: of UTF-8 text, what a scan of the decoded text finds (the
        // text road's own source of lines); of a file with damaged lines, a fresh read of the file.
        const std::optional<AllTxtPeriod> fresh
            = whole ? std::optional<AllTxtPeriod>(AllTxtReader::scanText(*whole)) : AllTxtReader::readFile(path).period;
        if (event.period.has_value() != fresh.has_value())
            std::abort();
        if (event.period && !samePeriod(*event.period, *fresh))
            std::abort();
    }
    if (whole)
        checkPieces(path, *whole);
    return 0;
}
