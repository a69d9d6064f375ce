/*
 * Turns each change event on a log file into its newest decode period. The tracker first
 * classifies the event; then a scan walks back from the file size noted in it. The band memory and
 * the reported damage offsets carry over between events, and both are dropped together when the
 * path holds another file, because they are offsets into the old one.
 */
#include "AllTxtReader.h"

#include "BackwardLineReader.h"
#include "PieceSource.h"
#include "base/SharedLog.h"

#include <QFile>

namespace qm {

namespace {

// Damaged lines reported so far are remembered up to this many; a file with more may see some again.
constexpr qsizetype kRememberedDamage = 1024;

} // namespace

AllTxtReader::AllTxtReader(QString path, std::optional<FileMark> start)
    : m_file(std::move(path), std::move(start))
{
}

AllTxtReader::Result AllTxtReader::read()
{
    Result result;
    QFile file(path());
    const FileTracker::Event event = m_file.begin(file);
    switch (event.kind) {
    case FileTracker::Event::Kind::Failed:
        result.error = event.error;
        return result;
    case FileTracker::Event::Kind::Unchanged:
        result.unchanged = true;
        return result;
    case FileTracker::Event::Kind::Appended:
        // Growth alone doesn't prove it is the same file: if the path was gone in between, the
        // remembered offsets are void.
        if (!event.wasGone)
            break;
        [[fallthrough]];
    case FileTracker::Event::Kind::Other:
        if (m_band || !m_reportedDamage.isEmpty())
            QM_DEBUG(path() + QStringLiteral(" is another file now, or was written anew: it is read as new"));
        forget();
        break;
    }
    QM_DEBUG(path() + QStringLiteral(" changed"));

    FileSource source(file, path(), event.mark.size);
    AllTxtScan::Result scan
        = AllTxtScan::scan(source, m_band ? &*m_band : nullptr, [this](qint64 offset) { reportDamage(offset); });
    // Returning here keeps the earlier band memory, so a walk cut short never replaces it.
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
    return AllTxtScan::scan(source, nullptr, [](qint64) {}).period;
}

void AllTxtReader::forget()
{
    m_band.reset();
    m_reportedDamage.clear();
}

void AllTxtReader::reportDamage(qint64 offset)
{
    // The band and period steps of one scan can both meet the same damaged line, and later events
    // meet it again.
    if (m_reportedDamage.contains(offset))
        return;
    if (m_reportedDamage.size() >= kRememberedDamage)
        m_reportedDamage.clear();
    m_reportedDamage.insert(offset);
    QM_ERROR(BackwardLineReader::skippedLineText(path(), offset));
}

} // namespace qm
