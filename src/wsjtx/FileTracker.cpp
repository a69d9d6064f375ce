/*
 * Measures a file against the mark of the last finished event; end() then takes the new event's
 * mark as the next base. The mutex guards only the list of disappearances, so begin() and end()
 * must not run at the same time.
 */
#include "FileTracker.h"

#include "platform/Utf8Text.h"

#include <algorithm>

namespace qm {

FileTracker::FileTracker(QString path, std::optional<FileMark> start)
    : m_path(std::move(path))
    , m_mark(std::move(start))
{
}

FileTracker::Event FileTracker::begin(QFile& file) const
{
    Event event;
    // Taken before the file is opened: a disappearance seen while this event reads the old file counts for
    // the next one.
    {
        std::lock_guard lock(m_goneMutex);
        event.gone = m_gone.size();
        if (!m_gone.isEmpty())
            event.goneAt = m_gone.constFirst();
    }
    event.wasGone = event.gone > 0;
    if (!file.open(QIODevice::ReadOnly)) {
        event.error = Utf8Text::openErrorText(m_path);
        return event;
    }
    const std::optional<FileMark> mark = FileMark::of(file);
    if (!mark) {
        event.error = Utf8Text::readErrorText(m_path);
        return event;
    }
    event.mark = *mark;
    // 'mark' holds a value here, so with no earlier mark this is false and the event becomes
    // Other.
    if (m_mark == mark)
        event.kind = Event::Kind::Unchanged;
    else if (m_mark && m_mark->grewInto(file, *mark))
        event.kind = Event::Kind::Appended;
    else
        event.kind = Event::Kind::Other;
    return event;
}

void FileTracker::end(const Event& event)
{
    m_mark = event.mark;
    std::lock_guard lock(m_goneMutex);
    // Disappearances reported since begin() stand behind the counted ones and stay for the next
    // event.
    m_gone.remove(0, std::min(event.gone, m_gone.size()));
}

void FileTracker::fileGone(const QDateTime& at)
{
    std::lock_guard lock(m_goneMutex);
    m_gone.append(at);
}

} // namespace qm
