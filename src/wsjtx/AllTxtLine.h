#pragma once
// One line of WSJT-X's ALL.TXT: which of the two forms it has, and the CQ record it makes. WSJT-X has
// written the file in two forms, one line per decode ("\n" ends a line; words are separated by blanks and
// tabs).
//
// Before 2.0:
//
//     1234  -10  0.2 1500 # CQ K1ABC FN42        time, dB, dt, offset, mode mark (# JT65, @ JT9), message
//     1234  -12  0.1  900 @ CQ DX K1ABC FN42     a short word after CQ ("DX", "NA", "000") moves call and grid
//     2015-Jan-01 12:00  14.076 MHz  JT65        a line naming the dial frequency (its third word)
//
// 2.x:
//
//     261217_1234      14.076 Rx JT65   -13  0.0  700 CQ K1ABC FN42
//     261217_123415     7.074 Rx FT8    -12 -0.0  700 CQ DX K1ABC FN42
//     261217_123430     7.074 Tx FT8      0  0.0  700 K1ABC W9XYZ EN52
//
// UTC date and time (yymmdd_hhmm, or yymmdd_hhmmss for the modes with periods shorter than a minute), the
// dial frequency in MHz (0.000 while WSJT-X doesn't know it yet), Rx or Tx, the mode, dB, dt, offset and the
// message. Every line names its own frequency; Tx lines are the operator's own transmissions.
//
// Every CQ record gets "uuid", "Band" and "Frequency".

#include "WsjtxRecords.h"

#include <QString>
#include <QVariantMap>

namespace qm {

namespace AllTxtLine {

// The word where the message begins.
inline constexpr qsizetype kOldMessageWord = 5;
// Time, MHz, Rx/Tx, mode, dB, dt and offset come before the message.
inline constexpr qsizetype kNewMessageWord = 7;

// The band of a frequency text ("14.076" -> "20m"); "" when none matches.
QString bandOf(const QString& frequency);

// Whether a line's words (splitWordViews) are of the 2.x form.
bool isNewForm(const WordViews& words);
// The CQ record of a 2.x line: the line names its own band.
QVariantMap newFormRecord(const QString& line);
// The CQ record of a decode line of the form before 2.0, on the band the period's "MHz" line names.
QVariantMap oldFormRecord(const QString& line, const QString& band, const QString& frequency);

} // namespace AllTxtLine

} // namespace qm
