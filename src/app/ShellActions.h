#pragma once

namespace qm {

class CqTableAppearance;
class CqTableModel;
class MainWindow;

// Connects the window's table menus and switches to the table and its appearance actions.
void connectTableActions(MainWindow& window, CqTableModel& model, CqTableAppearance& appearance);

} // namespace qm
