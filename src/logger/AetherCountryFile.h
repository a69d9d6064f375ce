#pragma once
// Aether's country file "cty.csv".
//
// Records end with ";\r\n" (the piece after the last one is a record too). Fields are split at every
// ",", nothing quoted or trimmed: 1 entity name, 4 CQ zone, 5 ITU zone, count − 8 entity number (only
// with ten fields or more), last: aliases separated by single spaces. An alias "=CALL" is a whole call
// sign; any other non-empty alias is a prefix, taken exactly as written.

#include "Logger.h"

namespace qm {

class AetherCountryFile {
public:
    // Records are taken last to first, so a key in several records keeps the entry of the record
    // nearest the top of the file; within one record the later alias wins.
    static void parse(const QString& text, DxccTable& table);
};

} // namespace qm
