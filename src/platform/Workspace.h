#pragma once
// Finding installed application bundles the way the desktop's workspace does for a name.

#include <QString>

#include <optional>

namespace qm {

class Workspace {
public:
    // The full path of "<name>.app" in $HOME/Applications or /Applications, or one folder level below
    // either (searched in that order, folders by name); nothing when it isn't installed.
    static std::optional<QString> applicationPath(const QString& name);
};

} // namespace qm
