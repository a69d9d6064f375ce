#pragma once
// The "WSJT-X" page of the preferences window: how Quellmark reaches WSJT-X (the interface, the WSJT-X
// directory, the UDP address and port), the CAT port, the operator's call and grid, and the log level.

#include <QWidget>

class QComboBox;

namespace qm {

class SettingsBinding;

class PrefWsjtxPage final : public QWidget {
    Q_OBJECT

public:
    // The items of the directory pop-up: the first shows the path itself.
    enum FolderItem { FolderPath, FolderChoose };

    // 'wsjtxPath' is the directory the pop-up shows first.
    PrefWsjtxPage(SettingsBinding& binding, const QString& wsjtxPath, QWidget* parent = nullptr);

    QComboBox* folderButton() const { return m_folderButton; }

Q_SIGNALS:
    // The operator settled on "Choose…" in the directory pop-up.
    void selectAFolder();

private:
    QComboBox* m_folderButton;
};

} // namespace qm
