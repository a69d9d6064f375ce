/*
 * Edits the stored settings in place before launch completes, and afterwards works out the table
 * font from them. A column layout, call or font size of an unexpected type is passed over without
 * an error.
 */
#include "LaunchSteps.h"

#include "ColumnLayout.h"
#include "platform/Settings.h"

#include <cmath>

namespace qm {

void resetStaleColumnLayout(Settings& settings, int columnCount)
{
    const QVariant layout = settings.object(ColumnLayout::settingKey());
    // An absent layout or one that isn't a list stays untouched; with 12 columns, a list of 11
    // entries is removed.
    if (layout.typeId() == QMetaType::QVariantList && layout.toList().size() != columnCount)
        settings.remove(ColumnLayout::settingKey());
}

void migrateOwnCallNotification(Settings& settings)
{
    // The old key also marks work still to do: once it is removed below, later launches return
    // early and leave "Call" alone.
    const QVariant call = settings.object(QStringLiteral("Notification for call"));
    if (call.typeId() != QMetaType::QString || call.toString().isEmpty())
        return;
    settings.set(QStringLiteral("Call"), call.toString());
    settings.set(QStringLiteral("Notification for own call"), true);
    settings.remove(QStringLiteral("Notification for call"));
    settings.remove(QStringLiteral("Notifications for"));
}

void applyWillFinishLaunching(Settings& settings, int columnCount)
{
    resetStaleColumnLayout(settings, columnCount);
    migrateOwnCallNotification(settings);
    settings.remove(QStringLiteral("Show Columns"));
}

QFont launchTableFont(const Settings& settings, QFont font)
{
    if (settings.boolean(QStringLiteral("Bold")))
        font.setBold(true);
    const QVariant size = settings.object(QStringLiteral("Font Size"));
    // A font can't be made at zero points or less; such a size keeps the one the font has.
    if (Settings::isNumber(size) && std::isfinite(size.toDouble()) && size.toDouble() > 0.0)
        font.setPointSizeF(size.toDouble());
    return font;
}

} // namespace qm
