/*
 * Decodes bytes as UTF-8, giving nullopt when they are malformed, and words the messages for a
 * file that can't be opened, read or decoded, naming it without its folder.
 */
#include "Utf8Text.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace qm::Utf8Text {

namespace {

QString quotedName(const QString& path)
{
    return QStringLiteral("The file \u201C") + QFileInfo(path).fileName() + QStringLiteral("\u201D");
}

} // namespace

std::optional<QString> decode(QByteArrayView bytes, InitialBom bom)
{
    // Stateless: a sequence cut off at the end of the bytes is an error, not something to wait for.
    QStringDecoder::Flags flags = QStringDecoder::Flag::Stateless;
    // With this flag a leading byte order mark stays in the text as U+FEFF; without it the decoder
    // drops it.
    if (bom == InitialBom::Keep)
        flags |= QStringDecoder::Flag::ConvertInitialBom;
    QStringDecoder decoder(QStringDecoder::Utf8, flags);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // A decoded text is never null, even when there were no bytes.
    return text.isNull() ? QString("") : text;
}

QString openErrorText(const QString& path)
{
    const QFileInfo info(path);
    // Asked first, because a missing file isn't readable either and would be reported as a lack of
    // permission.
    if (!info.exists())
        return quotedName(path) + QStringLiteral(" couldn\u2019t be opened because there is no such file.");
    if (!info.isReadable())
        return quotedName(path)
            + QStringLiteral(" couldn\u2019t be opened because you don\u2019t have permission to view it.");
    return readErrorText(path);
}

QString readErrorText(const QString& path)
{
    return quotedName(path) + QStringLiteral(" couldn\u2019t be opened.");
}

QString encodingErrorText(const QString& path)
{
    return quotedName(path) + QStringLiteral(" couldn\u2019t be opened using text encoding Unicode (UTF-8).");
}

} // namespace qm::Utf8Text
