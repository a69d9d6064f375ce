#include "FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace qm {

FramePacer::FramePacer(QWidget& window, std::chrono::milliseconds frame)
    : QObject(&window)
    , m_window(window)
    , m_frame(frame)
{
    m_next.setSingleShot(true);
    m_next.setTimerType(Qt::PreciseTimer);
    connect(&m_next, &QTimer::timeout, this, &FramePacer::paint);
    m_window.installEventFilter(this);
}

std::chrono::milliseconds FramePacer::untilNextFrame() const
{
    if (!m_lastFrame.isValid())
        return std::chrono::milliseconds(0);
    return std::max(std::chrono::milliseconds(0), m_frame - std::chrono::milliseconds(m_lastFrame.elapsed()));
}

void FramePacer::requestFrame()
{
    // Asked while painting, the next frame counts from this repaint's end.
    if (!m_next.isActive())
        m_next.start(m_painting ? m_frame : untilNextFrame());
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_window || event->type() != QEvent::UpdateRequest || m_painting)
        return QObject::eventFilter(watched, event);
    // Qt sends no further request while this one is unanswered: what asks for paint meanwhile waits for the
    // one sent at the frame's end.
    if (untilNextFrame().count() > 0)
        requestFrame();
    else
        paint();
    return true;
}

void FramePacer::paint()
{
    m_next.stop();
    ++m_frames;
    Q_EMIT aboutToPaint();
    m_painting = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&m_window, &request);
    m_painting = false;
    // The frame counts from the end of the repaint: however long painting takes, the thread has a frame's
    // time for its other work before it paints again.
    m_lastFrame.start();
}

} // namespace qm
