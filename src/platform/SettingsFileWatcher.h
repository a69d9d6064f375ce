#pragma once
// Follows the settings file as other programs write it, in place or by renaming a new file over it
// (which ends a watch on the old file: the folder is watched too, and the file watched anew after each
// event). A burst of events is handed on as one, a moment after the last. Lives on the thread that
// creates it and calls back there.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace qm {

class SettingsFileWatcher final : public QObject {
public:
    SettingsFileWatcher(QString path, std::function<void()> changed, QObject* parent = nullptr);

private:
    void rewatch();

    QString m_path;
    QString m_folder;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};

} // namespace qm
