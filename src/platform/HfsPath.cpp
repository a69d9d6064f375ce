/*
 * Splits an HFS path at its colons, checks and converts each name, then joins them with slashes
 * behind a prefix chosen by the volume.
 */
#include "HfsPath.h"

#include <QStringList>

namespace qm {

QString bootVolumeName()
{
    return QStringLiteral("Macintosh HD");
}

std::optional<QString> hfsPathToPosix(const QString& hfsPath, const QString& bootVolume)
{
    if (hfsPath.isEmpty() || hfsPath.startsWith(QLatin1Char(':')))
        return std::nullopt;
    QStringList names = hfsPath.split(QLatin1Char(':'));
    // A trailing colon marks a folder; the path is the same without it.
    if (names.size() > 1 && names.constLast().isEmpty())
        names.removeLast();
    for (QString& name : names) {
        if (name.isEmpty())
            return std::nullopt;
        // As POSIX steps these would lead to a different folder.
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            return std::nullopt;
        name.replace(QLatin1Char('/'), QLatin1Char(':'));
    }
    const QString volume = names.takeFirst();
    // An empty prefix marks the boot volume: "Macintosh HD:Users:a" gives "/Users/a", the volume
    // name alone "/".
    const QString prefix = volume == bootVolume ? QString() : QStringLiteral("/Volumes/") + volume;
    if (names.isEmpty())
        return prefix.isEmpty() ? QStringLiteral("/") : prefix;
    return prefix + QLatin1Char('/') + names.join(QLatin1Char('/'));
}

} // namespace qm
