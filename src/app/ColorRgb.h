#pragma once

#include <QColor>

namespace qm {

// An opaque colour from a number 0xRRGGBB; bits above the lowest 24 are ignored.
QColor colorWithRgb(quint64 rgb);

} // namespace qm
