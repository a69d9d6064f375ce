#pragma once
// The RUMlog and RUMlogNG DXCC loads as first written: one join query per prefix, call sign and area
// row, one ITU query per entry, each prepared anew, no shared read transaction. The differential test
// and the benchmark hold the loaders to these tables: which rows are read and joined, their precedence
// and the ITU rule. An entity row becomes an entry through the loader's own entity entry, so a row with
// a column of the wrong storage class is skipped as the loader skips it.

#include "logger/Logger.h"

namespace qm::test {

DxccTable literalRUMlogDxccLoad(const QString& path);
DxccTable literalClublogDxccLoad(const QString& path);

} // namespace qm::test
