/*
 * Builds the interface object that the setting names and forwards calls to it. start() records the
 * kind in m_interface, and stop(), reply() and cqList() find their object through taken(), which
 * looks only at that record. The QSO memory is created once here and handed to each new object, so
 * it outlasts a restart.
 */
#include "Wsjtx.h"

#include "LookupStationServices.h"
#include "WsjtxFile.h"
#include "WsjtxUDP.h"
#include "logstatus/LogCopies.h"
#include "platform/Settings.h"

namespace qm {

Wsjtx::Wsjtx(const Platform& platform, AppShell& shell, ServicesFactory makeServices)
    : m_platform(platform)
    , m_shell(shell)
    , m_makeServices(std::move(makeServices))
    , m_qsoRepeats(std::make_shared<QsoRepeats>())
{
}

// Defined here because deleting through the unique_ptr members needs the complete interface types.
Wsjtx::~Wsjtx() = default;

Wsjtx::ServicesFactory Wsjtx::lookupServices(const Platform& platform)
{
    // The LogCopies object is made once per factory and shared by the services of each later call.
    return [platform, copies = std::make_shared<LogCopies>()](
               qlonglong kind) -> std::shared_ptr<const StationServices> {
        return std::make_shared<LookupStationServices>(platform,
            kind == kFiles ? LookupStationServices::Order::CallBookFirst : LookupStationServices::Order::LoggerFirst,
            copies);
    };
}

void Wsjtx::start()
{
    const qlonglong kind = m_platform.settings->integer(QStringLiteral("WSJTX interface"));
    m_interface = kind;
    // An object of the other kind is left in place but is no longer reached by taken().
    if (kind == kUDP) {
        // The old object goes before the new one binds: it was stopped, so its port is free again.
        m_wsjtxUDP.reset();
        m_wsjtxUDP = std::make_unique<WsjtxUDP>(m_platform, m_shell, m_makeServices(kind), m_qsoRepeats);
    } else if (kind == kFiles) {
        m_wsjtxFile.reset();
        m_wsjtxFile = std::make_unique<WsjtxFile>(m_platform, m_shell, m_makeServices(kind), m_qsoRepeats);
    }
}

WsjtxInterface* Wsjtx::taken() const
{
    if (m_interface == kUDP)
        return m_wsjtxUDP.get();
    if (m_interface == kFiles)
        return m_wsjtxFile.get();
    return nullptr;
}

void Wsjtx::stop()
{
    if (WsjtxInterface* taken = this->taken())
        taken->stop();
}

void Wsjtx::reply(qint64 row)
{
    if (WsjtxInterface* taken = this->taken())
        taken->reply(row);
}

const CqList& Wsjtx::cqList() const
{
    const WsjtxInterface* taken = this->taken();
    return taken ? taken->cqList() : m_noList;
}

} // namespace qm
