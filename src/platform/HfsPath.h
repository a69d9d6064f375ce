#pragma once
// Colon-separated paths of the classic HFS style, volume name first, as older Mac programs store them.

#include <QString>

#include <optional>

namespace qm {

// The name under which the start-up volume appears in HFS paths.
QString bootVolumeName();

// "Vol:dir:file" → "/Volumes/Vol/dir/file"; on the boot volume → "/dir/file". A "/" inside a name
// becomes ":" as on the desktop. Relative paths (leading ":"), parent steps ("::") and the empty
// text cannot be converted and give nothing.
std::optional<QString> hfsPathToPosix(const QString& hfsPath, const QString& bootVolume = bootVolumeName());

} // namespace qm
