#pragma once
// Whether a CQ record deserves a user notification, and its title and text.
//
// Three settings pick the status asked for: "Notifications not Confirmed" (else: not worked),
// "Notifications Any Band" (else: on the record's band) and "Notifications Any Mode" (else: in the data
// modes, named "Digital"). An item ("Call", "Entity", "CQ", "ITU", "State", "IOTA", "Grid") counts when
// its "Notifications for " setting is on, the record holds a value under it, its status key is not the
// Boolean true, and the caller named it. The text lists the counted items in that fixed order.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace qm {

class Settings;

struct NotificationText {
    QString title;
    QString text;
};

class NotificationRule {
public:
    // The items in the order they are listed in a text.
    static const QStringList& items();

    // The notification for 'record' about 'items', or none when no item counts.
    static std::optional<NotificationText> forCQ(
        const QVariantMap& record, const QStringList& items, const Settings& settings);

    // The status phrase (" not worked before on 20m Digital") and the status-key suffix ("WorkedOnBandAndMode").
    static QString statusPhrase(bool notConfirmed, bool anyBand, bool anyMode, const QString& band);
    static QString statusSuffix(bool notConfirmed, bool anyBand, bool anyMode);
    // "<Call> calling CQ on <Band> <Mode> (<dB> dB)"; without a "Mode" text the mode is left out.
    static QString title(const QVariantMap& record);
    // The title of the notification for a station calling the operator.
    static QString calledByTitle(const QString& call);
};

} // namespace qm
