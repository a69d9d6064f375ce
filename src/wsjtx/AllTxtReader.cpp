#include "AllTxtReader.h"

#include "BackwardLineReader.h"
#include "WsjtxRecords.h"
#include "base/SharedLog.h"

#include <QFile>
#include <QUuid>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace qm {

namespace {

constexpr qsizetype kKeyLength = 4;
constexpr qsizetype kOldMessageWord = 5;
// Time, MHz, Rx/Tx, mode, dB, dt and offset come before the message.
constexpr qsizetype kNewMessageWord = 7;
// Damaged lines reported so far are remembered up to this many; a file with more may see some again.
constexpr qsizetype kRememberedDamage = 1024;

// Every contained text that matches replaces the band found so far: the last match wins, which is how
// "10.138" ends as 30m although it also holds "0.1".
struct BandRow {
    const char16_t* contained;
    const char16_t* band;
};
constexpr std::array<BandRow, 16> kBands { {
    { u"0.1", u"2190m" },
    { u"0.4", u"630m" },
    { u"1.", u"160m" },
    { u"3.", u"80m" },
    { u"5.", u"60m" },
    { u"7.", u"40m" },
    { u"10.", u"30m" },
    { u"14.", u"20m" },
    { u"18.", u"17m" },
    { u"21.", u"15m" },
    { u"24.", u"12m" },
    { u"28.", u"10m" },
    { u"50.", u"6m" },
    { u"70.", u"4m" },
    { u"144.", u"2m" },
    { u"145.", u"2m" },
} };

using RawPiece = BackwardLineReader::RawPiece;
using Damage = std::function<void(qint64 offset)>;

// The pieces of the file newest first, from the newest again as often as a scan asks.
class PieceSource {
public:
    virtual ~PieceSource() = default;
    virtual void rewind() = 0;
    virtual std::optional<RawPiece> next() = 0;
};

// One reader per event: the pieces the first walk was handed are kept, and a walk after it gets them again
// before the reader goes on, so that an event reads each byte of the file once. The first walk only looks
// for the newest line, so what is kept is mostly a line or two.
class FileSource final : public PieceSource {
public:
    FileSource(QFile& file, const QString& path, qint64 end)
        : m_file(file)
        , m_path(path)
        , m_end(end)
    {
    }
    void rewind() override
    {
        m_replayed = 0;
        if (m_reader && !m_passedKept) {
            m_keeping = false;
            return;
        }
        // A walk went past the kept pieces without keeping them: only a new reader has them again.
        m_reader = std::make_unique<BackwardLineReader>(m_file, m_path, m_end);
        m_kept.clear();
        m_keeping = true;
        m_passedKept = false;
    }
    std::optional<RawPiece> next() override
    {
        if (m_replayed < m_kept.size()) {
            const KeptPiece& kept = m_kept.at(m_replayed++);
            return RawPiece { kept.bytes, kept.offset };
        }
        std::optional<RawPiece> piece = m_reader->nextRaw();
        if (!piece) {
            if (m_reader->failed())
                m_error = m_reader->error();
        } else if (m_keeping) {
            m_kept.push_back(KeptPiece { piece->bytes.toByteArray(), piece->offset });
            m_replayed = m_kept.size();
        } else {
            m_passedKept = true;
        }
        return piece;
    }
    const QString& error() const { return m_error; }

private:
    struct KeptPiece {
        QByteArray bytes;
        qint64 offset = 0;
    };

