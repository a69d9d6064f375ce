/*
 * Takes the three low bytes of a packed number as fractions of 255: 0x336699 gives 0.2, 0.4 and
 * 0.6.
 */
#include "ColorRgb.h"

namespace qm {

QColor colorWithRgb(quint64 rgb)
{
    const double red = static_cast<double>((rgb >> 16) & 0xFF) / 255.0;
    const double green = static_cast<double>((rgb >> 8) & 0xFF) / 255.0;
    const double blue = static_cast<double>(rgb & 0xFF) / 255.0;
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), 1.0f);
}

} // namespace qm
