#pragma once
// The "Columns" page of the preferences window: a "Show " switch for each column of the CQ table.

#include <QWidget>

namespace qm {

class SettingsBinding;

class PrefColumnsPage final : public QWidget {
    Q_OBJECT

public:
    explicit PrefColumnsPage(SettingsBinding& binding, QWidget* parent = nullptr);

Q_SIGNALS:
    // A switch was turned: the table shows its columns as the settings now say.
    void showColumns();
};

} // namespace qm
