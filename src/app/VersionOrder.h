#pragma once
// The order of version texts: dot-separated components compared one by one, a component of decimal
// digits by its number (so 1.10 follows 1.9), any other by its text in Unicode order; a version that
// runs out of components first sorts first, and the empty text sorts before every other.

#include <QString>

namespace qm {

class VersionOrder {
public:
    // Negative, zero or positive as 'a' sorts before, with or after 'b'.
    static int compare(const QString& a, const QString& b);
    static bool isBefore(const QString& a, const QString& b) { return compare(a, b) < 0; }
};

} // namespace qm
