#pragma once
// The station services of one interface object over its own Logger (DXCC table, status queries, QSO
// logging), CallBook and DxccInfo. The DxccInfo is built from that Logger's table.

#include "StationServices.h"
#include "platform/Platform.h"

#include <memory>

namespace qm {

class CallBook;
class DxccInfo;
class LogCopies;
class Logger;

class LookupStationServices final : public StationServices {
public:
    // The UDP interface makes its Logger before its CallBook, the file interface the other way round.
    enum class Order { LoggerFirst, CallBookFirst };

    // Runs on the GUI thread: the Logger loads its DXCC data and may alert there. The copies of the log are
    // shared with the interface objects made before and after this one, so a restart doesn't copy the log again.
    explicit LookupStationServices(
        const Platform& platform, Order order = Order::LoggerFirst, std::shared_ptr<LogCopies> copies = {});
    ~LookupStationServices() override;

    QVariantMap dxccData(const QString& call) const override;
    std::optional<QVariantMap> status(const QVariantMap& record) const override;
    std::optional<QVariantMap> callBookLookup(const QString& call) const override;
    std::optional<QString> distance(const QString& from, const QString& to) const override;
    std::optional<QString> bearing(const QString& from, const QString& to) const override;
    std::optional<QString> logQSO(const QVariantMap& qso) const override;

    const Logger& logger() const { return *m_logger; }

private:
    std::unique_ptr<Logger> m_logger;
    std::unique_ptr<CallBook> m_callBook; // thread-safe; its look-ups change only its own login state
    std::unique_ptr<DxccInfo> m_dxccInfo;
};

} // namespace qm