    QFile& m_file;
    const QString& m_path;
    qint64 m_end;
    std::unique_ptr<BackwardLineReader> m_reader;
    std::vector<KeptPiece> m_kept;
    std::size_t m_replayed = 0; // the kept pieces handed out in this walk
    bool m_keeping = false;
    bool m_passedKept = false;
    QString m_error;
};

class TextSource final : public PieceSource {
public:
    explicit TextSource(const QString& text)
        : m_pieces(text.split(u'\n'))
    {
    }
    void rewind() override { m_index = m_pieces.size(); }
    std::optional<RawPiece> next() override
    {
        if (m_index == 0)
            return std::nullopt;
        m_current = m_pieces.at(--m_index).toUtf8();
        // Decoded already: no piece starts a file (offset -1), so a byte-order mark stays what it was.
        return RawPiece { m_current, -1 };
    }

private:
    QStringList m_pieces;
    qsizetype m_index = 0;
    QByteArray m_current;
};

// One piece, decoded when first asked for its text.
class Piece {
public:
    explicit Piece(const RawPiece& raw)
        : m_raw(raw)
    {
    }
    const RawPiece& raw() const { return m_raw; }
    // Nothing when the piece is not UTF-8.
    const std::optional<QString>& text()
    {
        if (!m_decoded) {
            m_text = BackwardLineReader::decode(m_raw.bytes, m_raw.offset == 0);
            m_decoded = true;
        }
        return m_text;
    }

private:
    RawPiece m_raw;
    bool m_decoded = false;
    std::optional<QString> m_text;
};

bool allDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// yymmdd_hhmm or yymmdd_hhmmss
bool isTimeField(QStringView word)
{
    return (word.size() == 11 || word.size() == 13) && word.at(6) == u'_' && allDigits(word.first(6))
        && allDigits(word.sliced(7));
}

bool isMegahertzField(QStringView word)
{
    const qsizetype dot = word.indexOf(u'.');
    return dot > 0 && allDigits(word.first(dot)) && allDigits(word.sliced(dot + 1));
}

bool isNewFormLine(const QStringList& w)
{
    return w.size() >= kNewMessageWord && isTimeField(w.at(0)) && isMegahertzField(w.at(1))
        && (w.at(2) == u"Rx" || w.at(2) == u"Tx");
}

QVariantMap newRecord(const QString& band, const QString& frequency)
{
    QVariantMap record;
    record.insert(QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    record.insert(QStringLiteral("Band"), band);
    record.insert(QStringLiteral("Frequency"), frequency);
    return record;
}

// "Call" and "Grid" from the words after the CQ word at 'cq': a short word there ("DX", "NA") or "000"
// directs the call, and the station follows it.
void addCallAndGrid(QVariantMap& record, const QStringList& w, qsizetype cq)
{
    const qsizetype n = w.size();
    if (n <= cq + 1)
        return;
    const bool modifier = w.at(cq + 1).size() < 3 || w.at(cq + 1) == u"000";
    const qsizetype call = modifier ? cq + 2 : cq + 1;
    if (n > call)
        record.insert(QStringLiteral("Call"), w.at(call));
    if (n > call + 1)
        record.insert(QStringLiteral("Grid"), w.at(call + 1));
}

// The CQ record of a 2.x line: the line names its own band; "Mode" only for JT65 and JT9, as in the older
// form.
QVariantMap newFormRecord(const QStringList& w)
{
    QVariantMap record = newRecord(AllTxtReader::bandOf(w.at(1)), w.at(1));
    record.insert(QStringLiteral("Time"), w.at(0).sliced(7, 4));
    record.insert(QStringLiteral("dB"), w.at(4));
    record.insert(QStringLiteral("Offset"), w.at(6));
    if (w.at(3) == u"JT65" || w.at(3) == u"JT9")
        record.insert(QStringLiteral("Mode"), w.at(3));
    addCallAndGrid(record, w, kNewMessageWord);
    return record;
}

// Whether the newest finished line that holds a word is of the 2.x form. The text after the last line
// feed is a line still being written and has no say.
bool newestLineIsNewForm(PieceSource& source)
{
    source.rewind();
    if (!source.next())
        return false;
    while (const std::optional<RawPiece> raw = source.next()) {
        Piece piece(*raw);
        const std::optional<QString>& text = piece.text();
        if (!text)
            continue;
        const QStringList w = splitWords(*text);
        if (!w.isEmpty())
            return isNewFormLine(w);
    }
    return false;
}

struct Scan {
    AllTxtPeriod period;
    std::optional<AllTxtReader::BandMemory> band; // what the band scan learned, when it may be kept
};

AllTxtPeriod scanNewForm(PieceSource& source, const Damage& damaged)
{
    AllTxtPeriod period;
    period.band = QStringLiteral("");
    period.frequency = QStringLiteral("");
    period.messageWord = kNewMessageWord;
    source.rewind();
    if (!source.next())
        return period;
    std::optional<QString> time;
    QList<QStringList> calls; // newest first
    while (const std::optional<RawPiece> raw = source.next()) {
        Piece piece(*raw);
        const std::optional<QString>& text = piece.text();
        if (!text) {
            damaged(raw->offset);
            continue;
        }
        QM_VERBOSE(QStringLiteral("Looking for CQ: ") + QString::number(text->size()) + QStringLiteral(": ") + *text);
        const QStringList w = splitWords(*text);
        if (w.isEmpty())
            continue;
        if (!isNewFormLine(w))
            break;
        // The operator's own transmissions are neither CQ calls nor calls of the operator.
        if (w.at(2) == u"Tx")
            continue;
        if (!time) {
            time = w.at(0);
            period.frequency = w.at(1);
            period.band = AllTxtReader::bandOf(period.frequency);
        } else if (w.at(0) != *time) {
            break;
        }
        period.lines.append(*text);
        if (w.size() > kNewMessageWord && w.at(kNewMessageWord) == u"CQ")
            calls.append(w);
    }
    for (auto it = calls.crbegin(); it != calls.crend(); ++it)
        period.records.append(newFormRecord(*it));
    return period;
}

// Both scans of the older form in one walk from the end: the band scan up to the newest line with "MHz"
// (or up to the lines an earlier event has looked at already, 'known'), the period scan up to the first
// line of an older period. Lines are decoded only where a scan needs their text.
Scan scanOldForm(PieceSource& source, const AllTxtReader::BandMemory* known, const Damage& damaged)
{
    Scan scan;
    AllTxtPeriod& period = scan.period;
    period.band = QStringLiteral("");
    period.frequency = QStringLiteral("");
    period.messageWord = kOldMessageWord;
    source.rewind();

    const bool verbose = sharedLog().shouldLog(LogLevel::Verbose);
    bool bandDone = false;
    bool periodDone = false;
    bool foundInUnfinishedLine = false;
    std::optional<qint64> newestOffset; // of the text after the last line feed
    std::optional<QString> key;
    std::optional<QString> waiting; // the newest piece, until the one before it names the key
    QStringList calls; // newest first

    const auto bandStep = [&](Piece& piece, bool newest) {
        const RawPiece& raw = piece.raw();
        if (known && raw.offset >= 0 && raw.offset < known->examinedEnd) {
            period.band = known->band;
            period.frequency = known->frequency;
            bandDone = true;
            return;
        }
        // "MHz" is ASCII, so its bytes tell: most lines are never decoded.
        const bool megahertz = std::string_view(raw.bytes.data(), static_cast<size_t>(raw.bytes.size())).find("MHz")
            != std::string_view::npos;
        if (!megahertz && !verbose)
            return;
        const std::optional<QString>& text = piece.text();
        if (!text) {
            damaged(raw.offset);
            return;
        }
        QM_VERBOSE(QStringLiteral("Looking for MHz: ") + QString::number(text->size()) + QStringLiteral(": ") + *text);
        if (!megahertz)
            return;
        QM_VERBOSE(QStringLiteral("Found MHz: ") + *text);
        // A line naming "MHz" without a third word names no frequency: band and frequency stay "".
        const QStringList w = splitWords(*text);
        if (w.size() >= 3) {
            period.frequency = w.at(2);
            period.band = AllTxtReader::bandOf(period.frequency);
        }
        bandDone = true;
        foundInUnfinishedLine = newest;
    };
    const auto periodStep = [&](const QString& text) {
        QM_VERBOSE(QStringLiteral("Looking for CQ: ") + QString::number(text.size()) + QStringLiteral(": ") + text);
        if (text.size() <= kKeyLength)
            return;
        if (text.first(kKeyLength) != *key) {
            periodDone = true;
            return;
        }
        if (text.contains(u" CQ ") && !text.contains(u"Transmitting"))
            calls.append(text);
        period.lines.append(text);
    };

    while (!bandDone || !periodDone) {
        const std::optional<RawPiece> raw = source.next();
        if (!raw)
            break;
        Piece piece(*raw);
        const bool newest = !newestOffset;
        if (newest)
            newestOffset = raw->offset;
        if (!bandDone)
            bandStep(piece, newest);
        if (periodDone)
            continue;
        const std::optional<QString>& text = piece.text();
        if (!text) {
            damaged(raw->offset);
            continue;
        }
        if (key) {
            periodStep(*text);
        } else if (!waiting) {
            waiting = *text;
        } else {
            key = text->size() < kKeyLength ? QStringLiteral("") : text->first(kKeyLength);
            periodStep(*waiting);
            if (!periodDone)
                periodStep(*text);
        }
    }
    // Without a second piece there is no period to name, and no band is named either.
    if (!key)
        return Scan { AllTxtPeriod { QStringLiteral(""), QStringLiteral(""), {}, kOldMessageWord, {} }, std::nullopt };

    for (auto it = calls.crbegin(); it != calls.crend(); ++it)
        period.records.append(AllTxtReader::cqRecord(*it, period.band, period.frequency));
    // The band scan ended at a finished line or at the start of the file: the lines before the newest piece
    // need not be looked at again while the file only grows. A line still being written may yet change.
    if (newestOffset && *newestOffset >= 0 && !foundInUnfinishedLine)
        scan.band = AllTxtReader::BandMemory { *newestOffset, period.band, period.frequency };
    return scan;
}

Scan scanPieces(PieceSource& source, const AllTxtReader::BandMemory* known, const Damage& damaged)
{
    if (newestLineIsNewForm(source))
        return Scan { scanNewForm(source, damaged), std::nullopt };
    return scanOldForm(source, known, damaged);
}

} // namespace

AllTxtReader::AllTxtReader(QString path, std::optional<FileMark> start)
    : m_path(std::move(path))
    , m_file(m_path, std::move(start))
{
}

QString AllTxtReader::bandOf(const QString& frequency)
{
    QString band(QStringLiteral(""));
    for (const BandRow& row : kBands) {
        if (frequency.contains(QStringView(row.contained)))
            band = QString::fromUtf16(row.band);
    }
    return band;
}

QVariantMap AllTxtReader::cqRecord(const QString& line, const QString& band, const QString& frequency)
{
    QVariantMap record = newRecord(band, frequency);
    const QStringList w = splitWords(line);
    const qsizetype n = w.size();
    if (n >= 1)
        record.insert(QStringLiteral("Time"), w.at(0));
    if (n >= 2)
        record.insert(QStringLiteral("dB"), w.at(1));
    if (n >= 4)
        record.insert(QStringLiteral("Offset"), w.at(3));
    if (n >= 5) {
        if (w.at(4).contains(u'#'))
            record.insert(QStringLiteral("Mode"), QStringLiteral("JT65"));
        else if (w.at(4).contains(u'@'))
            record.insert(QStringLiteral("Mode"), QStringLiteral("JT9"));
    }
    addCallAndGrid(record, w, kOldMessageWord);
    return record;
}

AllTxtReader::Result AllTxtReader::read()
{
    Result result;
    QFile file(m_path);
    const FileTracker::Event event = m_file.begin(file);
    switch (event.kind) {
    case FileTracker::Event::Kind::Failed:
        result.error = event.error;
        return result;
    case FileTracker::Event::Kind::Unchanged:
        result.unchanged = true;
        return result;
    case FileTracker::Event::Kind::Appended:
        if (!event.wasGone)
            break;
        [[fallthrough]];
    case FileTracker::Event::Kind::Other:
        if (m_band || !m_reportedDamage.isEmpty())
            QM_DEBUG(m_path + QStringLiteral(" is another file now, or was written anew: it is read as new"));
        forget();
        break;
    }
    QM_DEBUG(m_path + QStringLiteral(" changed"));

    FileSource source(file, m_path, event.mark.size);
    Scan scan = scanPieces(source, m_band ? &*m_band : nullptr, [this](qint64 offset) { reportDamage(offset); });
    if (!source.error().isEmpty()) {
        result.error = source.error();
        return result;
    }
    m_file.end(event);
    if (scan.band)
        m_band = std::move(scan.band);
    result.period = std::move(scan.period);
    return result;
}

AllTxtReader::Result AllTxtReader::readFile(const QString& path)
{
    AllTxtReader reader(path);
    return reader.read();
}

AllTxtPeriod AllTxtReader::scanText(const QString& text)
{
    TextSource source(text);
    return scanPieces(source, nullptr, [](qint64) {}).period;
}

void AllTxtReader::forget()
{
    m_band.reset();
    m_reportedDamage.clear();
}

void AllTxtReader::reportDamage(qint64 offset)
{
    if (m_reportedDamage.contains(offset))
        return;
    if (m_reportedDamage.size() >= kRememberedDamage)
        m_reportedDamage.clear();
    m_reportedDamage.insert(offset);
    QM_ERROR(BackwardLineReader::skippedLineText(m_path, offset));
}

} // namespace qm
