#pragma once
// The one process-wide logging instance. Every subsystem writes through the QM_VERBOSE, QM_DEBUG, QM_INFO and
// QM_ERROR macros, which hand over the calling function, source file and line. Info lines are the few an
// operator needs at the default threshold without an error behind them (where the program listens for WSJT-X,
// a QSO it did not write twice). Lines written before setUp() go to standard error at the info threshold,
// and the last of them are kept until setUp() writes them into the log file: the settings, which say where
// and at which threshold to log, are read (and the files of cut-short writes cleaned up) before it is open.

#include <QString>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace spdlog {
class logger;
namespace sinks {
template<typename Mutex>
class ringbuffer_sink;
using ringbuffer_sink_mt = ringbuffer_sink<std::mutex>;
}
}

namespace qm {

enum class LogLevel { Verbose, Debug, Info, Error };

// Threshold chosen from the "Log level" setting: exactly "Debug" or "Verbose", anything else Info.
LogLevel logLevelFromSetting(const QString& text);

// The log file is bounded: when a line would take it past 'maxFileSize' it becomes "<name>.1.log", an
// older one "<name>.2.log" and so on, and the oldest of 'files' is removed.
struct LogRotation {
    std::size_t maxFileSize = 10 * 1024 * 1024;
    std::size_t files = 3;
};

class SharedLog {
public:
    struct Switches {
        bool showFunction = true;
        bool showSource = true; // file name and line
        bool showThread = true;
    };

    // Sends every later line to the file at 'path' (its folder is created); keeps standard error when
    // the file can't be opened, and says so there. An empty 'path' keeps no line: each is still made at
    // its threshold, then dropped (the fuzz targets, which make millions).
    void setUp(LogLevel threshold, Switches switches, const QString& path, LogRotation rotation = {});
    // Back to standard error at the info threshold; tests use it to undo setUp. Lines written after it are
    // not kept for the next setUp.
    void reset();
    // From now until the next setUp(), the last 'kHeldLines' lines are kept for it too. A new instance does
    // this from the start.
    void holdLinesForSetUp();
    static constexpr std::size_t kHeldLines = 1000;

    bool shouldLog(LogLevel level) const;
    // The message is copied; 'function' and 'file' are not. A line held for setUp() keeps them as pointers
    // and is written from them later, so they must last as long as the process: a string literal, __func__,
    // __FILE__ or std::source_location's names, as the macros and every other caller pass.
    void write(LogLevel level, std::string_view message, const char* function, const char* file, int line);
    void write(LogLevel level, const char* message, const char* function, const char* file, int line);
    void write(LogLevel level, const QString& message, const char* function, const char* file, int line);
    void flush();

    SharedLog(const SharedLog&) = delete;
    SharedLog& operator=(const SharedLog&) = delete;

private:
    friend SharedLog& sharedLog();
    SharedLog();
    std::shared_ptr<spdlog::logger> m_logger;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_held;
};

// Created on first use from any thread; the same instance for the life of the process.
SharedLog& sharedLog();

// Its address tags the application shell's own settings observations.
const int* settingsObserverContext();

} // namespace qm

#define QM_LOG_AT(level, message)                                                                                      \
    do {                                                                                                               \
        if (::qm::sharedLog().shouldLog(level))                                                                        \
            ::qm::sharedLog().write(level, (message), static_cast<const char*>(__func__), __FILE__, __LINE__);         \
    } while (0)

#define QM_VERBOSE(message) QM_LOG_AT(::qm::LogLevel::Verbose, message)
#define QM_DEBUG(message) QM_LOG_AT(::qm::LogLevel::Debug, message)
#define QM_INFO(message) QM_LOG_AT(::qm::LogLevel::Info, message)
#define QM_ERROR(message) QM_LOG_AT(::qm::LogLevel::Error, message)
