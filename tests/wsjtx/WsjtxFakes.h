/*
 * Lets tests drive the link without a real call book, log or window: a test fills tables and
 * switches, runs the code, then reads back what was called. The services' methods are const, so
 * the records they write are mutable, and a mutex guards them because workers call in parallel;
 * two semaphores can stop a look-up or a QSO in mid-call. The shell locks only its record of QSOs
 * handed on. The list observer joins each "about to" call with its end, and the fixture functions
 * turn hex text into datagrams.
 */
#pragma once
// Recording stand-ins for the services and the window side of the WSJT-X link.

#include "wsjtx/AppShell.h"
#include "wsjtx/CqList.h"
#include "wsjtx/StationServices.h"

#include <QFile>
#include <QSemaphore>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

namespace qm::test {

// Answers from tables; records every call. Thread-safe: the intake calls it from workers.
class FakeStationServices final : public StationServices {
public:
    QVariantMap dxccData(const QString& call) const override
    {
        std::lock_guard lock(m_mutex);
        // An unknown call still gets a map with the three keys (empty entity, DXCC 0, not exact),
        // not an empty one.
        return dxcc.value(call,
            QVariantMap { { QStringLiteral("Entity"), QString("") }, { QStringLiteral("DXCC"), 0 },
                { QStringLiteral("ExactCallsign"), false } });
    }

    // Each query takes one outcome off logReadable. After readLog({false, true}) the first query
    // gives nullopt, the second and later ones an answer. A query is recorded before its outcome
    // is known, so failed ones are in statusQueries() too.
    std::optional<QVariantMap> status(const QVariantMap& record) const override
    {
        std::lock_guard lock(m_mutex);
        statusCalls.push_back(record);
        if (!logReadable.empty()) {
            const bool readable = logReadable.front();
            logReadable.pop_front();
            if (!readable)
                return std::nullopt;
        }
        QVariantMap answer;
        // The answer depends on what the record already has: with neither key it is CallWorked
        // alone, with CallWorked and State it is StateWorked alone, and with CallWorked but no
        // State it is an empty map, which differs from nullopt.
        if (!record.contains(QStringLiteral("CallWorked")))
            answer.insert(QStringLiteral("CallWorked"), true);
        if (record.contains(QStringLiteral("State")))
            answer.insert(QStringLiteral("StateWorked"), true);
        return answer;
    }

    // Records the call, then waits without the mutex. Waiting with it would block the other
    // workers and lookedUp(), by which a test can see that the held look-up has begun.
    std::optional<QVariantMap> callBookLookup(const QString& call) const override
    {
        {
            std::lock_guard lock(m_mutex);
            lookups.push_back(call);
        }
        if (call == heldCall)
            held.acquire(); // released by the test
        std::lock_guard lock(m_mutex);
        if (!callBook.contains(call))
            return std::nullopt;
        return callBook.value(call);
    }

    // The text names both locators in the order given, so FN42 and IO91 give "FN42->IO91 km" and a
    // swap shows up. A locator that isn't four characters long gives nullopt.
    std::optional<QString> distance(const QString& from, const QString& to) const override
    {
        if (from.size() != 4 || to.size() != 4)
            return std::nullopt;
        return from + QStringLiteral("->") + to + QStringLiteral(" km");
    }

    std::optional<QString> bearing(const QString& from, const QString& to) const override
    {
        if (from.size() != 4 || to.size() != 4)
            return std::nullopt;
        return QStringLiteral("42°");
    }

    // The wait comes before the lock and the record, so a held QSO isn't in loggedQsos() yet. A
    // failing QSO is recorded as well; only the returned text tells it from a success, which is
    // nullopt.
    std::optional<QString> logQSO(const QVariantMap& qso) const override
    {
        if (holdQsos)
            qsoGate.acquire(); // released by the test
        std::lock_guard lock(m_mutex);
        logged.push_back(qso);
        if (qso.value(QStringLiteral("call")).toString() == failingCall)
            return QStringLiteral("RUMlog's script failed: execution error: RUMlog got an error (-600)");
        return std::nullopt;
    }

    // Returns a copy made under the lock, so a test can go through it while workers add more.
    std::vector<QVariantMap> loggedQsos() const
    {
        std::lock_guard lock(m_mutex);
        return logged;
    }

    std::vector<QString> lookedUp() const
    {
        std::lock_guard lock(m_mutex);
        return lookups;
    }

    std::vector<QVariantMap> statusQueries() const
    {
        std::lock_guard lock(m_mutex);
        return statusCalls;
    }

    // Whether the next status queries can read the log, in turn; the queries after those can.
    void readLog(std::initializer_list<bool> outcomes)
    {
        std::lock_guard lock(m_mutex);
        logReadable.assign(outcomes);
    }

