#include "SettingsBinding.h"

#include "SteppedEdit.h"
#include "platform/Dispatch.h"
#include "platform/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>

#include <limits>
#include <mutex>

namespace qm {

struct SettingsBinding::Binding {
    QPointer<QWidget> control;
    QString key;
    std::function<void()> show;
    Settings::ObserverId observer = 0;
    QPointer<SteppedEdit> edit; // for controls that are stepped
};

// What an observer on any thread reaches: the binding while it lives. Only the GUI thread destroys the
// binding, and it clears 'owner' under the lock first, so a writer on a worker never posts to a
// destroyed object.
struct SettingsBinding::Receiver {
    std::mutex mutex;
    SettingsBinding* owner = nullptr;
};

SettingsBinding::SettingsBinding(Settings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_receiver(std::make_shared<Receiver>())
{
    m_receiver->owner = this;
}

SettingsBinding::~SettingsBinding()
{
    {
        std::lock_guard lock(m_receiver->mutex);
        m_receiver->owner = nullptr;
    }
    for (const auto& binding : m_bindings) {
        m_settings.unobserve(binding->observer);
        // A step still held back would be written through this object once it is gone.
        if (binding->edit)
            binding->edit->cancel();
    }
}

void SettingsBinding::add(QWidget* control, const QString& key, std::function<void()> show)
{
    auto binding = std::make_unique<Binding>();
    binding->control = control;
    binding->key = key;
    binding->show = std::move(show);
    {
        const QSignalBlocker blocker(control);
        binding->show();
    }
    binding->observer = m_settings.observe(key, [receiver = m_receiver, key](const QVariant&, const QVariant&) {
        std::unique_lock lock(receiver->mutex);
        SettingsBinding* owner = receiver->owner;
        if (!owner)
            return;
        if (!Dispatch::onMainThread()) {
            QMetaObject::invokeMethod(
                owner, [owner, key] { owner->follow(key); }, Qt::QueuedConnection);
            return;
        }
        // The GUI thread is the only one that destroys the binding, so it may follow without the lock.
        lock.unlock();
        owner->follow(key);
    });
    m_bindings.push_back(std::move(binding));
}

void SettingsBinding::follow(const QString& key)
{
    for (const auto& binding : m_bindings) {
        if (binding->key != key || !binding->control)
            continue;
        const QSignalBlocker blocker(binding->control.data());
        binding->show();
    }
}

void SettingsBinding::write(const QString& key, const QVariant& value)
{
    m_settings.set(key, value);
    Q_EMIT controlWrote(key);
}

void SettingsBinding::bind(QCheckBox* box, const QString& key)
{
    add(box, key, [this, box, key] { box->setChecked(m_settings.boolean(key)); });
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) { write(key, on); });
}

void SettingsBinding::bind(QLineEdit* edit, const QString& key)
{
    add(edit, key, [this, edit, key] {
        const QString text = m_settings.string(key).value_or(QString());
        if (edit->text() != text)
            edit->setText(text);
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, key] {
        // Passing through a field without changing it writes nothing: an observer may restart a server.
        if (m_settings.string(key).value_or(QString()) != edit->text())
            write(key, edit->text());
    });
}

void SettingsBinding::writeIfChanged(const QString& key, const QVariant& value)
{
    // Stepping away and back, or ending an edit that changed nothing, writes nothing.
    if (m_settings.storedObject(key) != value)
        write(key, value);
}

void SettingsBinding::bind(QSpinBox* spin, const QString& key, std::function<void(std::optional<qint64>)> unusable)
{
    // One below the range stands for a stored value outside it: the box shows that value's digits as its
    // special text, and a commit of it writes nothing.
    const int lowest = spin->minimum();
    Q_ASSERT(lowest > std::numeric_limits<int>::min());
    const int outside = lowest - 1;
    add(spin, key, [this, spin, key, lowest, outside, unusable] {
        const qlonglong stored = m_settings.integer(key);
        const bool inRange = stored >= lowest && stored <= spin->maximum();
        if (inRange) {
            spin->setMinimum(lowest);
            spin->setSpecialValueText(QString());
            spin->setValue(static_cast<int>(stored));
        } else {
            spin->setMinimum(outside);
            spin->setSpecialValueText(QString::number(stored));
            spin->setValue(outside);
        }
        spin->updateGeometry();
        if (unusable)
            unusable(inRange ? std::nullopt : std::optional<qint64>(stored));
    });
    m_bindings.back()->edit = SteppedEdit::attach(spin, &QSpinBox::valueChanged, [this, spin, key, outside] {
        if (spin->value() != outside)
            writeIfChanged(key, qlonglong(spin->value()));
    });
}

void SettingsBinding::bindItemData(QComboBox* combo, const QString& key, SteppedEdit::Steps steps)
{
    add(combo, key, [this, combo, key] { combo->setCurrentIndex(combo->findData(QVariant(m_settings.integer(key)))); });
    m_bindings.back()->edit = SteppedEdit::attach(
        combo, &QComboBox::currentIndexChanged,
        [this, combo, key] {
            if (combo->currentIndex() >= 0)
                writeIfChanged(key, qlonglong(combo->currentData().toLongLong()));
        },
        steps);
}

void SettingsBinding::bindItemText(QComboBox* combo, const QString& key, SteppedEdit::Steps steps)
{
    add(combo, key, [this, combo, key] {
        combo->setCurrentIndex(combo->findText(m_settings.string(key).value_or(QString()), Qt::MatchExactly));
    });
    m_bindings.back()->edit = SteppedEdit::attach(
        combo, &QComboBox::currentIndexChanged,
        [this, combo, key] {
            if (combo->currentIndex() >= 0)
                writeIfChanged(key, combo->currentText());
        },
        steps);
}

QCheckBox* SettingsBinding::boundCheckBox(const QString& key, const QString& title)
{
    auto* box = new QCheckBox(title);
    box->setObjectName(key);
    bind(box, key);
    return box;
}

QLineEdit* SettingsBinding::boundLineEdit(const QString& key)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(key);
    bind(edit, key);
    return edit;
}

QComboBox* SettingsBinding::boundPopUp(const QString& key, const QStringList& titles, SteppedEdit::Steps steps)
{
    auto* popUp = new QComboBox;
    popUp->setObjectName(key);
    for (int i = 0; i < titles.size(); ++i)
        popUp->addItem(titles.at(i), QVariant(qlonglong(i)));
    bindItemData(popUp, key, steps);
    return popUp;
}

} // namespace qm
