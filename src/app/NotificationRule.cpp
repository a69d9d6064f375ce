/*
 * Decides from a CQ record and the settings which items are worth telling the operator about, and
 * words the result. forCQ() turns three settings into one key suffix, tests each item's status
 * under that key and joins the items left over with a phrase made from the same three flags.
 * statusSuffix() and statusPhrase() must keep their branches in step, or the text would describe
 * another status than the one tested.
 */
#include "NotificationRule.h"

#include "CqColumns.h"
#include "platform/Settings.h"

namespace qm {

namespace {

QString textOf(const QVariantMap& record, const QString& key)
{
    // A missing key or a value of another type, a number included, gives empty text; nothing is
    // converted.
    const QVariant value = record.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

const QStringList& NotificationRule::items()
{
    // Each item is a record key that the table shows in the column of the same name.
    static const QStringList list = [] {
        QStringList names;
        for (const CqColumn column : { CqColumn::Call, CqColumn::Entity, CqColumn::CQ, CqColumn::ITU, CqColumn::State,
                 CqColumn::IOTA, CqColumn::Grid })
            names.append(cqColumnIdentifier(column));
        return names;
    }();
    return list;
}

QString NotificationRule::statusPhrase(bool notConfirmed, bool anyBand, bool anyMode, const QString& band)
{
    QString phrase = notConfirmed ? QStringLiteral(" not confirmed") : QStringLiteral(" not worked before");
    if (!anyBand && !anyMode)
        phrase += QStringLiteral(" on ") + band + QStringLiteral(" Digital");
    else if (!anyBand)
        phrase += QStringLiteral(" on ") + band;
    else if (!anyMode)
        phrase += QStringLiteral(" on Digital");
    return phrase;
}

QString NotificationRule::statusSuffix(bool notConfirmed, bool anyBand, bool anyMode)
{
    // With notConfirmed off, anyBand on and anyMode off this gives "WorkedOnMode", so the item
    // "State" is looked up as "StateWorkedOnMode".
    QString suffix = notConfirmed ? QStringLiteral("Confirmed") : QStringLiteral("Worked");
    if (!anyBand && !anyMode)
        suffix += QStringLiteral("OnBandAndMode");
    else if (!anyBand)
        suffix += QStringLiteral("OnBand");
    else if (!anyMode)
        suffix += QStringLiteral("OnMode");
    return suffix;
}

QString NotificationRule::title(const QVariantMap& record)
{
    QString title = textOf(record, QStringLiteral("Call")) + QStringLiteral(" calling CQ on ")
        + textOf(record, QStringLiteral("Band"));
    // A decode of a mode other than JT65 and JT9 carries no "Mode".
    if (record.value(QStringLiteral("Mode")).typeId() == QMetaType::QString)
        title += QStringLiteral(" ") + record.value(QStringLiteral("Mode")).toString();
    title += QStringLiteral(" (") + textOf(record, QStringLiteral("dB")) + QStringLiteral(" dB)");
    return title;
}

QString NotificationRule::calledByTitle(const QString& call)
{
    return QStringLiteral("You are being called by ") + call;
}

std::optional<NotificationText> NotificationRule::forCQ(
    const QVariantMap& record, const QStringList& callerItems, const Settings& settings)
{
    const bool notConfirmed = settings.boolean(QStringLiteral("Notifications not Confirmed"));
    const bool anyBand = settings.boolean(QStringLiteral("Notifications Any Band"));
    const bool anyMode = settings.boolean(QStringLiteral("Notifications Any Mode"));
    const QString suffix = statusSuffix(notConfirmed, anyBand, anyMode);

    QStringList counted;
    for (const QString& item : items()) {
        if (!settings.boolean(QStringLiteral("Notifications for ") + item) || !record.contains(item))
            continue;
        const QVariant status = record.value(item + suffix);
        // A missing status, or one that isn't a Boolean, counts as not yet worked or confirmed, so
        // the item can still be announced.
        if (status.typeId() == QMetaType::Bool && status.toBool())
            continue;
        if (callerItems.contains(item))
            counted.append(item);
    }
    if (counted.isEmpty())
        return std::nullopt;

    QString text = counted.join(QStringLiteral(", "))
        + statusPhrase(notConfirmed, anyBand, anyMode, textOf(record, QStringLiteral("Band")));
    // The last comma of the whole text becomes " and" (a band name with a comma would take it).
    const qsizetype comma = text.lastIndexOf(u',');
    // "Call, Entity, Grid not worked before" becomes "Call, Entity and Grid not worked before":
    // the blank after the comma stays and parts the words. A single item has no comma to replace.
    if (comma >= 0)
        text.replace(comma, 1, QStringLiteral(" and"));
    return NotificationText { title(record), text };
}

} // namespace qm
