#pragma once
// The WSJT-X interface that works without the network: it watches the two files WSJT-X writes into its
// folder on this computer, ALL.TXT (every decode) and wsjtx_log.adi (the QSOs it logged), in the folder of
// the "WSJTX directory" setting. A write to ALL.TXT hands the CQ calls of the newest decode period to the CQ
// intake; a write to wsjtx_log.adi hands the newest logged QSO to the shell's Logger when "Log QSOs" is on.
//
// Both files are watched, or neither: either both watches exist and active() is true, or nothing is
// watched and no file is open. A file that is deleted or renamed is watched again when WSJT-X writes a new
// one. Change handlers run on the worker pool, one at a time per file; what they find reaches the CQ list on
// the GUI thread. Each file has one reader for the whole watch, so what an event found out (a QSO handed on,
// how far back the band is named) is not found out again. A stopped object never watches again: the
// selector makes a new one.

#include "FileMark.h"
#include "WsjtxInterface.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace qm {

class AdifLogReader;
class Alerts;
class AllTxtReader;
struct AllTxtPeriod;
class AppShell;
class FileEventRunner;
class FileWatch;
class ReadFailureAlert;
class StationServices;

class WsjtxFile : public WsjtxInterface {
    Q_OBJECT

public:
    // Opens both files read-only to make sure they can be read, then watches both. A file that can't be
    // opened is reported by fileNotExistAlert and leaves the object unwatching. On the GUI thread.
    WsjtxFile(const Platform& platform, AppShell& shell, std::shared_ptr<const StationServices> services,
        std::shared_ptr<QsoRepeats> qsoRepeats = nullptr, QObject* parent = nullptr);
    ~WsjtxFile() override;

    // Ends both watches if they run, then refreshes the status text. Handlers already running finish
    // reading, but what they find no longer reaches the list.
    void stop() override;
    // The file interface can't answer a station: does nothing.
    void reply(qint64 row) override;
    // The status text: "WSJTX files found" while watching, none otherwise.
    void wsjtxInfo();
    // Logs "Can't open " + path and shows the critical alert "Can't open " + the file's name.
    void fileNotExistAlert(const QString& path);

    bool active() const { return m_active; }
    const QString& allTxtPath() const { return m_allTxtPath; }
    const QString& adifLogPath() const { return m_adifLogPath; }
    // Returns when no change handler runs or is due (tests). Not while a handler waits for the GUI thread.
    void waitForHandlers() const;

private:
    // The two files as they are when the watch begins; nothing when either can't be opened.
    std::optional<std::pair<FileMark, FileMark>> openBoth();
    void watchBoth(const FileMark& allTxt, const FileMark& adifLog);
    // The change handlers, on a worker. They use only what they are given, so the object may go meanwhile.
    static void allTxtChanged(AllTxtReader& reader, ReadFailureAlert& failure, const QPointer<WsjtxFile>& owner);
    static void adifLogChanged(AdifLogReader& reader, ReadFailureAlert& failure, const Platform& platform,
        AppShell& shell, QsoRepeats& repeats);
    // On the GUI thread: the own-call check of every line of the period, then the intake of its records.
    void takePeriod(const AllTxtPeriod& period, const QElapsedTimer& eventStart);

    QString m_allTxtPath;
    QString m_adifLogPath;
    std::shared_ptr<AdifLogReader> m_adifLog;
    std::unique_ptr<FileWatch> m_allTxtWatch;
    std::unique_ptr<FileWatch> m_adifLogWatch;
    std::unique_ptr<FileEventRunner> m_allTxtEvents;
    std::unique_ptr<FileEventRunner> m_adifLogEvents;
    bool m_active = false;
};

} // namespace qm
