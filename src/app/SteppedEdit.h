#pragma once
// Writes of a control that the operator steps through (a spin box's arrows, a pop-up moved with the
// arrow keys or the wheel) are held back until the operator stops: Return, the focus leaving, a pause
// of a second after the last step, or the window closing. A write of such a setting may restart the
// WSJT-X interface or replace the Logger, so one decision must give one write, not one per step. A
// pop-up whose setting restarts nothing writes every step at once. The wheel moves such a control only
// while it has the keyboard focus: scrolling over the window changes nothing.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QAbstractSpinBox;
class QComboBox;
class QWidget;

namespace qm {

class SteppedEdit final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds pause { 1000 };

    // Whether a pop-up holds back the steps made with the keys and the wheel.
    enum class Steps { Held, WrittenAtOnce };

    // 'commit' writes what the control shows now; 'changeSignal' of the control reaches changed(); the
    // returned object belongs to the control. A spin box holds back every change until its edit ends or
    // the pause has passed; a pop-up holds back only what keys and the wheel change (unless 'steps' says
    // otherwise), and a choice from its list (or a change made by the program) is written at once.
    template <typename Control, typename Signal>
    static SteppedEdit* attach(
        Control* control, Signal changeSignal, std::function<void()> commit, Steps steps = Steps::Held)
    {
        SteppedEdit* edit = attach(control, std::move(commit), steps);
        connect(control, changeSignal, edit, &SteppedEdit::changed);
        return edit;
    }

    // The control's value changed: written now, or held back when it was a step.
    void changed();
    // Writes a held-back change now.
    void finish();
    // The control's window closes or the program ends: a number still being typed into a spin box is
    // taken in, and what is held back is written now.
    void finishBeforeClose();
    // Drops a held-back change: the owner of 'commit' is going away.
    void cancel();
    bool isPending() const { return m_pending; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Hold { EveryChange, Steps, Nothing };

    static SteppedEdit* attach(QAbstractSpinBox* spin, std::function<void()> commit, Steps steps);
    static SteppedEdit* attach(QComboBox* popUp, std::function<void()> commit, Steps steps);
    SteppedEdit(QWidget* control, Hold hold, std::function<void()> commit);
    bool isStep(QEvent* event) const;

    QWidget* m_control;
    Hold m_hold;
    std::function<void()> m_commit;
    QTimer m_pause;
    bool m_stepping = false;
    bool m_pending = false;
};

} // namespace qm
