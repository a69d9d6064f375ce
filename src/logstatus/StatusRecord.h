#pragma once
// Read-only view of a CQ record as the status queries use it. Values of an unexpected kind count as
// absent, so a block or question that needs one is not asked rather than asked with a guess.

#include "logstatus/StatusKeys.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace qm {

// An attribute whose block runs, with the value bound for its condition.
struct AskedAttribute {
    StatusAttribute attribute;
    QVariant value;
};

class StatusRecord {
public:
    explicit StatusRecord(const QVariantMap& record)
        : m_record(record)
    {
    }

    // The block runs when the record holds the attribute's key and not its skip key (presence only).
    bool asks(StatusAttribute attribute) const;
    // The value bound for the attribute's condition: the entity number as an integer, the text otherwise,
    // the grid text followed by "%" for the Grid prefix match. Absent when the record's value is not of
    // that kind.
    std::optional<QVariant> parameter(StatusAttribute attribute) const;
    // The attributes it asks that have a parameter, in statusAttributeOrder.
    QList<AskedAttribute> askedAttributes() const;

    // The record's text under 'key'; absent when missing or not a text.
    std::optional<QString> text(const QString& key) const;
    std::optional<QString> band() const { return text(QStringLiteral("Band")); }
    std::optional<QString> mode() const { return text(QStringLiteral("Mode")); }

    const QVariantMap& map() const { return m_record; }

private:
    const QVariantMap& m_record;
};

} // namespace qm
