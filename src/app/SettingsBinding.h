#pragma once
// Two-way binding of controls to settings keys: a finished edit of the control writes its key, and a
// change of the key made anywhere else (another window, a worker) shows in the control. A writer on
// another thread is followed on the GUI thread, from the value stored by then.

#include "SteppedEdit.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace qm {

class Settings;

class SettingsBinding final : public QObject {
    Q_OBJECT

public:
    explicit SettingsBinding(Settings& settings, QObject* parent = nullptr);
    ~SettingsBinding() override;

    // A Boolean key.
    void bind(QCheckBox* box, const QString& key);
    // A text key, written when editing ends and only when the text differs from what is stored.
    void bind(QLineEdit* edit, const QString& key);
    // An integer key, written when the edit ends (Return, the focus leaving, a pause after the last step).
    // The spin box's range when it is bound is what may be written. A stored value outside it is shown as
    // it stands, not as the nearest end of the range (a value the program doesn't use either), and nothing
    // is written until the operator picks a value in the range. 'unusable' hears the stored value whenever
    // the box shows one outside the range, and nothing whenever it shows one inside.
    void bind(QSpinBox* spin, const QString& key, std::function<void(std::optional<qint64>)> unusable = {});
    // An integer key held in the items' data; a value that no item holds selects nothing. A choice from
    // the list is written at once, steps with the keys or the wheel once the operator stops (a key whose
    // change restarts nothing: at once, with 'steps').
    void bindItemData(QComboBox* combo, const QString& key, SteppedEdit::Steps steps = SteppedEdit::Steps::Held);
    // A text key held in the items' texts, written as bindItemData writes.
    void bindItemText(QComboBox* combo, const QString& key, SteppedEdit::Steps steps = SteppedEdit::Steps::Held);

    // New controls, each named after its key and bound to it: a check box titled 'title', a text field, and
    // a pop-up of 'titles' whose items hold the integers 0, 1, 2… in turn.
    QCheckBox* boundCheckBox(const QString& key, const QString& title);
    QLineEdit* boundLineEdit(const QString& key);
    QComboBox* boundPopUp(
        const QString& key, const QStringList& titles, SteppedEdit::Steps steps = SteppedEdit::Steps::Held);

Q_SIGNALS:
    // A bound control wrote its key (not sent when the control follows the store).
    void controlWrote(const QString& key);

private:
    struct Binding;
    struct Receiver;

    void add(QWidget* control, const QString& key, std::function<void()> show);
    void write(const QString& key, const QVariant& value);
    void writeIfChanged(const QString& key, const QVariant& value);
    void follow(const QString& key);

    Settings& m_settings;
    std::vector<std::unique_ptr<Binding>> m_bindings;
    std::shared_ptr<Receiver> m_receiver;
};

} // namespace qm
