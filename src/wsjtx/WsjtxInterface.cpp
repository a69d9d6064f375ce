/*
 * Sets up the state both interfaces share, and retires a CQ intake before letting go of it, on
 * renewal as on destruction.
 */
#include "WsjtxInterface.h"

#include "platform/Settings.h"

namespace qm {

// The intake gets m_services, as the parameter is already moved from; m_services must stay
// declared before m_intake.
WsjtxInterface::WsjtxInterface(const Platform& platform, AppShell& shell,
    std::shared_ptr<const StationServices> services, std::shared_ptr<QsoRepeats> qsoRepeats, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_shell(shell)
    , m_services(std::move(services))
    , m_qsoRepeats(qsoRepeats ? std::move(qsoRepeats) : std::make_shared<QsoRepeats>())
    , m_intake(std::make_shared<CqIntake>(*platform.settings, shell, m_services))
{
}

void WsjtxInterface::renewIntake()
{
    m_intake->retire();
    m_intake = std::make_shared<CqIntake>(*m_platform.settings, m_shell, m_services);
}

WsjtxInterface::~WsjtxInterface()
{
    m_intake->retire();
}

} // namespace qm
