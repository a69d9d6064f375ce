#include "Utf8TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace qm {

Utf8TextFile::Result Utf8TextFile::read(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists())
            return { std::nullopt,
                QStringLiteral("The file “%1” couldn’t be opened because there is no such file.").arg(name) };
        if (file.error() == QFileDevice::PermissionsError)
            return { std::nullopt,
                QStringLiteral("The file “%1” couldn’t be opened because you don’t have permission to view it.")
                    .arg(name) };
        return { std::nullopt, QStringLiteral("The file “%1” couldn’t be opened.").arg(name) };
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return { std::nullopt, QStringLiteral("The file “%1” couldn’t be opened.").arg(name) };
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return { std::nullopt,
            QStringLiteral("The file “%1” couldn’t be opened using text encoding Unicode (UTF-8).").arg(name) };
    return { std::move(text), QString() };
}

} // namespace qm
