// The GUI thread's whole path per CQ: the datagram handled and the record taken in, the worker answers
// (status, call book) merged, the table model told, and an offscreen window with the table's 100 rows
// painted as the event loop paints it. CPU time is that of the GUI thread.
//
//   reset:1  the way the table followed the list before: a reset of the model at every step of a record
//            (listed, status, call book) and a scroll to the newest row per record, the window painting
//            in every event-loop pass that follows a change;
//   reset:0  the model passes each change on as what it is, the window paints at most once a frame and
//            scrolls once a repaint.

#include "WsjtxMessageBuilder.h"
#include "app/CqTableModel.h"
#include "app/CqTableView.h"
#include "app/FramePacer.h"
#include "platform/Settings.h"
#include "wsjtx/AppShell.h"
#include "wsjtx/CqList.h"
#include "wsjtx/SenderAddress.h"
#include "wsjtx/StationServices.h"
#include "wsjtx/WsjtxUDP.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <functional>

using namespace qm;
namespace msg = qm::wsjtxmsg;

namespace {

// Instant answers that vary by call, so that every colour of the table shows.
class InstantServices final : public StationServices {
public:
    QVariantMap dxccData(const QString& call) const override
    {
        return { { QStringLiteral("Entity"),
                     call.startsWith(u'K') ? QStringLiteral("United States") : QStringLiteral("Fed. Rep. of Germany") },
            { QStringLiteral("DXCC"), 291 }, { QStringLiteral("CQ"), QStringLiteral("05") },
            { QStringLiteral("ITU"), QStringLiteral("08") }, { QStringLiteral("ExactCallsign"), false } };
    }
    std::optional<QVariantMap> status(const QVariantMap& record) const override
    {
        const int n
            = record.value(QStringLiteral("Call")).toString().size() + record.value(QStringLiteral("dB")).toInt();
        QVariantMap keys;
        if (n % 2 == 0)
            keys.insert(QStringLiteral("CallWorked"), true);
        if (n % 3 == 0)
            keys.insert(QStringLiteral("EntityConfirmed"), true);
        if (n % 5 == 0)
            keys.insert(QStringLiteral("GridWorked"), true);
        return keys;
    }
    std::optional<QVariantMap> callBookLookup(const QString&) const override
    {
        return QVariantMap { { QStringLiteral("Name"), QStringLiteral("Ann Example") },
            { QStringLiteral("State"), QStringLiteral("MA") } };
    }
    std::optional<QString> distance(const QString&, const QString&) const override
    {
        return QStringLiteral("1,234 km");
    }
    std::optional<QString> bearing(const QString&, const QString&) const override { return QStringLiteral("42°"); }
    std::optional<QString> logQSO(const QVariantMap&) const override { return std::nullopt; }
};

class BenchShell final : public AppShell {
public:
    std::function<void()> scroll;

    void setWsjtxInfo(const std::optional<QString>&) override { }
    void scrollToLastRow() override { scroll(); }
    bool isMainWindowKey() const override { return true; }
    void sendNotificationForCQ(const QVariantMap&, const QStringList&) override { }
    void sendNotification(const QString&, const QString&) override { }
    std::shared_ptr<Logger> logger() const override { return nullptr; }
    void qsoHandedOn(const QVariantMap&, const std::optional<QString>&) override { }
};

// The way before: every step of a record reloaded the whole model once it was done (a step that appends
// and cuts, or merges and cuts, reloaded once).
class ResetAfterEveryStep final : public CqListObserver {
public:
    explicit ResetAfterEveryStep(CqTableModel& model)
        : m_model(model)
    {
    }
    void cqRowsAboutToBeAppended(int, int) override { }
    void cqRowsAppended() override { changed(); }
    void cqRowsAboutToBeRemoved(int, int) override { }
    void cqRowsRemoved() override { changed(); }
    void cqRowChanged(int) override { changed(); }
    void cqListDestroyed() override { }

private:
    void changed()
    {
        if (std::exchange(m_pending, true))
            return;
        QMetaObject::invokeMethod(
            &m_model,
            [this] {
                m_pending = false;
                m_model.reloadData();
            },
            Qt::QueuedConnection);
    }

