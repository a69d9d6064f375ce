#pragma once
// The one object through which the rest of the program reaches WSJT-X. start() reads "WSJTX interface" and
// makes the interface of that kind: 1 the UDP interface, 0 (also unset or no number) the file interface,
// any other value none. stop(), reply() and cqList() go by the kind taken at the last start(), not by the
// setting's value now. Every call comes from the GUI thread.

#include "CqList.h"
#include "platform/Platform.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

class AppShell;
class QsoRepeats;
class StationServices;
class WsjtxFile;
class WsjtxInterface;
class WsjtxUDP;

class Wsjtx {
public:
    static constexpr qlonglong kFiles = 0;
    static constexpr qlonglong kUDP = 1;

    // Makes the services (Logger, call book, DXCC look-up) of one new interface object of the given kind:
    // the file interface's call book logs in before its Logger loads, the UDP interface's after.
    using ServicesFactory = std::function<std::shared_ptr<const StationServices>(qlonglong kind)>;
    // The program's own: services over a new Logger, CallBook and DxccInfo for every interface object.
    static ServicesFactory lookupServices(const Platform& platform);

    // Idle: no interface until start().
    Wsjtx(const Platform& platform, AppShell& shell, ServicesFactory makeServices);
    ~Wsjtx();

    // Makes a new interface object of the kind "WSJTX interface" names, replacing the one of that kind; it
    // stops nothing itself (callers stop() first).
    void start();
    // Stops the interface object of the kind taken at the last start().
    void stop();
    // Asks that interface object to answer the station of table row 'row' (-1: no row).
    void reply(qint64 row);
    // The live CQ list of that interface object, not a copy; an empty list when there is none.
    const CqList& cqList() const;

    const std::optional<qlonglong>& interface() const { return m_interface; }
    WsjtxFile* wsjtxFile() const { return m_wsjtxFile.get(); }
    WsjtxUDP* wsjtxUDP() const { return m_wsjtxUDP.get(); }

    Wsjtx(const Wsjtx&) = delete;
    Wsjtx& operator=(const Wsjtx&) = delete;

private:
    // The interface object of the kind taken at the last start(); nullptr when there is none.
    WsjtxInterface* taken() const;

    Platform m_platform;
    AppShell& m_shell;
    ServicesFactory m_makeServices;
    std::optional<qlonglong> m_interface;
    std::unique_ptr<WsjtxFile> m_wsjtxFile;
    std::unique_ptr<WsjtxUDP> m_wsjtxUDP;
    // The QSOs handed on in this run, whichever interface object handed them on.
    std::shared_ptr<QsoRepeats> m_qsoRepeats;
    const CqList m_noList; // answered while no interface runs; nothing can be put into it
};

} // namespace qm
