/*
 * Checks the two-way link between stored settings and Qt controls. Binding shows the stored or
 * default value in a control; a user's edit goes back to its key, and a change made to the
 * settings elsewhere goes to the control without being written again. Writes happen at different
 * moments: check boxes and combo boxes write at once, line edits when editing ends, and spin boxes
 * after a delay or when editing ends. Changes from another thread arrive only when the GUI thread
 * runs its event loop, so those tests pump events to see them.
 */
#include "app/SettingsBinding.h"
#include "TestSupport.h"
#include "app/SteppedEdit.h"
#include "platform/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace qm::test {
namespace {

// Gives each test its own settings and a parent window. Controls made with the window as parent
// are deleted with it, and a binding local to a test goes before both, so such controls outlive
// their binding unless the test deletes them.
class SettingsBindingTest : public ::testing::Test {
protected:
    Settings& settings() { return *tp.settings; }
    TestPlatform tp;
    QWidget window;
};

TEST_F(SettingsBindingTest, ControlsShowTheStoredValueOrTheDefault)
{
    settings().registerDefaults({ { QStringLiteral("Check Paper"), true } });
    settings().set(QStringLiteral("Call"), QStringLiteral("K1ABC"));
    settings().set(QStringLiteral("WSJTX port"), qlonglong(2237));
    settings().set(QStringLiteral("Call Book"), qlonglong(2));
    settings().set(QStringLiteral("Log level"), QStringLiteral("Debug"));
    auto* paper = new QCheckBox(&window);
    auto* call = new QLineEdit(&window);
    auto* port = new QSpinBox(&window);
    port->setRange(0, 65535);
    auto* book = new QComboBox(&window);
    for (qlonglong i = 0; i < 3; ++i)
        book->addItem(QString::number(i), QVariant(i));
    auto* level = new QComboBox(&window);
    level->addItems({ QStringLiteral("Info"), QStringLiteral("Verbose"), QStringLiteral("Debug") });

    SettingsBinding binding(settings());
    binding.bind(paper, QStringLiteral("Check Paper"));
    binding.bind(call, QStringLiteral("Call"));
    binding.bind(port, QStringLiteral("WSJTX port"));
    binding.bindItemData(book, QStringLiteral("Call Book"));
    binding.bindItemText(level, QStringLiteral("Log level"));
    EXPECT_TRUE(paper->isChecked());
    EXPECT_EQ(call->text(), QStringLiteral("K1ABC"));
    EXPECT_EQ(port->value(), 2237);
    // bindItemData picks the item whose data is 2, bindItemText the one whose text is "Debug";
    // both happen to sit at index 2.
    EXPECT_EQ(book->currentIndex(), 2);
    EXPECT_EQ(level->currentIndex(), 2);
    EXPECT_TRUE(settings().isStored(QStringLiteral("Call")));
    EXPECT_FALSE(settings().isStored(QStringLiteral("Check Paper"))) << "showing a value writes nothing";
}

TEST_F(SettingsBindingTest, MadeControlsAreNamedAfterTheirKeyAndBoundToIt)
{
    settings().set(QStringLiteral("Check LoTW"), true);
    settings().set(QStringLiteral("Grid"), QStringLiteral("FN31"));
    settings().set(QStringLiteral("Call Book"), qlonglong(1));
    SettingsBinding binding(settings());
    // The test owns these controls through unique_ptr. Declared after the binding, they are
    // destroyed before it.
    std::unique_ptr<QCheckBox> box(binding.boundCheckBox(QStringLiteral("Check LoTW"), QStringLiteral("LoTW")));
    std::unique_ptr<QLineEdit> edit(binding.boundLineEdit(QStringLiteral("Grid")));
    // The pop-up stores the item's index as a qlonglong: 1 shows QRZ, and picking index 2 below
    // stores 2.
    std::unique_ptr<QComboBox> popUp(binding.boundPopUp(
        QStringLiteral("Call Book"), { QStringLiteral("None"), QStringLiteral("QRZ"), QStringLiteral("HamQTH") }));
    EXPECT_EQ(box->objectName(), QStringLiteral("Check LoTW"));
    EXPECT_EQ(box->text(), QStringLiteral("LoTW"));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(edit->objectName(), QStringLiteral("Grid"));
    EXPECT_EQ(edit->text(), QStringLiteral("FN31"));
    EXPECT_EQ(popUp->objectName(), QStringLiteral("Call Book"));
    EXPECT_EQ(popUp->currentText(), QStringLiteral("QRZ"));

    box->setChecked(false);
    EXPECT_EQ(settings().storedObject(QStringLiteral("Check LoTW")), QVariant(false));
    popUp->setCurrentIndex(2);
    EXPECT_EQ(settings().storedObject(QStringLiteral("Call Book")), QVariant(qlonglong(2)));
    edit->setText(QStringLiteral("JO62"));
    // setText doesn't emit editingFinished, so the test emits it to stand for the user leaving the
    // field.
    Q_EMIT edit->editingFinished();
    EXPECT_EQ(settings().storedObject(QStringLiteral("Grid")), QVariant(QStringLiteral("JO62")));
}

TEST_F(SettingsBindingTest, EditsWriteTheirKeyAndOnlyTheirKey)
{
    auto* box = new QCheckBox(&window);
    auto* edit = new QLineEdit(&window);
    auto* combo = new QComboBox(&window);
    combo->addItem(QStringLiteral("files"), QVariant(qlonglong(0)));
    combo->addItem(QStringLiteral("UDP"), QVariant(qlonglong(1)));
    SettingsBinding binding(settings());
    binding.bind(box, QStringLiteral("Log QSOs"));
    binding.bind(edit, QStringLiteral("Listen Port"));
    binding.bindItemData(combo, QStringLiteral("WSJTX interface"));
    QSignalSpy wrote(&binding, &SettingsBinding::controlWrote);

    box->setChecked(true);
    EXPECT_TRUE(settings().storedObject(QStringLiteral("Log QSOs")).toBool());
    combo->setCurrentIndex(1);
    EXPECT_EQ(settings().storedObject(QStringLiteral("WSJTX interface")), QVariant(qlonglong(1)));

    // Text is written when editing ends, not at each key.
    edit->setText(QStringLiteral("4532"));
    EXPECT_FALSE(settings().isStored(QStringLiteral("Listen Port")));
    Q_EMIT edit->editingFinished();
    EXPECT_EQ(settings().storedObject(QStringLiteral("Listen Port")), QVariant(QStringLiteral("4532")));
    // Ending an edit that changed nothing writes nothing (an observer would restart the server).
    Q_EMIT edit->editingFinished();
    // The three are the check box, the combo box and the first editingFinished.
    EXPECT_EQ(wrote.count(), 3);
}

TEST_F(SettingsBindingTest, ControlsFollowChangesMadeElsewhereWithoutWritingBack)
{
    auto* box = new QCheckBox(&window);
    auto* edit = new QLineEdit(&window);
    auto* combo = new QComboBox(&window);
    combo->addItem(QStringLiteral("files"), QVariant(qlonglong(0)));
    combo->addItem(QStringLiteral("UDP"), QVariant(qlonglong(1)));
    SettingsBinding binding(settings());
    binding.bind(box, QStringLiteral("Bold"));
    binding.bind(edit, QStringLiteral("Grid"));
    binding.bindItemData(combo, QStringLiteral("WSJTX interface"));
    QSignalSpy wrote(&binding, &SettingsBinding::controlWrote);

    settings().set(QStringLiteral("Bold"), true);
    settings().set(QStringLiteral("Grid"), QStringLiteral("JO65"));
    settings().set(QStringLiteral("WSJTX interface"), qlonglong(1));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(edit->text(), QStringLiteral("JO65"));
    EXPECT_EQ(combo->currentIndex(), 1);

    // A value no item holds selects nothing; removing a key shows what it reads as then.
    settings().set(QStringLiteral("WSJTX interface"), qlonglong(5));
    EXPECT_EQ(combo->currentIndex(), -1);
    settings().remove(QStringLiteral("Bold"));
    // No default is registered for this key, so it reads as false once removed.
    EXPECT_FALSE(box->isChecked());
    // Updating a control from the settings makes Qt emit the control's own change signals; the
    // binding must not take them for edits, or it would write back what it just read.
    EXPECT_EQ(wrote.count(), 0);
}

TEST_F(SettingsBindingTest, AWriterOnAnotherThreadIsFollowedOnTheGuiThread)
{
    auto* edit = new QLineEdit(&window);
    SettingsBinding binding(settings());
    binding.bind(edit, QStringLiteral("Call"));

    // join() ensures the value is stored before the check, while the GUI thread hasn't run its
    // event loop yet; the field is therefore still empty, and fills once qWaitFor processes
    // events.
    std::thread writer([this] { settings().set(QStringLiteral("Call"), QStringLiteral("W1AW")); });
    writer.join();
    EXPECT_EQ(edit->text(), QString()) << "a worker never touches the control";
    EXPECT_TRUE(QTest::qWaitFor([edit] { return edit->text() == QStringLiteral("W1AW"); }, 20000));
}

TEST_F(SettingsBindingTest, WritesAfterTheBindingWentAwayReachNothing)
{
    auto* edit = new QLineEdit(&window);
    {
        SettingsBinding binding(settings());
        binding.bind(edit, QStringLiteral("Call"));
        std::thread writer([this] { settings().set(QStringLiteral("Call"), QStringLiteral("W1AW")); });
        writer.join();
    } // the follow-up queued by the worker is dropped with the binding
    // Would deliver the queued follow-up if it had outlived the binding. The writes after it cover
    // both routes, from a worker thread and from this one.
    QCoreApplication::processEvents();
    std::thread writer([this] { settings().set(QStringLiteral("Call"), QStringLiteral("K1ABC")); });
    writer.join();
    settings().set(QStringLiteral("Call"), QStringLiteral("N0CALL"));
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->text(), QString());
}

