#pragma once
// Takes the CQ records of one interface object into its CQ list and drives their enrichment: the DXCC
// entry at once, the first status query on a worker, the call book and the second status query on a worker,
// and last the distance and bearing from the operator's locator. Also the own-call check of every decode.
//
// The GUI thread owns the list and every listed record: only it appends, merges, cuts and removes. Worker
// tasks get a copy of a record and hand their answer back to the GUI thread, which finds the record again
// by its "uuid"; an answer for a record that left the list, or for an intake that was retired, is dropped.

#include "CqList.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace qm {

class AppShell;
class Settings;
class StationServices;

class CqIntake : public std::enable_shared_from_this<CqIntake> {
public:
    // Build with std::make_shared: worker answers find the intake through a weak pointer.
    CqIntake(Settings& settings, AppShell& shell, std::shared_ptr<const StationServices> services);

    CqList& cqList() { return m_list; }
    const CqList& cqList() const { return m_list; }

    // One CQ record from the datagram handler: dropped without "Call" or when an equal record is listed,
    // else listed and enriched.
    void take(QVariantMap record);
    // One CQ record read from ALL.TXT by a change event that began at 'eventStart': taken as by take(), but
    // the log tells how long after the event the record was shown and got its call-book data.
    void takeFromFile(QVariantMap record, const QElapsedTimer& eventStart);
    // Notifies "You are being called by " + caller when a decode's first word is the operator's call.
    void checkOwnCall(const QString& text);

    // Answers that arrive from now on are dropped; the list stays as it is.
    void retire() { ++m_generation; }
    // Worker tasks whose answer has not yet come back to the GUI thread.
    int tasksInFlight() const { return m_tasksInFlight; }

    // "UUIDString" of a record's "uuid": upper-case, without braces.
    static QString uuidText(const QVariant& uuid);

    CqIntake(const CqIntake&) = delete;
    CqIntake& operator=(const CqIntake&) = delete;

private:
    void list(QVariantMap& record);
    // "<seconds since the record's change event>" + separator + "Main window in focus = true/false"
    QString fileTiming(const QElapsedTimer& eventStart, const QString& separator) const;
    void startFirstStatus(const QVariantMap& record);
    void firstStatusArrived(quint64 generation, const QString& key, const QVariantMap& status);
    void startCallBook(const QVariantMap& record);
    void callBookArrived(quint64 generation, const QString& key, const std::optional<QVariantMap>& answer,
        const std::optional<QVariantMap>& status);
    // "Distance" and "Bearing" from the operator's locator to the record's, as far as both are valid.
    QVariantMap locator(const QVariantMap& record) const;

    Settings& m_settings;
    AppShell& m_shell;
    std::shared_ptr<const StationServices> m_services;
    CqList m_list;
    quint64 m_generation = 0;
    int m_tasksInFlight = 0;
    // The change-event clocks of the listed records that came from ALL.TXT, by "uuid".
    QHash<QString, QElapsedTimer> m_fileEvents;
};

} // namespace qm
