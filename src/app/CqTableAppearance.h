#pragma once
// The operator's choices for the CQ table's look: the three status colours (picked in a colour dialog
// that stays open beside the window), bold, font size steps of one point, and the reset to the built-in
// look. Each action ends by restyling the table, so the change shows at once; the rows and the selection
// stay.

#include "StatusColors.h"

#include <QObject>
#include <QPointer>

#include <optional>

#include <QColorDialog>

namespace qm {

class CqTableModel;
class Settings;

class CqTableAppearance final : public QObject {
    Q_OBJECT

public:
    static constexpr double kMaxFontSize = 30.0;

    CqTableAppearance(Settings& settings, CqTableModel& table, QObject* parent = nullptr);
    ~CqTableAppearance() override;

    // Prepares the colour dialog for the state that 'title' names ("Not Worked", "Not Confirmed",
    // "Confirmed"), titled after it and holding its current colour, and shows it; any other title shows
    // nothing and keeps the state chosen before.
    void openColorPanel(const QString& title);
    // Stores the colour that 'panel' holds under the state's key and closes it; without a panel nothing
    // is stored. The table is restyled in every case.
    void updateColor(StatusColor status, QColorDialog* panel);

    void setDefaultColors();
    void toggleBold();
    void decreaseFontSize();
    void increaseFontSize();

    // The colour dialog, made on first use; null before.
    QColorDialog* colorPanel() const { return m_panel; }
    // The state the colour dialog answers for; absent until a colour title was chosen.
    std::optional<StatusColor> panelAction() const { return m_panelAction; }

private:
    void stepFontSize(double step);

    Settings& m_settings;
    CqTableModel& m_table;
    QPointer<QColorDialog> m_panel;
    std::optional<StatusColor> m_panelAction;
};

} // namespace qm
