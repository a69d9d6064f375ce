#include "AllTxtReader.h"

#include "BackwardLineReader.h"
#include "wsjtx/shared/SharedLog.h"

#include <QUuid>

#include <array>
#include <vector>

namespace qm {

namespace {

constexpr qsizetype kKeyLength = 4;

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

// The pieces read so far, kept so that the period scan can walk again what the band scan read.
class PieceCache {
public:
    explicit PieceCache(std::function<std::optional<QString>()> next)
        : m_next(std::move(next))
    {
    }
    const QString* at(size_t index)
    {
        while (m_pieces.size() <= index && !m_ended) {
            std::optional<QString> piece = m_next();
            if (!piece)
                m_ended = true;
            else
                m_pieces.push_back(std::move(*piece));
        }
        return index < m_pieces.size() ? &m_pieces[index] : nullptr;
    }

private:
    std::function<std::optional<QString>()> m_next;
    std::vector<QString> m_pieces;
    bool m_ended = false;
};

} // namespace

QStringList AllTxtReader::words(const QString& line)
{
    QStringList result;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool blank = i == line.size() || line.at(i) == u'\t' || line.at(i).category() == QChar::Separator_Space;
        if (!blank && start < 0)
            start = i;
        else if (blank && start >= 0) {
            result.append(line.sliced(start, i - start));
            start = -1;
        }
    }
    return result;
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
    QVariantMap record;
    record.insert(QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const QStringList w = words(line);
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
    if (n >= 7) {
        // A short word after CQ ("DX", "NA") or "000" directs the call; the station follows it.
        const bool modifier = w.at(6).size() < 3 || w.at(6) == u"000";
        const qsizetype call = modifier ? 7 : 6;
        if (n > call)
            record.insert(QStringLiteral("Call"), w.at(call));
        if (n > call + 1)
            record.insert(QStringLiteral("Grid"), w.at(call + 1));
    }
    record.insert(QStringLiteral("Band"), band);
    record.insert(QStringLiteral("Frequency"), frequency);
    return record;
}

AllTxtPeriod AllTxtReader::scan(const NextPiece& next)
{
    AllTxtPeriod period;
    period.band = QStringLiteral("");
    period.frequency = QStringLiteral("");
    PieceCache pieces(next);

    // Without a second piece there is no period to name.
    const QString* keyPiece = pieces.at(1);
    if (!keyPiece)
        return period;
    const QString key = keyPiece->size() < kKeyLength ? QStringLiteral("") : keyPiece->first(kKeyLength);

    for (size_t i = 0; const QString* piece = pieces.at(i); ++i) {
        QM_VERBOSE(
            QStringLiteral("Looking for MHz: ") + QString::number(piece->size()) + QStringLiteral(": ") + *piece);
        if (!piece->contains(u"MHz"))
            continue;
        QM_VERBOSE(QStringLiteral("Found MHz: ") + *piece);
        // A line naming "MHz" without a third word names no frequency: band and frequency stay "".
        const QStringList w = words(*piece);
        if (w.size() >= 3) {
            period.frequency = w.at(2);
            period.band = bandOf(period.frequency);
        }
        break;
    }

    for (size_t i = 0; const QString* piece = pieces.at(i); ++i) {
        QM_VERBOSE(QStringLiteral("Looking for CQ: ") + QString::number(piece->size()) + QStringLiteral(": ") + *piece);
        if (piece->size() <= kKeyLength)
            continue;
        if (piece->first(kKeyLength) != key)
            break;
        if (piece->contains(u" CQ ") && !piece->contains(u"Transmitting"))
            period.records.prepend(cqRecord(*piece, period.band, period.frequency));
        period.lines.append(*piece);
    }
    return period;
}

AllTxtReader::Result AllTxtReader::read(const QString& path)
{
    BackwardLineReader reader(path);
    Result result;
    AllTxtPeriod period = scan([&reader] { return reader.next(); });
    if (reader.failed()) {
        result.error = reader.error();
        return result;
    }
    result.period = std::move(period);
    return result;
}

AllTxtPeriod AllTxtReader::scanText(const QString& text)
{
    // Newest first, as the file reader hands them out.
    const QStringList pieces = text.split(u'\n');
    qsizetype index = pieces.size();
    return scan([&pieces, &index]() -> std::optional<QString> {
        if (index == 0)
            return std::nullopt;
        return pieces.at(--index);
    });
}

} // namespace qm
