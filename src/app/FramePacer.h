#pragma once
// Paces the repaints of one window: at most one a frame (about 16 ms), however often its widgets ask for
// one. What changes between two frames is painted together at the next; a busy stream of decodes then
// costs a repaint a frame instead of one per event-loop pass.
//
// Qt paints a window when the update request it posts to itself arrives; further requests for paint wait
// for that one. The pacer holds a request that comes within a frame of the end of the last repaint and
// lets the window paint when the frame is over. Just before each repaint it emits aboutToPaint(), for work
// that is due once a repaint (the table's scroll to its newest row).

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

class QWidget;

namespace qm {

class FramePacer final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kFrame { 16 };

    // Paces 'window' (a top-level widget) for as long as both live.
    explicit FramePacer(QWidget& window, std::chrono::milliseconds frame = kFrame);

    // A repaint is to come at the latest at the next frame's start, even when no widget asked for one.
    void requestFrame();
    // Repaints let through so far.
    int frames() const { return m_frames; }
    // Whether a repaint waits for its frame.
    bool framePending() const { return m_next.isActive(); }

Q_SIGNALS:
    void aboutToPaint();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::chrono::milliseconds untilNextFrame() const;
    // Lets the window paint what waits, now.
    void paint();

    QWidget& m_window;
    const std::chrono::milliseconds m_frame;
    QElapsedTimer m_lastFrame;
    QTimer m_next;
    bool m_painting = false;
    int m_frames = 0;
};

} // namespace qm
