#include "AllTxtScan.h"

#include "PieceSource.h"
#include "WsjtxRecords.h"
#include "base/SharedLog.h"

#include <string_view>

namespace qm::AllTxtScan {

namespace {

constexpr qsizetype kKeyLength = 4;

using RawPiece = PieceSource::RawPiece;

// Texts "", not null, until a line names them.
AllTxtPeriod emptyPeriod(qsizetype messageWord)
{
    return AllTxtPeriod { QStringLiteral(""), QStringLiteral(""), {}, messageWord, {} };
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
        const WordViews w = splitWordViews(*text);
        if (!w.isEmpty())
            return AllTxtLine::isNewForm(w);
    }
    return false;
}

AllTxtPeriod scanNewForm(PieceSource& source, const Damage& damaged)
{
    AllTxtPeriod period = emptyPeriod(AllTxtLine::kNewMessageWord);
    source.rewind();
    if (!source.next())
        return period;
    std::optional<QString> time;
    QStringList calls; // newest first
    while (const std::optional<RawPiece> raw = source.next()) {
        Piece piece(*raw);
        const std::optional<QString>& text = piece.text();
        if (!text) {
            damaged(raw->offset);
            continue;
        }
        QM_VERBOSE(QStringLiteral("Looking for CQ: ") + QString::number(text->size()) + QStringLiteral(": ") + *text);
        // Most lines are only looked at: words of their own are made for the records of CQ calls alone.
        const WordViews w = splitWordViews(*text);
        if (w.isEmpty())
            continue;
        if (!AllTxtLine::isNewForm(w))
            break;
        // The operator's own transmissions are neither CQ calls nor calls of the operator.
        if (w.at(2) == u"Tx")
            continue;
        if (!time) {
            time = w.at(0).toString();
            period.frequency = w.at(1).toString();
            period.band = AllTxtLine::bandOf(period.frequency);
        } else if (w.at(0) != *time) {
            break;
        }
        period.lines.append(*text);
        if (w.size() > AllTxtLine::kNewMessageWord && w.at(AllTxtLine::kNewMessageWord) == u"CQ")
            calls.append(*text);
    }
    for (auto it = calls.crbegin(); it != calls.crend(); ++it)
        period.records.append(AllTxtLine::newFormRecord(*it));
    return period;
}

// Both scans of the older form in one walk from the end: the band scan up to the newest line with "MHz"
// (or up to the lines an earlier event has looked at already, 'known'), the period scan up to the first
// line of an older period. Lines are decoded only where a scan needs their text.
Result scanOldForm(PieceSource& source, const BandMemory* known, const Damage& damaged)
{
    Result scan { emptyPeriod(AllTxtLine::kOldMessageWord), std::nullopt };
    AllTxtPeriod& period = scan.period;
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
        const WordViews w = splitWordViews(*text);
        if (w.size() >= 3) {
            period.frequency = w.at(2).toString();
            period.band = AllTxtLine::bandOf(period.frequency);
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
        return Result { emptyPeriod(AllTxtLine::kOldMessageWord), std::nullopt };

    for (auto it = calls.crbegin(); it != calls.crend(); ++it)
        period.records.append(AllTxtLine::oldFormRecord(*it, period.band, period.frequency));
    // The band scan ended at a finished line or at the start of the file: the lines before the newest piece
    // need not be looked at again while the file only grows. A line still being written may yet change.
    if (newestOffset && *newestOffset >= 0 && !foundInUnfinishedLine)
        scan.band = BandMemory { *newestOffset, period.band, period.frequency };
    return scan;
}

} // namespace

Result scan(PieceSource& source, const BandMemory* known, const Damage& damaged)
{
    if (newestLineIsNewForm(source))
        return Result { scanNewForm(source, damaged), std::nullopt };
    return scanOldForm(source, known, damaged);
}

} // namespace qm::AllTxtScan
