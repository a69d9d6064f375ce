#pragma once
// What both WSJT-X interfaces, the UDP one and the one over files, are made with and keep for their run:
// the platform, the shell, the services of the run, the QSOs handed on in this run of the program (shared
// by every interface object the selector makes) and the CQ intake with its list. The selector (Wsjtx)
// makes one of either kind at each start, and stops it and asks it for answers through this.

#include "CqIntake.h"
#include "QsoRepeats.h"
#include "platform/Platform.h"

#include <QObject>

#include <memory>

namespace qm {

class AppShell;
class StationServices;

class WsjtxInterface : public QObject {
    Q_OBJECT

public:
    // Answers of the intake's workers that arrive after the object went are dropped.
    ~WsjtxInterface() override;

    // Ends what the interface watches or receives; the CQ list stays. A stopped object never starts again.
    virtual void stop() = 0;
    // Answers the station of CQ list row 'row', where the interface can.
    virtual void reply(qint64 row) = 0;

    const CqList& cqList() const { return m_intake->cqList(); }
    CqIntake& intake() { return *m_intake; }

    WsjtxInterface(const WsjtxInterface&) = delete;
    WsjtxInterface& operator=(const WsjtxInterface&) = delete;

protected:
    // Without 'qsoRepeats' the object remembers the QSOs it hands on by itself.
    WsjtxInterface(const Platform& platform, AppShell& shell, std::shared_ptr<const StationServices> services,
        std::shared_ptr<QsoRepeats> qsoRepeats, QObject* parent);

    // A new, empty CQ intake in place of the current one, whose workers' answers are dropped from now on.
    void renewIntake();

    Platform m_platform;
    AppShell& m_shell;
    std::shared_ptr<const StationServices> m_services;
    std::shared_ptr<QsoRepeats> m_qsoRepeats;
    std::shared_ptr<CqIntake> m_intake;
};

} // namespace qm
