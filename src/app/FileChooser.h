#pragma once
// The open panel of the preferences window: a chooser shown modal for one window only, answering later
// through its completion. Tests stand in a chooser that answers or cancels as they say.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qm {

struct FileChooserOptions {
    bool allowsMultipleSelection = false;
    bool canChooseDirectories = false;
    bool canCreateDirectories = false;
    bool canChooseFiles = true;
    bool showsHiddenFiles = false;
    QString message;
    QString prompt; // the confirming button's title
};

class FileChooser {
public:
    // The panel's answer: 1 for the confirming button, any other code for a cancel; the chosen path
    // when there is one.
    using Completion = std::function<void(int resultCode, const std::optional<QString>& path)>;
    static constexpr int okResponse = 1;

    virtual ~FileChooser() = default;
    // Returns at once; 'done' runs once on the GUI thread when the operator has answered.
    virtual void beginSheet(QWidget* window, const FileChooserOptions& options, Completion done) = 0;
};

// A window-modal QFileDialog.
class FileDialogChooser final : public FileChooser {
public:
    void beginSheet(QWidget* window, const FileChooserOptions& options, Completion done) override;
};

} // namespace qm
