#pragma once
// Takes the CQ records of one interface object into its CQ list and drives their enrichment: the DXCC
// entry at once, the first status query on a worker, the call book and the second status query on a worker,
// and last the distance and bearing from the operator's locator. Also the own-call check of every decode.
//
// The GUI thread owns the list and every listed record: only it appends, merges, cuts and removes. Worker
// tasks get a copy of a record and hand their answer back to the GUI thread, which finds the record again
// by its "uuid"; an answer for a record that left the list, or for an intake that was retired, is dropped.
//
// A status that could not be read (the log deleted, moved or locked by its program) is no answer: the
// notifications that would follow it are held back, and the record is asked again after a pause, a
// bounded number of times, while it is listed. Held-back notifications are raised by the first answer
// read for the record as it then is (with the call book's data, once that was merged).

#include "CqList.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>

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
    // The same for each line of an ALL.TXT period, whose messages begin at word 'messageWord'.
    void checkOwnCalls(const QStringList& lines, qsizetype messageWord);

    // Answers that arrive from now on are dropped; the list stays as it is.
    void retire() { ++m_generation; }
    // Worker tasks whose answer has not yet come back to the GUI thread.
    int tasksInFlight() const { return m_tasksInFlight; }
    // Records whose status could not be read, waiting for the pause before they are asked again.
    int statusRetriesWaiting() const { return m_retriesWaiting; }
    // The pauses before the asks that follow a failed status: the first, the second, ...; their number is
    // how often a record is asked again at most.
    void setStatusRetryPauses(QList<std::chrono::milliseconds> pauses) { m_retryPauses = std::move(pauses); }

    // "UUIDString" of a record's "uuid": upper-case, without braces.
    static QString uuidText(const QVariant& uuid);

    CqIntake(const CqIntake&) = delete;
    CqIntake& operator=(const CqIntake&) = delete;

private:
    // 'fileEvent': the clock of the change event when the record came from ALL.TXT.
    void list(QVariantMap& record, std::optional<QElapsedTimer> fileEvent = std::nullopt);
    // "<seconds since the record's change event>" + separator + "Main window in focus = true/false"
    QString fileTiming(const QElapsedTimer& eventStart, const QString& separator) const;
    // Where a listed record stands with its status answers.
    struct StatusWait {
        int version = 0; // counts the merges of call-book data, which the status queries read
        int answered = -1; // the version of the newest answer read from the log
        QStringList owed; // notification items held back until an answer for the current version
        int failures = 0; // asks that could not read the log
        bool asking = false; // an ask, or the pause before one, is under way
        bool firstArrived = false;
        bool callBookArrived = false;
        std::optional<QElapsedTimer> fileEvent; // until the call book's data came, for a record from ALL.TXT
    };

    // The first status query of a record and each ask again go this one way.
    void askStatus(const QVariantMap& record);
    void statusArrived(quint64 generation, const QString& key, int version, const std::optional<QVariantMap>& status);
    // After an answer (or none) for the record's 'version': raises what it owes, or asks again.
    void settle(const QString& key, const QVariantMap& record, int version, bool read);
    void retryStatus(quint64 generation, const QString& key);
    // The record's wait, its ask or pause ended; nullptr for a retired intake or a record off the road.
    StatusWait* askingEnded(quint64 generation, const QString& key);
    void notifyOwed(const QString& key, const QVariantMap& record);
    void forgetIfDone(const QString& key);
    void startCallBook(const QVariantMap& record);
    void callBookArrived(quint64 generation, const QString& key, const std::optional<QVariantMap>& answer,
        const std::optional<QVariantMap>& status);
    // "Distance" and "Bearing" from the operator's locator to a record's "Grid", as far as both are valid.
    QVariantMap locator(const QVariant& grid) const;
    // The operator's call, upper-case, while decodes are to be checked for it: "Notification for own call" is
    // on and a "Call" is set.
    std::optional<QString> ownCallToCheck() const;
    // The check of one line for the call 'own' of ownCallToCheck(): the message begins at word 'messageWord'
    // and calls the operator only when it has at least 'leastWords' words.
    void checkOwnCall(const QString& line, qsizetype messageWord, qsizetype leastWords, const QString& own);

    Settings& m_settings;
    AppShell& m_shell;
    std::shared_ptr<const StationServices> m_services;
    CqList m_list;
    quint64 m_generation = 0;
    int m_tasksInFlight = 0;
    // The records on their way through the enrichment, by "uuid".
    QHash<QString, StatusWait> m_waits;
    // About a minute in all: a logging program's write lock, or a log being put back, usually ends sooner.
    QList<std::chrono::milliseconds> m_retryPauses { std::chrono::seconds(1), std::chrono::seconds(2),
        std::chrono::seconds(4), std::chrono::seconds(8), std::chrono::seconds(16), std::chrono::seconds(32) };
    int m_retriesWaiting = 0;
};

} // namespace qm
