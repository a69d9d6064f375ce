/*
 * Builds the logger, call book and DXCC look-up in the order asked for, then answers each query by
 * handing it to one of them, or to a Maidenhead made for that call.
 */
#include "LookupStationServices.h"

#include "WsjtxRecords.h"

#include "logger/Logger.h"
#include "lookup/CallBook.h"
#include "lookup/DxccInfo.h"
#include "lookup/Maidenhead.h"

namespace qm {

LookupStationServices::LookupStationServices(const Platform& platform, Order order, std::shared_ptr<LogCopies> copies)
{
    if (order == Order::CallBookFirst)
        m_callBook = std::make_unique<CallBook>(platform);
    m_logger = std::make_unique<Logger>(platform, std::move(copies));
    // Still empty only when the Logger had to come first, so one CallBook is made whichever order
    // was asked for.
    if (!m_callBook)
        m_callBook = std::make_unique<CallBook>(platform);
    m_dxccInfo = std::make_unique<DxccInfo>(m_logger->dxccList());
}

// Defined here because the header only declares the owned classes, and unique_ptr needs the
// complete types to delete them.
LookupStationServices::~LookupStationServices() = default;

QVariantMap LookupStationServices::dxccData(const QString& call) const
{
    return m_dxccInfo->DxccData(call);
}

std::optional<QVariantMap> LookupStationServices::status(const QVariantMap& record) const
{
    // The status query writes the record into the log first; the query itself never reads the sender.
    return m_logger->Status(withHostText(record));
}

std::optional<QVariantMap> LookupStationServices::callBookLookup(const QString& call) const
{
    return m_callBook->lookup(call);
}

std::optional<QString> LookupStationServices::distance(const QString& from, const QString& to) const
{
    return Maidenhead().distance(from, to);
}

std::optional<QString> LookupStationServices::bearing(const QString& from, const QString& to) const
{
    return Maidenhead().bearing(from, to);
}

std::optional<QString> LookupStationServices::logQSO(const QVariantMap& qso) const
{
    return m_logger->logQSO(qso);
}

} // namespace qm