TEST_F(SettingsBindingTest, SpinBoxStepsAreWrittenOnceAndNotAfterTheBindingWentAway)
{
    auto* port = new QSpinBox(&window);
    port->setRange(0, 65535);
    int writes = 0;
    // Counts writes at the settings rather than through controlWrote, because this observer
    // outlives the binding and can notice a late write. It captures a local by reference, so it is
    // removed before the test ends.
    const auto id
        = settings().observe(QStringLiteral("WSJTX port"), [&](const QVariant&, const QVariant&) { ++writes; });
    {
        SettingsBinding binding(settings());
        binding.bind(port, QStringLiteral("WSJTX port"));
        // Two quick steps take the value from 0 to 2. Nothing is written at first, then a single
        // write stores the final 2, so the observer doesn't see the 1 in between.
        port->stepBy(1);
        port->stepBy(1);
        EXPECT_EQ(writes, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return writes == 1; }, 20000));
        EXPECT_EQ(settings().integer(QStringLiteral("WSJTX port")), 2);

        // A program's change is held back like a step; the binding goes before it is written.
        port->setValue(7);
    }
    // Gives a write still waiting time to arrive; the count staying at 1 shows the 7 was dropped
    // with the binding.
    QTest::qWait(1500);
    EXPECT_EQ(writes, 1);
    settings().unobserve(id);
}

