#pragma once
// The one point of contact with the operator's logging program (MacLoggerDX, RUMlog, RUMlogNG or
// Aether): its log database, its DXCC data, QSO logging and radio control. Fields are fixed once the
// constructor returns; every operation may run on any thread.

#include "lookup/DxccTable.h"
#include "platform/Platform.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace qm {

class LogCopies;
class LogReadReport;
class StatusAnswer;

enum class LoggingProgram { None, MacLoggerDX, RUMlog, RUMlogNG, Aether };

// Exact, case-sensitive match of the program names; anything else is None.
LoggingProgram loggingProgramFromName(const QString& name);

class Logger {
public:
    // Reads "Logger" and "Log File", looks for the log database when "Log File" is unset, and loads the
    // chosen program's DXCC data; with no program chosen it alerts "No logger choosen". 'copies' holds
    // the private copies of the log that the status calls read; whoever makes a new Logger for every
    // restart hands each the same one, so an unchanged log isn't copied again. Without it, the Logger
    // keeps its own.
    explicit Logger(const Platform& platform, std::shared_ptr<LogCopies> copies = {});
    // An object with the given fields and an empty table: nothing is read, found, loaded or shown.
    Logger(const Platform& platform, QString loggerName, std::optional<QString> dbFile,
        std::shared_ptr<LogCopies> copies = {});
    // Virtual so that tests of the CAT server and the QSO intake can stand in a recording Logger.
    virtual ~Logger();

    const DxccTable& dxccList() const { return m_dxccList; }
    DxccTable& dxccList() { return m_dxccList; }
    const QString& loggerName() const { return m_loggerName; }
    const std::optional<QString>& dbFile() const { return m_dbFile; }
    LoggingProgram program() const { return loggingProgramFromName(m_loggerName); }
    const Platform& platform() const { return m_platform; }

    // DXCC loaders: fill the table from the program's own data.
    void MLDXinit();
    void RUMloginit();
    void RUMlogNGinit();
    void Aetherinit();

    // Finds the log database in the program's own preferences; writes or removes "Log File".
    void findDbFile();

    // Worked and confirmed status of a CQ record: a dictionary of status keys. Absent when the log could
    // not be read (deleted, moved, locked by its program, damaged): nothing may be concluded then, and the
    // reason is logged once per change of the log's state.
    std::optional<QVariantMap> Status(const QVariantMap& record) const;
    std::optional<QVariantMap> MLDXStatus(const QVariantMap& record) const;
    std::optional<QVariantMap> RUMlogStatus(const QVariantMap& record) const;
    std::optional<QVariantMap> AetherStatus(const QVariantMap& record) const;

    // Writes one QSO record (ADIF field names as keys) into the logging program. Answers why the QSO did
    // not get there, in words for the operator; nothing when it did, or when no logging program is chosen.
    virtual std::optional<QString> logQSO(const QVariantMap& qso) const;

    // Radio control through the logging program.
    virtual QString getRxFrequency() const;
    virtual void setRxFrequency(const QString& frequency) const;
    virtual QString getTxFrequency() const;
    virtual void setTxFrequency(const QString& frequency) const;
    virtual QString getSplit() const;
    virtual void setSplit(const QString& split) const;
    virtual QString getMode() const;
    virtual void setMode(const QString& mode) const;
    // Transmitter on and off; false when the logging program's script failed (logged), true when it ran or
    // there is no logging program to run one.
    virtual bool setTX() const;
    virtual bool setRX() const;

private:
    bool switchTransmitter(bool on) const;
    std::optional<QVariantMap> reported(const StatusAnswer& answer, const char* function) const;
    // The status of 'record' by the logging program's 'Query', reported as from 'function'.
    template <typename Query>
    std::optional<QVariantMap> programStatus(const QVariantMap& record, const char* function) const;

    Platform m_platform;
    DxccTable m_dxccList;
    QString m_loggerName;
    std::optional<QString> m_dbFile;
    // What the status calls on the log share: how it last read, and private copies of it when it needs
    // them. Not fields of the program link: they change with the log, whatever thread asks.
    std::shared_ptr<LogReadReport> m_readReport;
    std::shared_ptr<LogCopies> m_logCopies;
};

} // namespace qm
