// WSJT-X's ALL.TXT as the file interface reads it at its change events: the input is cut in two (at its first
// byte's value, so the fuzzer chooses where); the first part is the file when the watch begins, the second
// is appended by WSJT-X. The reader of the watch reads the period after the append, remembering what the
// first event found out, and must read exactly what a scan that starts afresh finds in the file's bytes, cut
// here at every line feed as the file readers are to cut them. The backward reader (with a small first read,
// so its reads straddle line and UTF-8 boundaries) must hand out exactly the pieces of the whole decoded
// file. What a read hands on to the CQ intake has a target of its own (AllTxtIntakeFuzz.cpp): the reading is
// the part that needs files, and the two each run more inputs apart.
//
// The application and the scratch file (in memory) are made once; the file stays open for the whole run, and
// each input empties it and writes it anew: WSJT-X's append is a write at the end of the file.

#include "FuzzSupport.h"

#include "wsjtx/AllTxtReader.h"
#include "wsjtx/AllTxtScan.h"
#include "wsjtx/BackwardLineReader.h"
#include "wsjtx/PieceSource.h"
#include "platform/Utf8Text.h"

#include <QFile>
#include <QVarLengthArray>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

using namespace qm;

namespace {

// The pieces of bytes held whole, newest first: what a scan that starts afresh is handed, without a file.
class BytesSource final : public PieceSource {
public:
    explicit BytesSource(QByteArrayView bytes)
        : m_bytes(bytes)
    {
        m_starts.push_back(0);
        for (qsizetype at = m_bytes.indexOf('\n'); at >= 0; at = m_bytes.indexOf('\n', at + 1))
            m_starts.push_back(at + 1);
    }
    void rewind() override { m_index = m_starts.size(); }
    std::optional<RawPiece> next() override
    {
        if (m_index == 0)
            return std::nullopt;
        const qsizetype start = m_starts.at(--m_index);
        // A piece ends at the line feed before the next one's start, the last at the end of the bytes.
        const qsizetype end = m_index + 1 < m_starts.size() ? m_starts.at(m_index + 1) - 1 : m_bytes.size();
        return RawPiece { m_bytes.sliced(start, end - start), start };
    }

private:
    QByteArrayView m_bytes;
    QVarLengthArray<qsizetype, 64> m_starts; // of every piece
    qsizetype m_index = 0; // pieces before it are still to be handed out
};

struct ScratchFile {
    QString path;
    int fd = -1;
    QFile file; // reads through 'fd'
};

ScratchFile& scratchFile()
{
    static ScratchFile scratch;
    return scratch;
}

// 'whole' is the decoded text of the scratch file, 'size' its length in bytes.
void checkPieces(const QString& whole, qint64 size)
{
    ScratchFile& scratch = scratchFile();
    BackwardLineReader reader(scratch.file, scratch.path, size, 7);
    const QStringView text(whole);
    qsizetype end = text.size();
    for (;;) {
        const qsizetype lineFeed = end == 0 ? -1 : text.lastIndexOf(u'\n', end - 1);
        const std::optional<QString> piece = reader.next();
        if (!piece || *piece != text.sliced(lineFeed + 1, end - lineFeed - 1))
            std::abort();
        if (lineFeed < 0)
            break;
        end = lineFeed;
    }
    if (reader.next())
        std::abort();
}

void writeAt(qint64 offset, QByteArrayView bytes)
{
    if (::pwrite(scratchFile().fd, bytes.data(), static_cast<size_t>(bytes.size()), static_cast<off_t>(offset))
        != bytes.size())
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
    ScratchFile& scratch = scratchFile();
    scratch.path = fuzz::writeScratch(QStringLiteral("ALL.TXT"), {});
    scratch.fd = ::open(QFile::encodeName(scratch.path).constData(), O_RDWR | O_CLOEXEC);
    if (scratch.fd < 0
        || !scratch.file.open(scratch.fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(data, static_cast<qsizetype>(size));
    const qsizetype cut = input.isEmpty() ? 0 : static_cast<uchar>(input.at(0)) % (input.size() + 1);
    const ScratchFile& scratch = scratchFile();
    if (::ftruncate(scratch.fd, 0) != 0)
        std::abort();
    writeAt(0, input.first(cut));

    AllTxtReader watch(scratch.path);
    watch.read();
    writeAt(cut, input.sliced(cut));
    const AllTxtReader::Result event = watch.read();
    // Nothing appended is no write.
    if (event.unchanged != (cut == input.size()))
        std::abort();
    if (!event.unchanged) {
        BytesSource bytes(input);
        const AllTxtPeriod fresh = AllTxtScan::scan(bytes, nullptr, [](qint64) {}).period;
        if (!event.period || !samePeriod(*event.period, fresh))
            std::abort();
    }
    if (const std::optional<QString> whole = Utf8Text::decode(input, Utf8Text::InitialBom::Drop))
        checkPieces(*whole, input.size());
    return 0;
}
