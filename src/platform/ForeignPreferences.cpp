/*
 * Loads a property list once, in the constructor, into a map that the accessors then read. A file
 * that is too large, cannot be opened or does not hold a dictionary leaves the map empty, so
 * look-ups find nothing. The typed accessors leave conversion to the Settings helpers, except that
 * URL data goes through the keyed archive decoder here.
 */
#include "ForeignPreferences.h"

#include "PropertyList.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace qm {

namespace {

// Preferences files are small; anything larger is not one and is not read into memory.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

// Follows a reference into the archive's object table. Index 0 is refused like one out of range,
// because keyed archives keep their "$null" placeholder there; an absent base thus comes back as
// empty text.
QString objectText(const QVariantList& objects, const QVariant& uid)
{
    bool ok = false;
    const qlonglong index = uid.toLongLong(&ok);
    if (!ok || index <= 0 || index >= objects.size())
        return {};
    const QVariant& object = objects.at(index);
    return object.typeId() == QMetaType::QString ? object.toString() : QString();
}

// URL data as the desktop's user defaults store it: a keyed archive whose root object holds the URL
// text under "NS.relative", resolved against "NS.base" when that names a URL too.
std::optional<QString> urlFromArchive(const QByteArray& data)
{
    const auto plist = PropertyList::read(data);
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap archive = plist->toMap();
    if (archive.value(QStringLiteral("$archiver")).toString() != QLatin1String("NSKeyedArchiver"))
        return std::nullopt;
    const QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
    const QVariant root = archive.value(QStringLiteral("$top")).toMap().value(QStringLiteral("root"));
    bool ok = false;
    const qlonglong rootIndex = root.toLongLong(&ok);
    if (!ok || rootIndex <= 0 || rootIndex >= objects.size())
        return std::nullopt;
    // A root that is not a dictionary becomes an empty map, which the test for empty relative text
    // then turns away.
    const QVariantMap url = objects.at(rootIndex).toMap();
    const QString relative = objectText(objects, url.value(QStringLiteral("NS.relative")));
    if (relative.isEmpty())
        return std::nullopt;
    const QString base = objectText(objects, url.value(QStringLiteral("NS.base")));
    const QUrl location = base.isEmpty() ? QUrl(relative) : QUrl(base).resolved(QUrl(relative));
    if (!location.isValid() || !location.isLocalFile())
        return std::nullopt;
    return location.toLocalFile();
}

} // namespace

ForeignPreferences::ForeignPreferences(const QString& filePath)
{
    QFile file(filePath);
    // A missing file reports size 0 and passes the size test; open() turns it away. The read below
    // is capped too, which keeps the limit if the file grows in between.
    if (file.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly))
        return;
    const auto plist = PropertyList::read(file.read(kMaxFileSize));
    if (plist && plist->typeId() == QMetaType::QVariantMap)
        m_values = plist->toMap();
}

QString ForeignPreferences::domainPath(const QString& domain)
{
    return QDir::homePath() + QStringLiteral("/Library/Preferences/") + domain + QStringLiteral(".plist");
}

QString ForeignPreferences::containerPath(const QString& bundleIdentifier)
{
    return expandTilde(QStringLiteral("~/Library/Containers/") + bundleIdentifier
        + QStringLiteral("/Data/Library/Preferences/") + bundleIdentifier + QStringLiteral(".plist"));
}

std::optional<QVariant> ForeignPreferences::value(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

// A missing key reaches the helper as an invalid QVariant, as in the other typed accessors.
std::optional<QString> ForeignPreferences::string(const QString& key) const
{
    return Settings::stringValue(m_values.value(key));
}

std::optional<QString> ForeignPreferences::url(const QString& key) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() == QMetaType::QByteArray)
        return urlFromArchive(v.toByteArray());
    return Settings::urlValue(v);
}

std::optional<QVariantList> ForeignPreferences::array(const QString& key) const
{
    return Settings::arrayValue(m_values.value(key));
}

std::optional<QByteArray> ForeignPreferences::data(const QString& key) const
{
    return Settings::dataValue(m_values.value(key));
}

} // namespace qm
