#pragma once
// Settings work done at launch: before the window shows (a stale column layout, the old own-call
// setting, an obsolete key) and, once launched, the table font from "Bold" and "Font Size".

#include <QFont>

namespace qm {

class Settings;

// Removes the saved column layout when its number of entries differs from 'columnCount'.
void resetStaleColumnLayout(Settings& settings, int columnCount);
// A non-empty "Notification for call" becomes "Call" with "Notification for own call" on; the old keys
// "Notification for call" and "Notifications for" go.
void migrateOwnCallNotification(Settings& settings);
// The three steps before launch completes, in order; "Show Columns" is removed at every launch.
void applyWillFinishLaunching(Settings& settings, int columnCount);

// 'font' made bold when "Bold" is on, then at the size of "Font Size" when that holds a number.
QFont launchTableFont(const Settings& settings, QFont font);

} // namespace qm
