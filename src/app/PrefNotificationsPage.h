#pragma once
// The "Notifications" page of the preferences window: when a CQ call deserves a notification (the
// operator's own call, the status asked for, the items that count) and the way to the desktop's own
// notification settings.

#include <QWidget>

namespace qm {

class SettingsBinding;

class PrefNotificationsPage final : public QWidget {
    Q_OBJECT

public:
    explicit PrefNotificationsPage(SettingsBinding& binding, QWidget* parent = nullptr);

Q_SIGNALS:
    void openNotificationPreferences();
};

} // namespace qm
