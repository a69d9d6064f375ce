#pragma once
// Stand-ins for the preferences window's and the update check's desktop seams.

#include "app/AlertPresenter.h"
#include "app/DesktopOpener.h"
#include "app/FileChooser.h"

#include <QList>
#include <QUrl>

#include <optional>
#include <vector>

namespace qm::test {

// Remembers every sheet; the test answers the last one.
class RecordingChooser final : public FileChooser {
public:
    void beginSheet(QWidget* window, const FileChooserOptions& options, Completion done) override
    {
        windows.append(window);
        options_.push_back(options);
        pending = std::move(done);
    }
    void answer(const QString& path) { finish(okResponse, path); }
    void cancel() { finish(0, std::nullopt); }
    void finish(int code, const std::optional<QString>& path)
    {
        Completion done = std::move(pending);
        pending = nullptr;
        done(code, path);
    }

    QList<QWidget*> windows;
    std::vector<FileChooserOptions> options_;
    Completion pending;
};

class RecordingDesktop final : public DesktopOpener {
public:
    // Without a browser the failure comes at once, as from a desktop with no program to start.
    void openUrl(const QUrl& url, OpenFailed failed) override
    {
        opened.append(url);
        if (!hasBrowser && failed)
            failed(QStringLiteral("No browser here."));
    }
    bool openNotificationSettings() override
    {
        ++notificationSettings;
        return hasNotificationSettings;
    }
    QList<QUrl> opened;
    int notificationSettings = 0;
    bool hasNotificationSettings = true;
    bool hasBrowser = true;
};

// Answers each alert with the next scripted choice (the first button when none is left).
class RecordingAlertPresenter final : public AlertPresenter {
public:
    struct Shown {
        QString message, informative;
        QStringList buttons;
    };
    int runInformational(const QString& message, const QString& informative, const QStringList& buttons) override
    {
        shown.push_back({ message, informative, buttons });
        if (answers.isEmpty())
            return 0;
        return answers.takeFirst();
    }
    std::vector<Shown> shown;
    QList<int> answers;
};

} // namespace qm::test
