#include "SharedLog.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

namespace qm {

namespace {

spdlog::level::level_enum toSpd(LogLevel level)
{
    switch (level) {
    case LogLevel::Verbose:
        return spdlog::level::trace;
    case LogLevel::Debug:
        return spdlog::level::debug;
    case LogLevel::Info:
        return spdlog::level::info;
    case LogLevel::Error:
        return spdlog::level::err;
    }
    return spdlog::level::info;
}

// spdlog's own names would say "trace" and "info"; the program's three message levels are these.
class LevelNameFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override
    {
        std::string_view name;
        switch (msg.level) {
        case spdlog::level::trace:
            name = "VERBOSE";
            break;
        case spdlog::level::debug:
            name = "DEBUG";
            break;
        case spdlog::level::info:
            name = "INFO";
            break;
        default:
            name = "ERROR";
            break;
        }
        dest.append(name.data(), name.data() + name.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelNameFlag>(); }
};

std::string patternFor(const SharedLog::Switches& s)
{
    std::string p = "%Y-%m-%d %H:%M:%S.%e %L";
    if (s.showThread)
        p += " [%t]";
    if (s.showSource)
        p += " %s:%#";
    if (s.showFunction)
        p += " %!";
    p += " %v";
    return p;
}

void applyPattern(spdlog::logger& logger, const SharedLog::Switches& switches)
{
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    formatter->add_flag<LevelNameFlag>('L').set_pattern(patternFor(switches));
    logger.set_formatter(std::move(formatter));
}

// The logger's one sink, which hands each line to the sinks of the moment.
std::shared_ptr<spdlog::sinks::dist_sink_mt> sinksOf(const spdlog::logger& logger)
{
    return std::static_pointer_cast<spdlog::sinks::dist_sink_mt>(logger.sinks().front());
}

} // namespace

LogLevel logLevelFromSetting(const QString& text)
{
    if (text == QLatin1String("Debug"))
        return LogLevel::Debug;
    if (text == QLatin1String("Verbose"))
        return LogLevel::Verbose;
    return LogLevel::Info;
}

SharedLog::SharedLog()
{
    auto dist = std::make_shared<spdlog::sinks::dist_sink_mt>();
    m_logger = std::make_shared<spdlog::logger>("quellmark", dist);
    reset();
    holdLinesForSetUp();
}

void SharedLog::reset()
{
    const auto dist = sinksOf(*m_logger);
    dist->set_sinks({ std::make_shared<spdlog::sinks::stderr_sink_mt>() });
    m_held.reset();
    applyPattern(*m_logger, Switches {});
    m_logger->set_level(spdlog::level::info);
    m_logger->flush_on(spdlog::level::trace);
}

void SharedLog::holdLinesForSetUp()
{
    const auto dist = sinksOf(*m_logger);
    if (m_held)
        dist->remove_sink(m_held);
    m_held = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(kHeldLines);
    dist->add_sink(m_held);
}

void SharedLog::setUp(LogLevel threshold, Switches switches, const QString& path, LogRotation rotation)
{
    const auto dist = sinksOf(*m_logger);
    // Shown on standard error already; they go into the file as well, with the time they were written.
    // Read once the file has taken their place among the sinks, so that no line falls between the two.
    const std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> held = std::exchange(m_held, nullptr);
    bool inFile = false;
    if (path.isEmpty()) {
        dist->set_sinks({ std::make_shared<spdlog::sinks::null_sink_mt>() });
    } else {
        QDir().mkpath(QFileInfo(path).absolutePath());
        try {
            // A busy program at the verbose level writes megabytes a minute; the files it keeps stay bounded.
            auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path.toStdString(),
                std::max<std::size_t>(rotation.maxFileSize, 1), std::max<std::size_t>(rotation.files, 1) - 1);
            dist->set_sinks({ file });
            inFile = true;
        } catch (const spdlog::spdlog_ex& e) {
            // Keep writing to standard error rather than losing every later line.
            if (held)
                dist->remove_sink(held);
            m_logger->error("Can't open log file {}: {}", path.toStdString(), e.what());
        }
    }
    applyPattern(*m_logger, switches);
    m_logger->set_level(toSpd(threshold));
    // Every line is flushed: the log is what an operator sends when something went wrong.
    m_logger->flush_on(spdlog::level::trace);
    if (!held || !inFile)
        return;
    for (const spdlog::details::log_msg_buffer& line : held->last_raw())
        if (m_logger->should_log(line.level))
            dist->log(line);
    dist->flush();
}

bool SharedLog::shouldLog(LogLevel level) const
{
    return m_logger->should_log(toSpd(level));
}

void SharedLog::write(LogLevel level, std::string_view message, const char* function, const char* file, int line)
{
    m_logger->log(spdlog::source_loc { file, line, function }, toSpd(level), "{}", message);
}

void SharedLog::write(LogLevel level, const QString& message, const char* function, const char* file, int line)
{
    const QByteArray utf8 = message.toUtf8();
    write(level, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), function, file, line);
}

void SharedLog::write(LogLevel level, const char* message, const char* function, const char* file, int line)
{
    write(level, std::string_view(message), function, file, line);
}

void SharedLog::flush()
{
    m_logger->flush();
}

SharedLog& sharedLog()
{
    static SharedLog instance; // C++ guarantees one thread-safe initialisation
    return instance;
}

const int* settingsObserverContext()
{
    static const int marker = 0;
    return &marker;
}

} // namespace qm
