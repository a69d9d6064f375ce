/*
 * Wires the main window's signals straight to slots: colour and font requests go to the appearance
 * object, while band, mode and double-click go to the table model.
 */
#include "ShellActions.h"

#include "CqTableAppearance.h"
#include "CqTableModel.h"
#include "MainWindow.h"

namespace qm {

// Meant to run once per set of objects, since a repeated connect adds a second connection and each
// signal would then call its slot twice.
void connectTableActions(MainWindow& window, CqTableModel& model, CqTableAppearance& appearance)
{
    QObject::connect(&window, &MainWindow::openColorPanel, &appearance, &CqTableAppearance::openColorPanel);
    QObject::connect(&window, &MainWindow::toggleBold, &appearance, &CqTableAppearance::toggleBold);
    QObject::connect(&window, &MainWindow::decreaseFontSize, &appearance, &CqTableAppearance::decreaseFontSize);
    QObject::connect(&window, &MainWindow::increaseFontSize, &appearance, &CqTableAppearance::increaseFontSize);
    QObject::connect(&window, &MainWindow::setDefaultColors, &appearance, &CqTableAppearance::setDefaultColors);
    QObject::connect(&window, &MainWindow::checkBand, &model, &CqTableModel::checkBand);
    QObject::connect(&window, &MainWindow::checkMode, &model, &CqTableModel::checkMode);
    QObject::connect(&window, &MainWindow::doubleClick, &model, &CqTableModel::doubleClick);
}

} // namespace qm
