#pragma once
// Read-only view of another program's preferences file (XML or binary property list). A missing,
// unreadable or damaged file reads as empty preferences; nothing is ever written back.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace qm {

class ForeignPreferences {
public:
    // Reads the property list at 'filePath' now.
    explicit ForeignPreferences(const QString& filePath);

    // $HOME/Library/Preferences/<domain>.plist
    static QString domainPath(const QString& domain);
    // The preferences file inside a sandboxed program's container:
    // $HOME/Library/Containers/<id>/Data/Library/Preferences/<id>.plist
    static QString containerPath(const QString& bundleIdentifier);

    static ForeignPreferences forDomain(const QString& domain) { return ForeignPreferences(domainPath(domain)); }
    static ForeignPreferences forContainer(const QString& bundleIdentifier)
    {
        return ForeignPreferences(containerPath(bundleIdentifier));
    }

    std::optional<QVariant> value(const QString& key) const;
    // A text, or a number as its decimal text (the user-defaults rules).
    std::optional<QString> string(const QString& key) const;
    // A file location by the user-defaults rules: a path text (leading "~" expanded), a "file:" URL
    // text, or URL data as the desktop archives it. Locations without a file-system path give nothing.
    std::optional<QString> url(const QString& key) const;
    std::optional<QVariantList> array(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    bool isEmpty() const { return m_values.isEmpty(); }

private:
    QVariantMap m_values;
};

} // namespace qm
