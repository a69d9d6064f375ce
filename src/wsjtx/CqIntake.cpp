#include "CqIntake.h"

#include "AppShell.h"
#include "StationServices.h"
#include "WsjtxRecords.h"
#include "platform/Dispatch.h"
#include "platform/Settings.h"
#include "base/SharedLog.h"

#include <QTimer>
#include <QUuid>

#include <utility>

namespace qm {

namespace {

const QString kUuid = QStringLiteral("uuid");
const QString kCall = QStringLiteral("Call");
const QString kGrid = QStringLiteral("Grid");
// The items of the notification that follows the first status answer, and of the one after the call book.
const QStringList kFirstItems = { kCall, QStringLiteral("Entity") };
const QStringList kLocatorItems
    = { QStringLiteral("CQ"), QStringLiteral("ITU"), QStringLiteral("State"), QStringLiteral("IOTA"), kGrid };

void merge(QVariantMap& record, const QVariantMap& source)
{
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        record.insert(it.key(), it.value());
}

} // namespace

CqIntake::CqIntake(Settings& settings, AppShell& shell, std::shared_ptr<const StationServices> services)
    : m_settings(settings)
    , m_shell(shell)
    , m_services(std::move(services))
{
}

QString CqIntake::uuidText(const QVariant& uuid)
{
    if (uuid.typeId() == QMetaType::QUuid)
        return uuid.toUuid().toString(QUuid::WithoutBraces).toUpper();
    return uuid.toString();
}

void CqIntake::take(QVariantMap record)
{
    if (!record.contains(kCall) || m_list.containsEqual(record))
        return;
    QM_DEBUG(QStringLiteral("New CQ with uuid ") + uuidText(record.value(kUuid)));
    list(record);
}

void CqIntake::takeFromFile(QVariantMap record, const QElapsedTimer& eventStart)
{
    if (!record.contains(kCall) || m_list.containsEqual(record))
        return;
    list(record, eventStart);
}

QString CqIntake::fileTiming(const QElapsedTimer& eventStart, const QString& separator) const
{
    return QString::number(static_cast<double>(eventStart.elapsed()) / 1000.0) + separator
        + QStringLiteral("Main window in focus = ")
        + (m_shell.isMainWindowKey() ? QStringLiteral("true") : QStringLiteral("false"));
}

void CqIntake::list(QVariantMap& record, std::optional<QElapsedTimer> fileEvent)
{
    merge(record, m_services->dxccData(record.value(kCall).toString()));
    m_list.append(record);
    m_shell.scrollToLastRow();
    StatusWait wait;
    wait.owed = kFirstItems;
    wait.fileEvent = std::move(fileEvent);
    m_waits.insert(CqList::uuidKey(record), wait);
    askStatus(record);
}

void CqIntake::askStatus(const QVariantMap& record)
{
    StatusWait& wait = m_waits[CqList::uuidKey(record)];
    wait.asking = true;
    ++m_tasksInFlight;
    // A query that gives way to newer ones (too many wait) ends the record's road without a status: no
    // notification comes from a status nobody asked for.
    auto dropped = [self = weak_from_this(), key = CqList::uuidKey(record)] {
        Dispatch::main([self, key] {
            if (const auto intake = self.lock()) {
                --intake->m_tasksInFlight;
                intake->m_waits.remove(key);
            }
        });
    };
    auto query = [self = weak_from_this(), services = m_services, copy = record, generation = m_generation,
                     version = wait.version] {
        std::optional<QVariantMap> status = services->status(copy);
        const QString key = CqList::uuidKey(copy);
        Dispatch::main([self, generation, key, version, status = std::move(status)] {
            if (const auto intake = self.lock()) {
                --intake->m_tasksInFlight;
                intake->statusArrived(generation, key, version, status);
            }
        });
    };
    Dispatch::global(std::move(query), std::move(dropped));
}

void CqIntake::statusArrived(
    quint64 generation, const QString& key, int version, const std::optional<QVariantMap>& status)
{
    StatusWait* wait = askingEnded(generation, key);
    if (!wait)
        return;
    const bool first = !wait->firstArrived;
    wait->firstArrived = true;
    const std::optional<QElapsedTimer> fileEvent = wait->fileEvent;
    if (status)
        m_list.merge(key, *status);
    if (first)
        m_list.cutToNewest();
    // Found again after the cut: the cut may have taken this very record, or moved it.
    const QVariantMap* record = m_list.findByUuid(key);
    if (!record) {
        m_waits.remove(key);
        return;
    }
    settle(key, *record, version, status.has_value());
    if (!first) {
        if (status)
            QM_DEBUG(QStringLiteral("QSL status added to CQ with uuid ") + uuidText(record->value(kUuid)));
        forgetIfDone(key);
        return;
    }
    if (fileEvent)
        QM_DEBUG(QStringLiteral("CQ displayed after ") + fileTiming(*fileEvent, QStringLiteral("s. ")));
    else if (status)
        QM_DEBUG(QStringLiteral("QSL status added to CQ with uuid ") + uuidText(record->value(kUuid)));
    else
        QM_DEBUG(QStringLiteral("No QSL status yet for CQ with uuid ") + uuidText(record->value(kUuid))
            + QStringLiteral(": the log can't be read"));
    startCallBook(*record);
}

void CqIntake::settle(const QString& key, const QVariantMap& record, int version, bool read)
{
    StatusWait& wait = m_waits[key];
    if (read && version == wait.version) {
        wait.answered = version;
        notifyOwed(key, record);
        return;
    }
    // Answered meanwhile by the call-book task, or already being asked again.
    if (wait.answered == wait.version || wait.asking)
        return;
    // Read, but for the record as it was before the call book's data came: that data is asked about now.
    if (read) {
        askStatus(record);
        return;
    }
    if (wait.failures >= m_retryPauses.size()) {
        QM_DEBUG(QStringLiteral("No QSL status for CQ with uuid ") + uuidText(record.value(kUuid))
            + QStringLiteral(": the log could not be read"));
        return;
    }
    const std::chrono::milliseconds pause = m_retryPauses.at(wait.failures++);
    wait.asking = true;
    ++m_retriesWaiting;
    QTimer::singleShot(pause, [self = weak_from_this(), generation = m_generation, key] {
        if (const auto intake = self.lock()) {
            --intake->m_retriesWaiting;
            intake->retryStatus(generation, key);
        }
    });
}

CqIntake::StatusWait* CqIntake::askingEnded(quint64 generation, const QString& key)
{
    if (generation != m_generation)
        return nullptr;
    const auto wait = m_waits.find(key);
    if (wait == m_waits.end())
        return nullptr;
    wait->asking = false;
    return &*wait;
}

void CqIntake::retryStatus(quint64 generation, const QString& key)
{
    StatusWait* wait = askingEnded(generation, key);
    if (!wait)
        return;
    const QVariantMap* record = m_list.findByUuid(key);
    if (!record) {
        m_waits.remove(key);
        return;
    }
    if (wait->answered == wait->version) {
        forgetIfDone(key);
        return;
    }
    askStatus(*record);
}

void CqIntake::notifyOwed(const QString& key, const QVariantMap& record)
{
    StatusWait& wait = m_waits[key];
    if (wait.owed.isEmpty())
        return;
    const QStringList items = std::exchange(wait.owed, {});
    m_shell.sendNotificationForCQ(record, items);
}

void CqIntake::forgetIfDone(const QString& key)
{
    const auto wait = m_waits.constFind(key);
    if (wait != m_waits.cend() && wait->callBookArrived && !wait->asking)
        m_waits.erase(wait);
}

void CqIntake::startCallBook(const QVariantMap& record)
{
    ++m_tasksInFlight;
    // The copy holds the first status keys, so the second query skips what the first already answered. A
    // look-up that gives way to newer ones (too many wait) goes on as one the call book didn't answer.
    Dispatch::network(
        [self = weak_from_this(), services = m_services, copy = record, generation = m_generation]() mutable {
            std::optional<QVariantMap> answer = services->callBookLookup(copy.value(kCall).toString());
            std::optional<QVariantMap> status;
            if (answer) {
                // The locator from the decode wins over the call book's.
                if (copy.contains(kGrid))
                    answer->remove(kGrid);
                merge(copy, *answer);
                status = services->status(copy);
            }
            const QString key = CqList::uuidKey(copy);
            Dispatch::main([self, generation, key, answer = std::move(answer), status = std::move(status)] {
                if (const auto intake = self.lock()) {
                    --intake->m_tasksInFlight;
                    intake->callBookArrived(generation, key, answer, status);
                }
            });
        },
        [self = weak_from_this(), key = CqList::uuidKey(record), generation = m_generation] {
            Dispatch::main([self, generation, key] {
                if (const auto intake = self.lock()) {
                    --intake->m_tasksInFlight;
                    intake->callBookArrived(generation, key, std::nullopt, std::nullopt);
                }
            });
        });
}

void CqIntake::callBookArrived(quint64 generation, const QString& key, const std::optional<QVariantMap>& answer,
    const std::optional<QVariantMap>& status)
{
    if (generation != m_generation)
        return;
    const QVariantMap* listed = m_list.findByUuid(key);
    if (!listed) {
        m_waits.remove(key);
        return;
    }
    StatusWait& wait = m_waits[key];
    wait.callBookArrived = true;
    const std::optional<QElapsedTimer> fileEvent = std::exchange(wait.fileEvent, std::nullopt);
    // One merge: the call book's data, over it the status read with it, and last distance and bearing to the
    // locator the record then has.
    QVariantMap values;
    if (answer) {
        values = *answer;
        if (listed->contains(kGrid))
            values.remove(kGrid);
        ++wait.version; // the task asked about the record with this data, as it now is
    }
    if (status)
        merge(values, *status);
    merge(values, locator(values.value(kGrid, listed->value(kGrid))));
    m_list.merge(key, values);
    // Found after the merge: a pointer taken before it may not outlive a change of the list.
    const QVariantMap* record = m_list.findByUuid(key);
    wait.owed += kLocatorItems;
    if (answer)
        settle(key, *record, wait.version, status.has_value());
    else if (wait.answered == wait.version)
        notifyOwed(key, *record);
    // Otherwise the first answer is still awaited; whatever reads the log next raises these with it.
    if (fileEvent)
        QM_DEBUG(QStringLiteral("Call book data added to CQ at ") + fileTiming(*fileEvent, QStringLiteral(". ")));
    else
        QM_DEBUG(QStringLiteral("Call book data added to CQ with uuid ") + uuidText(record->value(kUuid)));
    forgetIfDone(key);
}

QVariantMap CqIntake::locator(const QVariant& grid) const
{
    const QString own = m_settings.string(kGrid).value_or(QString());
    const QString dx = grid.typeId() == QMetaType::QString ? grid.toString() : QString();
    QVariantMap keys;
    if (const auto distance = m_services->distance(own, dx))
        keys.insert(QStringLiteral("Distance"), *distance);
    if (const auto bearing = m_services->bearing(own, dx))
        keys.insert(QStringLiteral("Bearing"), *bearing);
    return keys;
}

void CqIntake::checkOwnCall(const QString& text)
{
    // A decode calls the operator with the call, the caller and a word more (a locator, a report).
    if (const std::optional<QString> own = ownCallToCheck())
        checkOwnCall(text, 0, 3, *own);
}

void CqIntake::checkOwnCalls(const QStringList& lines, qsizetype messageWord)
{
    // The settings are read once for the period; a line calls the operator with the call and the caller.
    const std::optional<QString> own = ownCallToCheck();
    if (!own)
        return;
    for (const QString& line : lines) {
        QM_VERBOSE(QStringLiteral("Looking for ") + *own);
        checkOwnCall(line, messageWord, 2, *own);
    }
}

std::optional<QString> CqIntake::ownCallToCheck() const
{
    if (!m_settings.boolean(QStringLiteral("Notification for own call")))
        return std::nullopt;
    const std::optional<QString> call = m_settings.string(kCall);
    if (!call)
        return std::nullopt;
    return call->toUpper();
}

void CqIntake::checkOwnCall(const QString& line, qsizetype messageWord, qsizetype leastWords, const QString& own)
{
    if (!line.contains(own, Qt::CaseSensitive))
        return;
    const WordViews words = splitWordViews(line);
    if (words.size() < messageWord + leastWords || words.at(messageWord) != own)
        return;
    const QString caller = words.at(messageWord + 1).toString();
    QM_DEBUG(own + QStringLiteral(" called by ") + caller);
    m_shell.sendNotification(QStringLiteral("You are being called by ") + caller, QString(""));
}

} // namespace qm
