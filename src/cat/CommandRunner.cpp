#include "CommandRunner.h"

#include "CommandBlock.h"
#include "FieldParser.h"
#include "base/SharedLog.h"

#include <sys/ioctl.h>

namespace qm {

namespace {

// Read input not yet carried out, per connection. WSJT-X waits for each answer and sends a few dozen bytes
// at a time; the bound only matters to a peer that floods the connection while a script hangs.
constexpr qsizetype kQueueLimit = 1024 * 1024;

} // namespace

CommandRunner::CommandRunner(
    WorkerPool& workers, CommandHandler handler, QString description, qintptr socket, Outputs outputs)
    : m_workers(workers)
    , m_handler(std::move(handler))
    , m_description(std::move(description))
    , m_socket(socket)
    , m_outputs(std::move(outputs))
{
}

bool CommandRunner::acceptsInput()
{
    std::lock_guard lock(m_mutex);
    if (m_queuedBytes < kQueueLimit)
        return true;
    m_readingPaused = true;
    return false;
}

void CommandRunner::append(QByteArray bytes)
{
    if (bytes.isEmpty())
        return;
    enqueue({ Item::Kind::Bytes, std::move(bytes), {}, {} });
}

void CommandRunner::unkey(QString reason, std::shared_ptr<void> done)
{
    enqueue({ Item::Kind::Unkey, {}, std::move(reason), std::move(done) });
}

void CommandRunner::end(QString reason)
{
    enqueue({ Item::Kind::End, {}, std::move(reason), {} });
}

void CommandRunner::enqueue(Item item)
{
    std::lock_guard lock(m_mutex);
    // After the end only a request to switch off may come; the end has done that already, and the
    // request waits for it.
    if (m_ended && item.kind != Item::Kind::Unkey)
        return;
    if (item.kind == Item::Kind::End)
        m_ended = true;
    m_queuedBytes += item.bytes.size();
    // Everything read since the worker last took input is one block.
    if (item.kind == Item::Kind::Bytes && !m_queue.empty() && m_queue.back().kind == Item::Kind::Bytes)
        m_queue.back().bytes += item.bytes;
    else
        m_queue.push_back(std::move(item));
    if (m_running)
        return;
    m_running = true;
    m_workers.start([self = shared_from_this()] { self->run(); });
}

void CommandRunner::run()
{
    for (;;) {
        Item item;
        bool resume = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty()) {
                m_running = false;
                return;
            }
            item = std::move(m_queue.front());
            m_queue.pop_front();
            m_queuedBytes -= item.bytes.size();
            resume = m_readingPaused && m_queuedBytes < kQueueLimit;
            if (resume)
                m_readingPaused = false;
        }
        if (resume && !m_finished)
            m_outputs.resumeReading();
        switch (item.kind) {
        case Item::Kind::Bytes:
            handleIncomingData(item.bytes);
            break;
        case Item::Kind::Unkey:
            unkeyIfKeyed(item.reason);
            break;
        case Item::Kind::End:
            // What was kept for a rest that never came is taken as it came.
            if (!m_carried.isEmpty())
                handlePiece(std::exchange(m_carried, QString()));
            unkeyIfKeyed(item.reason);
            m_finished = true;
            m_outputs.finished();
            break;
        }
    }
}

void CommandRunner::handleIncomingData(const QByteArray& bytes)
{
    const std::optional<QString> text = blockText(bytes);
    if (!text) {
        QM_VERBOSE(QStringLiteral("read string: Could not process block ")
            + QString::asprintf("%p", static_cast<const void*>(bytes.constData())));
        m_carried.clear();
        return;
    }
    const QString whole = std::exchange(m_carried, QString()) + *text;
    m_replyHandedOn = false;
    const QList<QStringView> pieces = commandPieces(whole);
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        handlePiece(pieces[i].toString());

    const QString last = pieces.constLast().toString();
    const QList<CommanderFieldSpan> spans = parseFieldSpans(last);
    const std::optional<qsizetype> incomplete = incompleteCommandStart(last, spans);
    if (!incomplete) {
        handleFields(last, fieldsWithin(last, spans, 0, last.size()));
        return;
    }
    if (*incomplete > 0)
        handleFields(last.left(*incomplete), fieldsWithin(last, spans, 0, *incomplete));
    // Input that was waiting before the last reply went out was sent before the peer could have seen that
    // reply: it continues this block.
    const bool continued = m_replyHandedOn ? m_inputWaitingAtReply : inputWaiting();
    if (continued)
        m_carried = last.mid(*incomplete);
    else
        handleFields(last.mid(*incomplete), fieldsWithin(last, spans, *incomplete, last.size()));
}

void CommandRunner::handlePiece(const QString& text)
{
    handleFields(text, parseParameters(text));
}

void CommandRunner::handleFields(const QString& text, const QList<CommanderField>& fields)
{
    QM_VERBOSE(QStringLiteral("read string: ") + text);
    for (const CatCommand& command : collectCommands(fields))
        carryOut(command);
}

void CommandRunner::carryOut(const CatCommand& command)
{
    const CommandResult result = m_handler ? m_handler(command) : CommandResult {};
    QM_VERBOSE(QStringLiteral("Response: ") + result.reply);
    const TransmitSwitch to = transmitSwitch(command.name);
    if (to != TransmitSwitch::None)
        m_keyed = to == TransmitSwitch::On;
    // A switch may clear a warning that another connection's switch raised, so it is always passed on.
    if (to != TransmitSwitch::None || result.transmitFault != m_faultShown) {
        m_faultShown = result.transmitFault;
        m_outputs.transmitFault(result.transmitFault);
    }
    if (result.reply.isEmpty())
        return;
    m_inputWaitingAtReply = inputWaiting();
    m_replyHandedOn = true;
    m_outputs.reply(result.reply);
}

bool CommandRunner::inputWaiting()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_readingPaused)
            return true;
        for (const Item& item : m_queue) {
            if (item.kind == Item::Kind::Bytes)
                return true;
        }
    }
    // Arrived, but not yet read by the connection's thread, which may be busy writing replies. Once the
    // connection has closed this may ask another socket; a rest kept for nothing is taken at the end.
    int arrived = 0;
    return m_socket >= 0 && ioctl(int(m_socket), FIONREAD, &arrived) == 0 && arrived > 0;
}

void CommandRunner::unkeyIfKeyed(const QString& reason)
{
    if (!m_keyed)
        return;
    QM_ERROR(QStringLiteral("Switching the transmitter off for ") + m_description + QStringLiteral(": ") + reason);
    carryOut({ QStringLiteral("CmdRX"), QString() });
}

} // namespace qm
