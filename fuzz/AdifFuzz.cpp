// WSJT-X's wsjtx_log.adi as the file interface reads it: the input is cut in two (at its first byte's value,
// so the fuzzer chooses where); the first part is the file when the watch begins, the second is appended by
// WSJT-X. The event must hand on exactly the records finished by the append, in file order, and a second
// event on the unchanged file nothing. Then the field reader on every line of the input.

#include "FuzzSupport.h"

#include "wsjtx/AdifLogReader.h"
#include "wsjtx/BackwardLineReader.h"

#include <QFile>

#include <cstdlib>

using namespace qm;

namespace {

// The record lines whose line feed lies at or after 'start', decoded one by one.
QList<QVariantMap> finishedAfter(const QByteArray& bytes, qsizetype start)
{
    QList<QVariantMap> records;
    qsizetype from = 0;
    for (qsizetype lineFeed = bytes.indexOf('\n'); lineFeed >= 0; lineFeed = bytes.indexOf('\n', from)) {
        const std::optional<QString> line = BackwardLineReader::decode(bytes.sliced(from, lineFeed - from), from == 0);
        if (lineFeed >= start && line && AdifLogReader::isRecordLine(*line))
            records.append(AdifLogReader::fields(*line));
        from = lineFeed + 1;
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const qsizetype cut = bytes.isEmpty() ? 0 : static_cast<uchar>(bytes.at(0)) % (bytes.size() + 1);
    const QString path = fuzz::writeScratch(QStringLiteral("wsjtx_log.adi"), bytes.first(cut));
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        std::abort();
    AdifLogReader reader(path, FileMark::of(file));
    if (file.write(bytes.sliced(cut)) != bytes.size() - cut)
        std::abort();
    file.close();

    const AdifLogReader::Records records = reader.readNew();
    const bool appended = cut < bytes.size();
    if (records.kind != (appended ? AdifLogReader::Records::Kind::Read : AdifLogReader::Records::Kind::Unchanged))
        std::abort();
    if (records.qsos != finishedAfter(bytes, cut))
        std::abort();
    if (reader.readNew().kind != AdifLogReader::Records::Kind::Unchanged)
        std::abort();

    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        AdifLogReader::isRecordLine(line);
        AdifLogReader::fields(line);
    }
    return 0;
}