// A stored value the spin box can't take is shown as it stands, not as the end of the range the program
// doesn't use either, and stays stored until the operator picks a value in the range.
TEST_F(SettingsBindingTest, ASpinBoxShowsAStoredValueOutsideItsRangeAsItStands)
{
    const QString key = QStringLiteral("WSJTX port");
    const struct {
        QVariant stored;
        QString shown;
    } cases[] = {
        { qlonglong(70000), QStringLiteral("70000") }, // above the range
        { qlonglong(-1), QStringLiteral("-1") }, // below it
        { qlonglong(1) << 40, QStringLiteral("1099511627776") }, // beyond what the spin box's int holds
        { QStringLiteral("65536"), QStringLiteral("65536") }, // read as the number it begins with
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        settings().set(key, c.stored);
        auto* port = new QSpinBox(&window);
        port->setRange(0, 65535);
        QList<std::optional<qint64>> heard;
        SettingsBinding binding(settings());
        // The callback gets the stored number while it lies outside the range, and nullopt once
        // the value is usable. Binding calls it once right away, so heard holds one entry, such as
        // 70000.
        binding.bind(port, key, [&heard](std::optional<qint64> stored) { heard.append(stored); });
        QSignalSpy wrote(&binding, &SettingsBinding::controlWrote);
        EXPECT_EQ(port->text(), c.shown);
        EXPECT_EQ(heard, (QList<std::optional<qint64>> { settings().integer(key) }));

        // The edit ends, or the window closes, without a change: nothing is written.
        Q_EMIT port->editingFinished();
        for (SteppedEdit* edit : port->findChildren<SteppedEdit*>())
            edit->finishBeforeClose();
        EXPECT_EQ(wrote.count(), 0);
        // The stored value is left as it was, not clamped to 0 or 65535.
        EXPECT_EQ(settings().storedObject(key), c.stored);

        // A port picked in the range is written, and shown as usable.
        port->setValue(2240);
        // setValue alone would be held back; ending the edit writes 2240 at once.
        Q_EMIT port->editingFinished();
        EXPECT_EQ(wrote.count(), 1);
        EXPECT_EQ(settings().storedObject(key), QVariant(qlonglong(2240)));
        EXPECT_EQ(heard.constLast(), std::nullopt);
        // The range is the spin box's own again: no step reaches the stored value's place below it.
        port->setValue(0);
        port->stepBy(-1);
        EXPECT_EQ(port->value(), 0);
        EXPECT_EQ(port->text(), QStringLiteral("0"));
        // Deleted while the binding still exists, since that goes only at the end of the pass, so
        // the binding must cope with losing its control first.
        delete port;
    }
}

} // namespace
} // namespace qm::test
