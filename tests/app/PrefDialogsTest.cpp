/*
 * Drives the desktop file chooser and alert presenter against real Qt dialogs, finding each dialog
 * from outside and answering it in code. A file sheet returns control at once, so those tests look
 * it up among the window's children, check its setup, then accept or reject it and read what the
 * completion stored. An alert blocks its caller until answered, so that test queues the answer
 * before asking.
 */
#include "app/AlertPresenter.h"
#include "app/FileChooser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Returns the last file dialog found among the window's descendants, or null when there is none,
// so callers assert on it before use.
QFileDialog* openDialog(QWidget& window)
{
    const auto dialogs = window.findChildren<QFileDialog*>();
    return dialogs.isEmpty() ? nullptr : dialogs.constLast();
}

TEST(FileDialogChooser, FolderSheetIsWindowModalWithItsTextsAndCancels)
{
    QWidget window;
    FileDialogChooser chooser;
    FileChooserOptions options;
    options.canChooseDirectories = true;
    options.canChooseFiles = false;
    options.showsHiddenFiles = true;
    options.message = QStringLiteral("Select WSJTX directory");
    options.prompt = QStringLiteral("Select");
    std::optional<int> code;
    // Starts with a value so that the empty result at the end proves the completion ran and
    // cleared it.
    std::optional<QString> chosen = QStringLiteral("untouched");
    chooser.beginSheet(&window, options, [&](int result, const std::optional<QString>& path) {
        code = result;
        chosen = path;
    });
    EXPECT_FALSE(code) << "the sheet answers later";
    QFileDialog* dialog = openDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly)) << "no new folders";
    EXPECT_TRUE(dialog->filter().testFlag(QDir::Hidden));
    EXPECT_EQ(dialog->windowTitle(), options.message);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), options.prompt);

    dialog->reject();
    ASSERT_TRUE(code);
    EXPECT_NE(*code, FileChooser::okResponse);
    EXPECT_FALSE(chosen);
}

TEST(FileDialogChooser, FileSheetAnswersTheChosenFile)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("log.sqlite")));
    // The file must exist, as the dialog is in ExistingFile mode and would refuse a missing name.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QWidget window;
    FileDialogChooser chooser;
    FileChooserOptions options;
    options.message = QStringLiteral("Select log file");
    options.prompt = QStringLiteral("Select");
    std::optional<int> code;
    std::optional<QString> chosen;
    chooser.beginSheet(&window, options, [&](int result, const std::optional<QString>& path) {
        code = result;
        chosen = path;
    });
    QFileDialog* dialog = openDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_FALSE(dialog->filter().testFlag(QDir::Hidden));
    dialog->setDirectory(dir.path());
    dialog->selectFile(file.fileName());
    // accept() is protected in QFileDialog, so it is invoked by name through the meta-object. On
    // the same thread the call is direct, which lets the answer be checked on the next line.
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, FileChooser::okResponse);
    EXPECT_EQ(chosen, file.fileName());
}

TEST(MessageBoxAlertPresenter, AnswersTheIndexOfTheChosenButton)
{
    MessageBoxAlertPresenter presenter;
    QString seenText, seenInformative;
    // Queued first because runInformational doesn't return until the box is answered; the timer
    // fires inside the box's own event loop, when it is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenText = box->text();
        seenInformative = box->informativeText();
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Skip"))
                button->click();
    });
    const int answer = presenter.runInformational(QStringLiteral("Quellmark 1.3 available"),
        QStringLiteral("You have Quellmark 1.2"),
        { QStringLiteral("Download"), QStringLiteral("Later"), QStringLiteral("Skip") });
    // The answer is the position in the list passed in: Download 0, Later 1, Skip 2.
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(seenText, QStringLiteral("Quellmark 1.3 available"));
    EXPECT_EQ(seenInformative, QStringLiteral("You have Quellmark 1.2"));

    // Escape is "Later", the choice that changes nothing.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_EQ(presenter.runInformational(QStringLiteral("m"), QStringLiteral("i"),
                  { QStringLiteral("Download"), QStringLiteral("Later"), QStringLiteral("Skip") }),
        1);
}

} // namespace
} // namespace qm::test
