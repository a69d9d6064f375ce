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
{
}

Wsjtx::~Wsjtx() = default;

Wsjtx::ServicesFactory Wsjtx::lookupServices(const Platform& platform)
{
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
    if (kind == kUDP) {
        // The old object goes before the new one binds: it was stopped, so its port is free again.
        m_wsjtxUDP.reset();
        m_wsjtxUDP = std::make_unique<WsjtxUDP>(m_platform, m_shell, m_makeServices(kind));
    } else if (kind == kFiles) {
        m_wsjtxFile.reset();
        m_wsjtxFile = std::make_unique<WsjtxFile>(m_platform, m_shell, m_makeServices(kind));
    }
}

void Wsjtx::stop()
{
    if (m_interface == kUDP && m_wsjtxUDP)
        m_wsjtxUDP->stop();
    else if (m_interface == kFiles && m_wsjtxFile)
        m_wsjtxFile->stop();
}

void Wsjtx::reply(qint64 row)
{
    if (m_interface == kUDP && m_wsjtxUDP)
        m_wsjtxUDP->reply(row);
    else if (m_interface == kFiles && m_wsjtxFile)
        m_wsjtxFile->reply(row);
}

const CqList& Wsjtx::cqList() const
{
    if (m_interface == kUDP && m_wsjtxUDP)
        return m_wsjtxUDP->cqList();
    if (m_interface == kFiles && m_wsjtxFile)
        return m_wsjtxFile->cqList();
    return m_noList;
}

} // namespace qm