    // Set before use.
    QHash<QString, QVariantMap> dxcc;
    QHash<QString, QVariantMap> callBook;
    QString heldCall; // its look-up waits for held.release()
    // Starts without permits: one release() lets one held look-up go on.
    mutable QSemaphore held;
    bool holdQsos = false; // each logQSO waits for qsoGate.release()
    mutable QSemaphore qsoGate;
    QString failingCall; // a QSO with this call doesn't reach the logging program

private:
    // Guards the records below. Tests write the tables and switches above without it, so those
    // must be set before workers start.
    mutable std::mutex m_mutex;
    mutable std::vector<QVariantMap> statusCalls;
    mutable std::deque<bool> logReadable;
    mutable std::vector<QString> lookups;
    mutable std::vector<QVariantMap> logged;
};

class RecordingShell final : public AppShell {
public:
    struct Notification {
        QString call;
        QStringList items;
        QVariantMap record;
    };

    // A cleared status text is kept as a nullopt entry, so info shows clearings as well as texts.
    void setWsjtxInfo(const std::optional<QString>& text) override { info.push_back(text); }
    void scrollToLastRow() override { ++scrolls; }
    bool isMainWindowKey() const override { return true; }
    void sendNotificationForCQ(const QVariantMap& record, const QStringList& items) override
    {
        cqNotifications.push_back({ record.value(QStringLiteral("Call")).toString(), items, record });
    }
    void sendNotification(const QString& title, const QString& text) override
    {
        notifications.push_back({ title, text });
    }
    std::shared_ptr<Logger> logger() const override { return nullptr; }
    // From the worker that handed the QSO on.
    void qsoHandedOn(const QVariantMap& qso, const std::optional<QString>& failure) override
    {
        std::lock_guard lock(m_mutex);
        m_handedOn.push_back({ qso, failure });
    }
    std::vector<std::pair<QVariantMap, std::optional<QString>>> handedOn() const
    {
        std::lock_guard lock(m_mutex);
        return m_handedOn;
    }

    std::vector<std::optional<QString>> info;
    int scrolls = 0;
    std::vector<Notification> cqNotifications;
    std::vector<std::pair<QString, QString>> notifications;

private:
    // Guards m_handedOn alone, the one record written from workers; the public members above are
    // read and written without a lock.
    mutable std::mutex m_mutex;
    std::vector<std::pair<QVariantMap, std::optional<QString>>> m_handedOn;
};

// What a CQ list told its observer, one line a change: "append 3-3", "remove 0-1", "change 2", "gone". An
// "about to" call followed by anything but its own end is recorded as "unfinished".
class RecordingListObserver final : public CqListObserver {
public:
    void cqRowsAboutToBeAppended(int first, int last) override { open(QStringLiteral("append %1-%2"), first, last); }
    void cqRowsAppended() override { close(QStringLiteral("append")); }
    void cqRowsAboutToBeRemoved(int first, int last) override { open(QStringLiteral("remove %1-%2"), first, last); }
    void cqRowsRemoved() override { close(QStringLiteral("remove")); }
    void cqRowChanged(int row) override { record(QStringLiteral("change %1").arg(row)); }
    void cqListDestroyed() override { record(QStringLiteral("gone")); }

    QStringList changes;

private:
    // Holds the line back until its end call arrives. A change still open at this point is lost
    // and leaves "unfinished" in its place.
    void open(const QString& format, int first, int last)
    {
        if (!m_open.isEmpty())
            changes.append(QStringLiteral("unfinished"));
        m_open = format.arg(first).arg(last);
    }
    // An end without a start, or of the other kind, gives "unfinished": after "remove 0-1" was
    // opened, cqRowsAppended() doesn't match it.
    void close(const QString& kind)
    {
        changes.append(m_open.startsWith(kind) ? m_open : QStringLiteral("unfinished"));
        m_open.clear();
    }
    // Leaves m_open as it is: a row change inside an append of 3-3 gives "unfinished", "change 2"
    // and, at the end call, "append 3-3".
    void record(const QString& change)
    {
        if (!m_open.isEmpty())
            changes.append(QStringLiteral("unfinished"));
        changes.append(change);
    }

    // Empty while no change is open. One that never gets its end or a further call leaves no trace
    // in changes.
    QString m_open;
};

// Takes the whole file as one datagram. fromHex skips what isn't a hex digit, line breaks
// included, so several lines would be joined into one. A file that can't be opened gives an empty
// array.
inline QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(QM_FIXTURES_DIR "/wsjtx-2.6.1/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QByteArray::fromHex(file.readAll().trimmed());
}

// The datagrams of a fixture that holds one per line.
inline QList<QByteArray> fixtureLines(const QString& name)
{
    QFile file(QStringLiteral(QM_FIXTURES_DIR "/wsjtx-2.6.1/") + name);
    QList<QByteArray> datagrams;
    if (!file.open(QIODevice::ReadOnly))
        return datagrams;
    // Blank lines are passed over, so the newline at the end of the file adds no empty datagram.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            datagrams.append(QByteArray::fromHex(line.trimmed()));
    return datagrams;
}

} // namespace qm::test
