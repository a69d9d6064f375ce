/*
 * Builds a column of check boxes, each tied through the binding to its settings key, with a grid
 * for the items that NotificationRule lists. The button at the end stores nothing and is passed on
 * as a signal for the owner.
 */
#include "PrefNotificationsPage.h"

#include "NotificationRule.h"
#include "SettingsBinding.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

PrefNotificationsPage::PrefNotificationsPage(SettingsBinding& binding, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->addWidget(
        binding.boundCheckBox(QStringLiteral("Notification for own call"), QStringLiteral("When I am called")));
    column->addWidget(
        binding.boundCheckBox(QStringLiteral("Notifications not Confirmed"), QStringLiteral("Not confirmed")));
    column->addWidget(binding.boundCheckBox(QStringLiteral("Notifications Any Band"), QStringLiteral("Any band")));
    column->addWidget(binding.boundCheckBox(QStringLiteral("Notifications Any Mode"), QStringLiteral("Any mode")));
    auto* items = new QGroupBox(QStringLiteral("New"));
    auto* grid = new QGridLayout(items);
    const QStringList& names = NotificationRule::items();
    // An item's name is both its label and the end of its key, so a renamed item would use another
    // setting. Four go in a row: index 5 lands in row 1, column 1, both counted from 0.
    for (int i = 0; i < names.size(); ++i)
        grid->addWidget(
            binding.boundCheckBox(QStringLiteral("Notifications for ") + names.at(i), names.at(i)), i / 4, i % 4);
    column->addWidget(items);
    auto* open = new QPushButton(QStringLiteral("Notification settings…"));
    open->setObjectName(QStringLiteral("openNotificationPreferences"));
    connect(open, &QPushButton::clicked, this, &PrefNotificationsPage::openNotificationPreferences);
    column->addWidget(open);
    column->addStretch();
}

} // namespace qm
