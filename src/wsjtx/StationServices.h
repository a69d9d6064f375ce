#pragma once
// What the CQ intake and the datagram handler use of the station lookup, the log status queries and the
// logging program, for one interface object. Every operation may run on any thread, several at once.

#include <QString>
#include <QVariantMap>

#include <optional>

namespace qm {

class StationServices {
public:
    virtual ~StationServices() = default;

    // The DXCC entry of a call sign; an entry with an empty "Entity" when nothing matches.
    virtual QVariantMap dxccData(const QString& call) const = 0;
    // Status keys of a CQ record; never changes the record. Absent when the log could not be read: that
    // is no answer, and nothing may be concluded from it (a missing key would read as "not worked").
    virtual std::optional<QVariantMap> status(const QVariantMap& record) const = 0;
    // The call book's keys for a call sign (possibly none), or nothing when there is no answer. May block
    // on the network: never called on the GUI thread.
    virtual std::optional<QVariantMap> callBookLookup(const QString& call) const = 0;
    // Distance and bearing texts from one locator to another; nothing when either is not a locator.
    virtual std::optional<QString> distance(const QString& from, const QString& to) const = 0;
    virtual std::optional<QString> bearing(const QString& from, const QString& to) const = 0;
    // Writes one QSO record into the logging program: why it did not get there, or nothing when it did (or
    // when there is no logging program to write to). May block: never called on the GUI thread.
    virtual std::optional<QString> logQSO(const QVariantMap& qso) const = 0;
};

} // namespace qm
