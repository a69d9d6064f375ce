/*
 * Turns an application name into a bundle path by probing the file system alone: the name is
 * checked first, then each root is searched in turn, and the first hit ends the search.
 */
#include "Workspace.h"

#include <QDir>
#include <QFileInfo>

namespace qm {

namespace {

std::optional<QString> findIn(const QString& root, const QString& bundle)
{
    const QDir dir(root);
    if (!dir.exists())
        return std::nullopt;
    if (QFileInfo::exists(dir.filePath(bundle)))
        return dir.filePath(bundle);
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& folder : folders) {
        const QString candidate = dir.filePath(folder) + QLatin1Char('/') + bundle;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> Workspace::applicationPath(const QString& name)
{
    // A slash would make the name a path of its own, such as "../X", leading out of the searched
    // folders; an empty name would match a bare ".app".
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    const QString bundle = name + QStringLiteral(".app");
    for (const QString& root :
        { QDir::homePath() + QStringLiteral("/Applications"), QStringLiteral("/Applications") }) {
        if (auto found = findIn(root, bundle))
            return found;
    }
    return std::nullopt;
}

} // namespace qm
