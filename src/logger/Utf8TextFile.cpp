#include "Utf8TextFile.h"

#include "platform/Utf8Text.h"

#include <QFile>

namespace qm {

Utf8TextFile::Result Utf8TextFile::read(const QString& path)
{
    QFile file(path);
    // One read of the whole file, without a device buffer in between.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return { std::nullopt, Utf8Text::openErrorText(path) };
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return { std::nullopt, Utf8Text::readErrorText(path) };
    std::optional<QString> text = Utf8Text::decode(bytes, Utf8Text::InitialBom::Drop);
    if (!text)
        return { std::nullopt, Utf8Text::encodingErrorText(path) };
    return { std::move(text), QString() };
}

} // namespace qm
