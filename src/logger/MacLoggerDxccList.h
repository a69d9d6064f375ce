#pragma once
// MacLoggerDX's country list "dxcclist.dat": tab-separated lines, one prefix or whole call sign each.
//
// A data line begins with a word character, holds no line terminator (a CR left by CR LF line ends
// disqualifies it) and does not contain "Mobile". Fields, split at tabs with empty ones dropped:
//   1 key, 2 entity name, 3 unused, 4 ITU zone, 5 CQ zone, 6 entity number (its digits; more than
//   three digits: the first two), last "E" for a whole call sign.

#include "Logger.h"

namespace qm {

class MacLoggerDxccList {
public:
    // Stores one entry per data line, in file order, so a later line replaces an earlier one with the
    // same key. Lines with fewer than six fields or no digit in field 6 are skipped.
    static void parse(const QString& text, DxccTable& table);
};

} // namespace qm
