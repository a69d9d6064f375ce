#pragma once
// The records the datagram handler makes from WSJT-X messages: the CQ record of a Decode that calls CQ and
// the QSO record (ADIF field names) of a QSO Logged message, with the band, date and word rules they use.

#include "WsjtxMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVarLengthArray>
#include <QVariantMap>

#include <optional>

namespace qm {

// The upper-case ADIF band name of a dial frequency in Hz ("2190M" ... "2M"); every frequency has one.
QString getBand(quint64 hertz);
// seconds since 1970-01-01 00:00 UTC / 86400 + 2440587.5
double jdFromDate(const QDateTime& date);
// The UTC calendar date of a Julian day as "yyyyMMdd" (a whole day number names that day, whatever the
// local zone); the empty text for a day outside the calendar's range.
QString dateFromJd(double julianDay);

// "HHMM" from milliseconds since midnight, with whole-number divisions.
QString hourMinuteText(quint32 msSinceMidnight);

// Words as views into the text they were split from. A decode line has a dozen words or fewer, and those
// stay on the stack: most lines are only looked at, and the words a record keeps are copied into it.
using WordViews = QVarLengthArray<QStringView, 16>;

// Words split at blanks (tab and the Unicode space separators, not line breaks); empty pieces dropped.
WordViews splitWordViews(QStringView text);

// A message text calls CQ when its first two characters are exactly "CQ".
bool isCqCall(const QString& text);

// A word after CQ that directs the call instead of naming a station ("DX", "NA", "POTA", "TEST", "000", "145"):
// under three characters, or without a letter or without a digit, as every call sign has both.
bool isDirectedCallWord(QStringView word);
// The mode a decode's mode mark names: "JT65" for a mark holding "#", "JT9" for one holding "@"; none else.
std::optional<QString> modeOfMark(QStringView mark);

struct CallAndGrid {
    std::optional<QString> call;
    std::optional<QString> grid;
};
// The station and its locator in a CQ message whose words are 'words', the word at 'cq' being CQ: the first
// word after it that is no directing word is the call ("CQ PJ4/K1XYZ" names a call and no grid), and the
// word after the call the grid when it is a Maidenhead locator. The same rule for UDP decodes and ALL.TXT.
CallAndGrid callAndGridAfterCq(const WordViews& words, qsizetype cq);
// The same of a message text whose word 0 is CQ.
CallAndGrid callAndGrid(const QString& text);

// The CQ record of a Decode message from 'sender' (socket-address bytes) on 'band'.
QVariantMap cqRecordFromDecode(const DecodeMessage& decode, const QByteArray& sender, const QString& band);

// The record as log lines show it: the sender's socket address under "wsjtxHost" as its text
// ("127.0.0.1:2237"), so that no raw address bytes reach the log.
QVariantMap withHostText(const QVariantMap& record);
// The printed description of a record for the "Object = " log line.
QString describeRecord(const QVariantMap& record);

// The QSO record of a QSO Logged message: all values texts.
QVariantMap qsoRecordFromLogged(const QsoLoggedMessage& logged);

} // namespace qm
