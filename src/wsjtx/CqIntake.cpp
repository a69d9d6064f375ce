#include "CqIntake.h"

#include "AppShell.h"
#include "StationServices.h"
#include "WsjtxRecords.h"
#include "platform/Dispatch.h"
#include "platform/Settings.h"
#include "wsjtx/shared/SharedLog.h"

#include <QUuid>

namespace qm {

namespace {

const QString kUuid = QStringLiteral("uuid");
const QString kCall = QStringLiteral("Call");
const QString kGrid = QStringLiteral("Grid");

void merge(QVariantMap& record, const QVariantMap& source)
{
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        record.insert(it.key(), it.value());
}

// The key CqList finds records by.
QString listKey(const QVariantMap& record)
{
    return record.value(kUuid).toString();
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
    m_fileEvents.insert(listKey(record), eventStart);
    list(record);
}

QString CqIntake::fileTiming(const QElapsedTimer& eventStart, const QString& separator) const
{
    return QString::number(static_cast<double>(eventStart.elapsed()) / 1000.0) + separator
        + QStringLiteral("Main window in focus = ")
        + (m_shell.isMainWindowKey() ? QStringLiteral("true") : QStringLiteral("false"));
}

void CqIntake::list(QVariantMap& record)
{
    merge(record, m_services->dxccData(record.value(kCall).toString()));
    m_list.append(record);
    m_shell.reloadTable();
    m_shell.scrollToLastRow();
    startFirstStatus(record);
}

void CqIntake::startFirstStatus(const QVariantMap& record)
{
    ++m_tasksInFlight;
    // A query that gives way to newer ones (too many wait) ends the record's road without a status: no
    // notification comes from a status nobody asked for.
    auto dropped = [self = weak_from_this(), key = listKey(record)] {
        Dispatch::main([self, key] {
            if (const auto intake = self.lock()) {
                --intake->m_tasksInFlight;
                intake->m_fileEvents.remove(key);
            }
        });
    };
    auto query = [self = weak_from_this(), services = m_services, copy = record, generation = m_generation] {
        QVariantMap status = services->status(copy);
        const QString key = listKey(copy);
        Dispatch::main([self, generation, key, status = std::move(status)] {
            if (const auto intake = self.lock()) {
                --intake->m_tasksInFlight;
                intake->firstStatusArrived(generation, key, status);
            }
        });
    };
    Dispatch::global(std::move(query), std::move(dropped));
}

void CqIntake::firstStatusArrived(quint64 generation, const QString& key, const QVariantMap& status)
{
    if (generation != m_generation)
        return;
    if (QVariantMap* record = m_list.findByUuid(key))
        merge(*record, status);
    m_list.cutToNewest();
    // Found again after the cut: the cut may have taken this very record, or moved it.
    QVariantMap* record = m_list.findByUuid(key);
    if (!record) {
        m_fileEvents.remove(key);
        return;
    }
    m_shell.sendNotificationForCQ(*record, { kCall, QStringLiteral("Entity") });
    m_shell.reloadTable();
    if (const auto fileEvent = m_fileEvents.constFind(key); fileEvent != m_fileEvents.cend())
        QM_DEBUG(QStringLiteral("CQ displayed after ") + fileTiming(*fileEvent, QStringLiteral("s. ")));
    else
        QM_DEBUG(QStringLiteral("QSL status added to CQ with uuid ") + uuidText(record->value(kUuid)));
    startCallBook(*record);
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
            const QString key = listKey(copy);
            Dispatch::main([self, generation, key, answer = std::move(answer), status = std::move(status)] {
                if (const auto intake = self.lock()) {
                    --intake->m_tasksInFlight;
                    intake->callBookArrived(generation, key, answer, status);
                }
            });
        },
        [self = weak_from_this(), key = listKey(record), generation = m_generation] {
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
    const std::optional<QElapsedTimer> fileEvent
        = m_fileEvents.contains(key) ? std::optional<QElapsedTimer>(m_fileEvents.take(key)) : std::nullopt;
    QVariantMap* record = m_list.findByUuid(key);
    if (!record)
        return;
    if (answer) {
        QVariantMap callBook = *answer;
        if (record->contains(kGrid))
            callBook.remove(kGrid);
        merge(*record, callBook);
    }
    if (status)
        merge(*record, *status);
    addLocator(*record);
    m_shell.sendNotificationForCQ(*record,
        { QStringLiteral("CQ"), QStringLiteral("ITU"), QStringLiteral("State"), QStringLiteral("IOTA"), kGrid });
    m_shell.reloadTable();
    if (fileEvent)
        QM_DEBUG(QStringLiteral("Call book data added to CQ at ") + fileTiming(*fileEvent, QStringLiteral(". ")));
    else
        QM_DEBUG(QStringLiteral("Call book data added to CQ with uuid ") + uuidText(record->value(kUuid)));
}

void CqIntake::addLocator(QVariantMap& record) const
{
    const QString own = m_settings.string(kGrid).value_or(QString());
    const QVariant dxValue = record.value(kGrid);
    const QString dx = dxValue.typeId() == QMetaType::QString ? dxValue.toString() : QString();
    if (const auto distance = m_services->distance(own, dx))
        record.insert(QStringLiteral("Distance"), *distance);
    if (const auto bearing = m_services->bearing(own, dx))
        record.insert(QStringLiteral("Bearing"), *bearing);
}

void CqIntake::checkOwnCall(const QString& text)
{
    if (!m_settings.boolean(QStringLiteral("Notification for own call")))
        return;
    const std::optional<QString> call = m_settings.string(kCall);
    if (!call)
        return;
    const QString own = call->toUpper();
    if (!text.contains(own, Qt::CaseSensitive))
        return;
    const QStringList words = splitWords(text);
    if (words.size() <= 2 || words.at(0) != own)
        return;
    const QString& caller = words.at(1);
    QM_DEBUG(own + QStringLiteral(" called by ") + caller);
    m_shell.sendNotification(QStringLiteral("You are being called by ") + caller, QString(""));
}

} // namespace qm
