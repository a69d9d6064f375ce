#include "SteppedEdit.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>

namespace qm {

SteppedEdit* SteppedEdit::attach(QAbstractSpinBox* spin, std::function<void()> commit, Steps)
{
    auto* edit = new SteppedEdit(spin, Hold::EveryChange, std::move(commit));
    // Return and the focus leaving end the edit; a typed number arrives just before (keyboard tracking off).
    spin->setKeyboardTracking(false);
    connect(spin, &QAbstractSpinBox::editingFinished, edit, &SteppedEdit::finish);
    return edit;
}

SteppedEdit* SteppedEdit::attach(QComboBox* popUp, std::function<void()> commit, Steps steps)
{
    return new SteppedEdit(popUp, steps == Steps::Held ? Hold::Steps : Hold::Nothing, std::move(commit));
}

SteppedEdit::SteppedEdit(QWidget* control, Hold hold, std::function<void()> commit)
    : QObject(control)
    , m_control(control)
    , m_hold(hold)
    , m_commit(std::move(commit))
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(pause);
    connect(&m_pause, &QTimer::timeout, this, &SteppedEdit::finish);
    // Without wheel focus a turn of the wheel over the control neither focuses nor moves it.
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(this);
}

void SteppedEdit::changed()
{
    if (m_hold == Hold::EveryChange || m_stepping) {
        m_pending = true;
        m_pause.start();
        return;
    }
    m_pending = false;
    m_pause.stop();
    m_commit();
}

void SteppedEdit::finish()
{
    if (!m_pending)
        return;
    m_pending = false;
    m_pause.stop();
    m_commit();
}

void SteppedEdit::finishBeforeClose()
{
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(m_control))
        spin->interpretText();
    finish();
}

void SteppedEdit::cancel()
{
    m_pending = false;
    m_pause.stop();
}

bool SteppedEdit::isStep(QEvent* event) const
{
    if (event->type() == QEvent::Wheel)
        return true;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return !(key->modifiers() & Qt::AltModifier); // Alt+arrow opens a pop-up's list
    default:
        // A pop-up selects the item whose text begins with what is typed.
        return !key->text().isEmpty() && key->text().at(0).isPrint() && key->text() != QStringLiteral(" ");
    }
}

bool SteppedEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_control)
        return false;
    switch (event->type()) {
    case QEvent::Wheel:
        if (!m_control->hasFocus()) {
            event->ignore();
            return true;
        }
        break;
    case QEvent::KeyPress:
        break;
    case QEvent::FocusOut:
        // A spin box ends its edit itself (editingFinished), after taking in a typed number.
        if (m_hold != Hold::EveryChange)
            finish();
        return false;
    default:
        return false;
    }
    if (m_hold != Hold::Steps)
        return false;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            finish();
    }
    if (!isStep(event))
        return false;
    // The control takes the step here, so that the change it signals is known to be one.
    m_stepping = true;
    static_cast<QObject*>(m_control)->event(event);
    m_stepping = false;
    return true;
}

} // namespace qm
