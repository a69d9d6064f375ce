/*
 * Turns the options into a window-modal QFileDialog, returns while it is open, and reports the
 * answer through the completion once the dialog finishes.
 */
#include "FileChooser.h"

#include <QDir>
#include <QFileDialog>

namespace qm {

void FileDialogChooser::beginSheet(QWidget* window, const FileChooserOptions& options, Completion done)
{
    auto* dialog = new QFileDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The portal and desktop dialogs ignore several of these options; Qt's own honours them all.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Choosing directories without files takes precedence over multiple selection, which applies
    // only when files can be chosen.
    dialog->setFileMode(options.canChooseDirectories && !options.canChooseFiles ? QFileDialog::Directory
            : options.allowsMultipleSelection                                   ? QFileDialog::ExistingFiles
                                                                                : QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::ShowDirsOnly, !options.canChooseFiles);
    // Read-only hides the dialog's "new folder" action.
    dialog->setOption(QFileDialog::ReadOnly, !options.canCreateDirectories);
    // Directories are listed even when only files can be chosen, so that the operator can move
    // through the tree.
    QDir::Filters filter = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives;
    if (options.canChooseFiles)
        filter |= QDir::Files;
    if (options.showsHiddenFiles)
        filter |= QDir::Hidden;
    dialog->setFilter(filter);
    dialog->setWindowTitle(options.message);
    dialog->setLabelText(QFileDialog::Accept, options.prompt);
    // Runs for a cancel too, which passes 0 and no path even if something was selected. Of several
    // chosen files, only the first is passed on.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        std::optional<QString> path;
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty())
            path = chosen.constFirst();
        done(result == QDialog::Accepted ? okResponse : 0, path);
    });
    dialog->open();
}

} // namespace qm
