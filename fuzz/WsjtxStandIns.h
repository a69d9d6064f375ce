#pragma once
// The window side and the station services of the WSJT-X link as the fuzz targets stand them in: the
// shell does nothing, the services answer at once with a full set of keys.

#include "platform/Settings.h"
#include "wsjtx/AppShell.h"
#include "wsjtx/CqIntake.h"
#include "wsjtx/StationServices.h"
#include "wsjtx/WsjtxRecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace qm::fuzz {

class QuietShell final : public AppShell {
public:
    void setWsjtxInfo(const std::optional<QString>&) override {}
    void scrollToLastRow() override {}
    bool isMainWindowKey() const override { return false; }
    void sendNotificationForCQ(const QVariantMap&, const QStringList&) override {}
    void sendNotification(const QString&, const QString&) override {}
    std::shared_ptr<Logger> logger() const override { return nullptr; }
    void qsoHandedOn(const QVariantMap&, const std::optional<QString>&) override {}
};

// Answers with a full set of keys so every merge path of the intake runs.
class AnsweringServices final : public StationServices {
public:
    QVariantMap dxccData(const QString& call) const override
    {
        return {{QStringLiteral("Entity"), call.isEmpty() ? QString() : QStringLiteral("United States")},
                {QStringLiteral("DXCC"), 291},
                {QStringLiteral("CQ"), 5},
                {QStringLiteral("ITU"), 8},
                {QStringLiteral("ExactCallsign"), call.size() % 2 == 0}};
    }
    std::optional<QVariantMap> status(const QVariantMap& record) const override
    {
        return QVariantMap{{QStringLiteral("CallWorked"), record.size() % 2 == 0},
                           {QStringLiteral("EntityConfirmed"), true}};
    }
    std::optional<QVariantMap> callBookLookup(const QString& call) const override
    {
        if (call.size() % 3 == 0)
            return std::nullopt;
        return QVariantMap{{QStringLiteral("Name"), QStringLiteral("Ann")},
                           {QStringLiteral("Grid"), call.left(4)},
                           {QStringLiteral("State"), QStringLiteral("MA")}};
    }
    std::optional<QString> distance(const QString& from, const QString& to) const override
    {
        return from.size() == 4 && to.size() == 4 ? std::optional<QString>(QStringLiteral("100 km")) : std::nullopt;
    }
    std::optional<QString> bearing(const QString& from, const QString& to) const override
    {
        return from.size() == 4 && to.size() == 4 ? std::optional<QString>(QStringLiteral("42°")) : std::nullopt;
    }
    std::optional<QString> logQSO(const QVariantMap&) const override { return std::nullopt; }
};

// Settings for the link: no socket, QSOs logged, an own call and locator, own-call notifications on.
inline Settings* linkSettings(const QString& path)
{
    auto* settings = new Settings(path);
    settings->set(QStringLiteral("WSJTX port"), -1);
    settings->set(QStringLiteral("Log QSOs"), true);
    settings->set(QStringLiteral("Call"), QStringLiteral("K1ABC"));
    settings->set(QStringLiteral("Grid"), QStringLiteral("FN42"));
    settings->set(QStringLiteral("Notification for own call"), true);
    return settings;
}

// The log runs at its info threshold (FuzzSupport), so the description of a record that its detailed lines
// would carry is made here: of the newest listed record, as the enrichment left it (every record takes the
// same way through it).
inline void describeNewest(const CqList& list)
{
    if (!list.isEmpty())
        describeRecord(list.at(list.size() - 1));
}

// Lets every worker answer of 'intake' come back to this thread; a worker that never answers is a hang.
inline void drain(const CqIntake& intake)
{
    QElapsedTimer waited;
    waited.start();
    // The thread sleeps until an answer comes, leaving the processor to the workers; the ticks only bound
    // the wait when none comes.
    static QTimer* tick = [] {
        auto* timer = new QTimer;
        timer->start(1000);
        return timer;
    }();
    Q_UNUSED(tick);
    while (intake.tasksInFlight() > 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (waited.elapsed() > 8000)
            std::abort();
    }
    QCoreApplication::processEvents();
}

} // namespace qm::fuzz