    CqTableModel& m_model;
    bool m_pending = false;
};

struct Rig {
    explicit Rig(bool reset)
        : settings(dir.path() + QStringLiteral("/settings.plist"))
    {
        settings.set(QStringLiteral("WSJTX port"), -1); // datagrams are handed in directly
        settings.set(QStringLiteral("Grid"), QStringLiteral("EN52"));
        settings.set(QStringLiteral("DXCC Status for band and mode"), true);
        platform.settings = &settings;
        udp = std::make_unique<WsjtxUDP>(platform, shell, std::make_shared<InstantServices>());
        udp->receiveDatagram(msg::status(QStringLiteral("WSJT-X"), 14076000), sender);

        model = std::make_unique<CqTableModel>(settings, [this] { return &udp->cqList(); });
        view = new CqTableView(*model);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        fitWindow();

        if (reset) {
            resetter = std::make_unique<ResetAfterEveryStep>(*model);
            udp->cqList().setObserver(resetter.get());
            shell.scroll = [this] {
                QMetaObject::invokeMethod(
                    view, [this] { view->scrollToBottom(); }, Qt::QueuedConnection);
            };
        } else {
            pacer = new FramePacer(window);
            view->setFramePacer(pacer);
            shell.scroll = [this] { view->scrollToLastRow(); };
        }
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the offscreen window was never shown");
    }
    ~Rig()
    {
        if (resetter)
            udp->cqList().setObserver(nullptr);
    }

    // The whole table in the window: every column and 100 rows.
    void fitWindow()
    {
        int width = view->verticalScrollBar()->sizeHint().width() + 4;
        for (int column = 0; column < model->columnCount(); ++column)
            width += view->horizontalHeader()->sectionSize(column);
        window.resize(width, view->horizontalHeader()->sizeHint().height() + (CqList::kKeep + 1) * model->rowHeight());
    }

    // One CQ decode of a busy band: a new call each time, a new period every fifteen.
    QByteArray decode(int n) const
    {
        msg::DecodeFields fields;
        fields.time = static_cast<quint32>((12 * 60 + (n / 15) % 600) * 60000);
        fields.snr = -20 + n % 25;
        fields.deltaFrequency = static_cast<quint32>(300 + (n * 37) % 2000);
        fields.message = QStringLiteral("CQ %1%2%3 FN%4")
                             .arg(n % 2 ? QStringLiteral("K") : QStringLiteral("DL"))
                             .arg(n % 10)
                             .arg(QString::number(n / 10, 36).toUpper())
                             .arg(n % 100, 2, 10, QLatin1Char('0'));
        return msg::decode(fields);
    }

    // The CQ in, and the event loop run until its worker answers are merged and what they changed is painted
    // (or, paced, waits for its frame).
    void take(const QByteArray& datagram)
    {
        udp->receiveDatagram(datagram, sender);
        while (udp->intake().tasksInFlight() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    Settings settings;
    Platform platform;
    BenchShell shell;
    const QByteArray sender = SenderAddress::fromEndpoint(QHostAddress::LocalHost, 2237);
    std::unique_ptr<WsjtxUDP> udp;
    std::unique_ptr<CqTableModel> model;
    std::unique_ptr<ResetAfterEveryStep> resetter;
    QWidget window;
    CqTableView* view = nullptr;
    FramePacer* pacer = nullptr;
};

void BM_GuiPathPerCq(benchmark::State& state)
{
    Rig rig(state.range(0) != 0);
    // Distinct decodes, taken round: a decode comes back only long after its record was cut.
    QList<QByteArray> decodes;
    for (int n = 0; n < 3000; ++n)
        decodes.append(rig.decode(n));
    int next = 0;
    for (int n = 0; n < CqList::kKeep; ++n)
        rig.take(decodes.at(next++));
    // Wide enough for every text, as the operator sizes the columns.
    rig.view->resizeColumnsToContents();
    rig.fitWindow();
    rig.take(decodes.at(next++));
    const int framesBefore = rig.pacer ? rig.pacer->frames() : 0;
    for (auto _ : state) {
        rig.take(decodes.at(next));
        next = (next + 1) % static_cast<int>(decodes.size());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["listed"] = rig.udp->cqList().size();
    if (rig.pacer)
        state.counters["CQs_per_frame"] = double(state.iterations()) / std::max(1, rig.pacer->frames() - framesBefore);
}
BENCHMARK(BM_GuiPathPerCq)->ArgName("reset")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
