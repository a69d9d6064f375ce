/*
 * Drives a preferences controller the way an operator would and compares the stored settings, the
 * recorded changes and the window's controls with what is expected. The fixture builds the
 * controller on first use, over a temporary home and fakes for the keychain, the choosers, the
 * desktop and the alerts, so a test prepares settings, programs and accounts first and then shows
 * the window, which does the loading. The keychain answers later through a signal, so tests that
 * depend on an account wait for it. Change recorders are mostly attached after loading, so their
 * lists hold just the writes that the tested action causes.
 */
#include "app/PrefController.h"
#include "PrefFakes.h"
#include "TestSupport.h"
#include "base/RegisteredDefaults.h"
#include "platform/Keychain.h"
#include "platform/PropertyList.h"
#include "platform/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include <QLabel>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// A recognisable path that is compared as text. No test creates a file there, so finding it again
// means the value was carried over and not looked up.
const QString sentinel = QStringLiteral("/old/log.sqlite");

class PrefControllerTest : public ::testing::Test {
protected:
    // The defaults are registered before any controller exists. A key that was never set then
    // reads as its default while isStored() stays false, a difference several tests rest on. The
    // platform gets a plain pointer to the fixture's keychain, and tests may replace it before the
    // controller is built.
    PrefControllerTest()
    {
        settings().registerDefaults(registeredDefaults());
        tp.platform.keychain = &keychain;
    }

    Settings& settings() { return *tp.settings; }

    // Builds the controller at the first call and returns the same one until dropPrefs(). What the
    // controller should meet at construction, such as another keychain pointer, has to be in place
    // before the first call.
    PrefController& prefs()
    {
        if (!m_prefs)
            m_prefs = std::make_unique<PrefController>(
                tp.platform, [this] { ++columnsShown; }, PrefController::Seams { &chooser, &desktop, &alerts });
        return *m_prefs;
    }
    // Destroys the controller at once, so references from prefs() or shown() dangle afterwards.
    // The next prefs() builds a new one.
    void dropPrefs() { m_prefs.reset(); }
    // Shows the window and waits until the keychain has answered the load of the account.
    PrefController& shownAndLoaded()
    {
        // The spy is connected before the window is shown, so the answer can't slip by unseen.
        // wait() runs the event loop, which lets the answer be delivered, and gives up after ten
        // seconds.
        QSignalSpy answered(&prefs(), &PrefController::keychainDone);
        prefs().showWindow();
        EXPECT_TRUE(answered.wait(10000));
        return prefs();
    }
    // Stores what the controller holds and returns once the keychain has answered. It takes the
    // first answer it sees for its own, so the load must be over before: call it after
    // shownAndLoaded().
    void storeAccount()
    {
        QSignalSpy answered(&prefs(), &PrefController::keychainDone);
        prefs().setCBPassword();
        EXPECT_TRUE(answered.wait(10000));
    }
    // Appends the key to 'order' at each of its changes.
    void recordOrder(QStringList& order, const QString& key)
    {
        // The lambda keeps a reference to the list, which therefore has to live until the
        // destructor removes the observer. Several keys can share one list, and that is how the
        // order of writes across keys is checked.
        m_observers.push_back(
            settings().observe(key, [&order, key](const QVariant&, const QVariant&) { order.append(key); }));
    }
    // Returns without waiting for the keychain. Use shownAndLoaded() where the user name or
    // password matters.
    PrefController& shown()
    {
        prefs().showWindow();
        return prefs();
    }

    // An empty folder named like the program, with ".app" at its end, is enough for it to count as
    // installed. A failing ASSERT leaves just this helper, not the test that called it.
    void installApp(const QString& relativeFolder, const QString& name)
    {
        ASSERT_TRUE(QDir().mkpath(home.path() + u'/' + relativeFolder + u'/' + name + QStringLiteral(".app")));
    }
    // Plays the preferences file of another program, placed in the temporary home under the
    // program's domain.
    void writePreferences(const QString& domain, const QVariantMap& values)
    {
        home.write(
            QStringLiteral("Library/Preferences/") + domain + QStringLiteral(".plist"), PropertyList::toXml(values));
    }
    // Every change of the key, as (old, new) with "-" for absent.
    QStringList& record(const QString& key)
    {
        // Elements of a std::map stay where they are when others are inserted, so the captured
        // reference and the returned one remain good while more keys are recorded. Recording the
        // same key twice would add a second observer on the same list, and each change would then
        // appear twice.
        auto& changes = m_changes[key];
        // A registered default doesn't count as an old value: the first write of 2240 to an unset
        // port gives "- > 2240". Removing a key gives "old > -".
        m_observers.push_back(settings().observe(key, [&changes](const QVariant& oldValue, const QVariant& newValue) {
            changes.append((oldValue.isValid() ? oldValue.toString() : QStringLiteral("-")) + QStringLiteral(" > ")
                + (newValue.isValid() ? newValue.toString() : QStringLiteral("-")));
        }));
        return changes;
    }

    // The observers go first because their lambdas refer to m_changes and 'order'. The controller
    // is destroyed after m_changes and may still write a step it held back, which would otherwise
    // append to a list that is gone.
    ~PrefControllerTest() override
    {
        for (auto id : m_observers)
            settings().unobserve(id);
    }

    // A member and not a local of the test, since the observers that append to it live until the
    // fixture's destructor.
    QStringList order;

    TempHome home;
    TestPlatform tp;
    MemoryKeychain keychain;
    RecordingChooser chooser;
    RecordingDesktop desktop;
    RecordingAlertPresenter alerts;
    // Raised by the callback given to the controller, so it counts how often the main window's
    // columns were asked to be refreshed.
    int columnsShown = 0;

private:
    // Declared after the fakes, so it is destroyed before them: the controller holds pointers to
    // the chooser, the desktop and the alerts.
    std::unique_ptr<PrefController> m_prefs;
    std::map<QString, QStringList> m_changes;
    std::vector<Settings::ObserverId> m_observers;
};

// ---- loading ----

TEST_F(PrefControllerTest, FieldsHoldTheirInitialValuesUntilTheWindowIsFirstShown)
{
    settings().set(QStringLiteral("Log File"), sentinel);
    keychain.store(QStringLiteral("K1ABC"), QStringLiteral("secret"));
    // Constructing the controller reads nothing, although a log file and an account are stored.
    // The optional fields are empty, which is different from holding an empty text.
    PrefController& p = prefs();
    EXPECT_EQ(p.window(), nullptr);
    EXPECT_EQ(p.wsjtxPath(), QString());
    EXPECT_EQ(p.installedLoggers(), QStringList { QStringLiteral("None") });
    EXPECT_FALSE(p.dbFile());
    EXPECT_FALSE(p.cbUsername());
    EXPECT_FALSE(p.cbPassword());
    // One empty entry, not an empty list, is the state before loading. An empty list is what a
    // stored empty "Data modes" gives.
    EXPECT_EQ(p.modes(), QStringList { QString() });
}

TEST_F(PrefControllerTest, LoadingWithNothingInstalledStoredOrKept)
{
    // Starts before the window is shown, because the search for programs logs during loading.
    LogCapture log;
    PrefController& p = shown();
    ASSERT_NE(p.window(), nullptr);
    EXPECT_EQ(p.wsjtxPath(), home.path() + QStringLiteral("/.local/share/WSJT-X"));
    EXPECT_EQ(p.folderButton()->itemText(0), p.wsjtxPath());
    EXPECT_EQ(p.folderButton()->currentIndex(), 0);
    // Nothing is stored, so these four modes come from the registered defaults, and the list has a
    // row for each.
    EXPECT_EQ(p.modes(),
        (QStringList { QStringLiteral("JT65"), QStringLiteral("JT9"), QStringLiteral("FT8"), QStringLiteral("FT4") }));
    EXPECT_EQ(p.myTableView()->count(), 4);
    const auto* purpose = p.window()->findChild<QLabel*>(QStringLiteral("dataModesPurpose"));
    ASSERT_NE(purpose, nullptr);
    EXPECT_EQ(purpose->text(), QStringLiteral("modes counted as one group when checking by mode"));
    EXPECT_EQ(p.installedLoggers(), QStringList { QStringLiteral("None") });
    EXPECT_EQ(p.loggerButton()->currentIndex(), 0);
    EXPECT_EQ(p.dbFile(), QString()) << "an unset \"Log File\" shows the empty text, not nothing";
    EXPECT_FALSE(settings().isStored(QStringLiteral("Log File")));
    EXPECT_FALSE(p.cbUsername());
    EXPECT_FALSE(p.cbPassword());
    EXPECT_FALSE(log.contains(QStringLiteral(" found at ")));
}

TEST_F(PrefControllerTest, InstalledLoggingProgramsAreOfferedInTheirOrderAndLogged)
{
    // Two programs lie directly in Applications and two one folder deeper, and all four have to be
    // found. They are installed in another order than the expected one, so the list can't just
    // follow the order of creation.
    installApp(QStringLiteral("Applications"), QStringLiteral("RUMlogNG"));
    installApp(QStringLiteral("Applications/Radio"), QStringLiteral("RUMlog"));
    installApp(QStringLiteral("Applications"), QStringLiteral("MacLoggerDX"));
    installApp(QStringLiteral("Applications/Ham"), QStringLiteral("Aether"));
    settings().set(QStringLiteral("Logger"), QStringLiteral("RUMlog"));
    LogCapture log;
    PrefController& p = shown();
    const QStringList expected { QStringLiteral("None"), QStringLiteral("Aether"), QStringLiteral("MacLoggerDX"),
        QStringLiteral("RUMlog"), QStringLiteral("RUMlogNG") };
    EXPECT_EQ(p.installedLoggers(), expected);
    ASSERT_EQ(p.loggerButton()->count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p.loggerButton()->itemText(i), expected.at(i));
    // The index counts in the offered list: None 0, Aether 1, MacLoggerDX 2, RUMlog 3. RUMlogNG at
    // 4 begins with the same letters, so the stored name has to match as a whole.
    EXPECT_EQ(p.loggerButton()->currentIndex(), 3);

    QStringList found;
    for (const QString& line : log.lines())
        if (line.contains(QStringLiteral(" found at "))) {
            EXPECT_TRUE(line.contains(QStringLiteral("DEBUG"))) << line.toStdString();
            EXPECT_TRUE(line.contains(QStringLiteral("windowWillLoad"))) << line.toStdString();
            // Drops the line's prefix up to and including the first "] ", which is two characters
            // long, so that the message itself is left.
            found.append(line.mid(line.indexOf(QStringLiteral("] ")) + 2));
        }
    ASSERT_EQ(found.size(), 4);
    // Shows that the whole path is logged, with the subfolder in which the program was found.
    EXPECT_TRUE(found.at(0).endsWith(
        QStringLiteral("Aether found at ") + home.path() + QStringLiteral("/Applications/Ham/Aether.app")))
        << found.at(0).toStdString();
    EXPECT_TRUE(found.at(1).contains(QStringLiteral("MacLoggerDX found at ")));
    EXPECT_TRUE(found.at(2).contains(QStringLiteral("RUMlog found at ")));
    EXPECT_TRUE(found.at(3).contains(QStringLiteral("RUMlogNG found at ")));
}

TEST_F(PrefControllerTest, OnlyTheInstalledProgramIsOfferedAndSelected)
{
    installApp(QStringLiteral("Applications"), QStringLiteral("RUMlogNG"));
    settings().set(QStringLiteral("Logger"), QStringLiteral("RUMlogNG"));
    PrefController& p = shown();
    EXPECT_EQ(p.installedLoggers(), (QStringList { QStringLiteral("None"), QStringLiteral("RUMlogNG") }));
    // With one program installed its index is 1, though it was 4 when all were there. The
    // selection must be found by name in the list as offered, not by a fixed position.
    EXPECT_EQ(p.loggerButton()->currentIndex(), 1);
}

TEST_F(PrefControllerTest, StoredValuesAndTheLastKeychainAccountAreLoaded)
{
    settings().set(QStringLiteral("Log File"), sentinel);
    // A stored empty list is a value of its own. It has to give no rows, where an unset key would
    // bring back the four default modes.
    settings().set(QStringLiteral("Data modes"), QVariantList {});
    // The leading tilde has to become the temporary home, as the path compared below shows.
    settings().set(QStringLiteral("WSJTX directory"), QStringLiteral("~/wsjtx"));
    keychain.store(QStringLiteral("K1ABC"), QStringLiteral("first"));
    keychain.store(QStringLiteral("W9XYZ"), QStringLiteral("second"));
    // The wait is needed for the account. Of the two stored above, the one listed last is taken,
    // so W9XYZ wins over K1ABC.
    PrefController& p = shownAndLoaded();
    EXPECT_EQ(p.wsjtxPath(), home.path() + QStringLiteral("/wsjtx"));
    EXPECT_EQ(p.dbFile(), sentinel);
    EXPECT_EQ(p.dbFileButton()->itemText(0), sentinel);
    EXPECT_TRUE(p.modes().isEmpty());
    EXPECT_EQ(p.myTableView()->count(), 0);
    EXPECT_EQ(p.cbUsername(), QStringLiteral("W9XYZ"));
    EXPECT_EQ(p.cbPassword(), QStringLiteral("second"));
    EXPECT_EQ(p.usernameField()->text(), QStringLiteral("W9XYZ"));
    EXPECT_EQ(p.passwordField()->text(), QStringLiteral("second"));
    EXPECT_EQ(p.passwordField()->echoMode(), QLineEdit::Password);
}

TEST_F(PrefControllerTest, ShowingAgainReadsNothingAgain)
{
    PrefController& p = shownAndLoaded();
    QWidget* window = p.window();
    // Closing leaves the window object alive, so showing again returns the same pointer and must
    // not run the loading a second time.
    p.window()->close();
    // A program, a log path and an account are added while the window is closed. Had showWindow()
    // loaded again, the lists and fields below would show them.
    installApp(QStringLiteral("Applications"), QStringLiteral("Aether"));
    settings().set(QStringLiteral("Log File"), sentinel);
    keychain.store(QStringLiteral("K1ABC"), QStringLiteral("secret"));
    p.showWindow();
    EXPECT_EQ(p.window(), window);
    EXPECT_EQ(p.installedLoggers(), QStringList { QStringLiteral("None") });
    EXPECT_EQ(p.dbFile(), QString());
    EXPECT_FALSE(p.cbUsername());
}

// ---- the two choosers ----

TEST_F(PrefControllerTest, FolderChooserOptionsAndCancel)
{
    PrefController& p = shown();
    const QString before = p.wsjtxPath();
    // Puts the pop-up on an item below the path, as if the operator had picked it. Item 0 shows
    // the path, and the pop-up has to return there however the chooser ends.
    p.folderButton()->setCurrentIndex(1);
    p.selectAFolder();
    ASSERT_EQ(chooser.options_.size(), 1u);
    const FileChooserOptions& o = chooser.options_.front();
    EXPECT_FALSE(o.allowsMultipleSelection);
    EXPECT_TRUE(o.canChooseDirectories);
    EXPECT_FALSE(o.canCreateDirectories);
    EXPECT_FALSE(o.canChooseFiles);
    EXPECT_TRUE(o.showsHiddenFiles);
    EXPECT_EQ(o.message, QStringLiteral("Select WSJTX directory"));
    EXPECT_EQ(o.prompt, QStringLiteral("Select"));
    EXPECT_EQ(chooser.windows.front(), p.window());

    // Cancelling still completes the request: the pop-up goes back to item 0, but neither the
    // setting nor the path shown changes.
    chooser.cancel();
    EXPECT_FALSE(settings().isStored(QStringLiteral("WSJTX directory")));
    EXPECT_EQ(p.wsjtxPath(), before);
    EXPECT_EQ(p.folderButton()->currentIndex(), 0);
}

TEST_F(PrefControllerTest, FolderChosenIsStoredAndShown)
{
    PrefController& p = shown();
    // Recorded after loading and before the choice, so the count below proves that one choice
    // causes one write.
    auto& changes = record(QStringLiteral("WSJTX directory"));
    p.folderButton()->setCurrentIndex(1);
    p.selectAFolder();
    const QString chosen = home.path() + QStringLiteral("/Other WSJT-X");
    chooser.answer(chosen);
    EXPECT_EQ(settings().url(QStringLiteral("WSJTX directory")), chosen);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(p.wsjtxPath(), chosen);
    EXPECT_EQ(p.folderButton()->itemText(0), chosen);
    EXPECT_EQ(p.folderButton()->currentIndex(), 0);
}

TEST_F(PrefControllerTest, LogFileChooserOptionsCancelAndChoice)
{
    settings().set(QStringLiteral("Log File"), sentinel);
    PrefController& p = shown();
    p.dbFileButton()->setCurrentIndex(1);
    p.selectLogFile();
    ASSERT_EQ(chooser.options_.size(), 1u);
    const FileChooserOptions& o = chooser.options_.front();
    EXPECT_FALSE(o.allowsMultipleSelection);
    EXPECT_FALSE(o.canChooseDirectories);
    EXPECT_FALSE(o.canCreateDirectories);
    EXPECT_TRUE(o.canChooseFiles);
    EXPECT_FALSE(o.showsHiddenFiles);
    EXPECT_EQ(o.message, QStringLiteral("Select log file"));
    EXPECT_EQ(o.prompt, QStringLiteral("Select"));

    // Here a path is already stored, so cancelling has to leave that value in place and not clear
    // it.
    chooser.cancel();
    EXPECT_EQ(settings().string(QStringLiteral("Log File")), sentinel);
    EXPECT_EQ(p.dbFile(), sentinel);
    EXPECT_EQ(p.dbFileButton()->currentIndex(), 0);

    // Any file is taken, whatever it holds.
    const QString picked = home.write(QStringLiteral("notes.txt"), "not a database");
    // The chooser is opened a second time in the same window, this time to be answered. The first,
    // cancelled request must not stand in its way.
    p.dbFileButton()->setCurrentIndex(1);
    p.selectLogFile();
    chooser.answer(picked);
    EXPECT_EQ(p.dbFile(), picked);
    EXPECT_EQ(p.dbFileButton()->itemText(0), picked);
    EXPECT_EQ(settings().string(QStringLiteral("Log File")), picked);
    EXPECT_EQ(p.dbFileButton()->currentIndex(), 0);
}

TEST_F(PrefControllerTest, AChooserAnsweredAfterTheControllerWentAwayDoesNothing)
{
    // Leaves a request open. Its completion outlives the controller and has to notice that, as
    // running it would store the folder and reach into a destroyed object.
    shown().selectAFolder();
    dropPrefs(); // the chooser still holds its completion
    chooser.answer(QStringLiteral("/somewhere"));
    EXPECT_FALSE(settings().isStored(QStringLiteral("WSJTX directory")));
}

// ---- the log database ----

struct DiscoveryCase {
    const char* name;
    const char* logger; // stored "Logger"
    // Unset means that nothing was shown at all, while QString() means that the empty text was
    // shown. The two lead to different outcomes when nothing is found.
    std::optional<QString> shownBefore; // dbFile before the run
    // An empty text here is a stored empty text. Unset means that the key is gone from the
    // settings.
    std::optional<QString> expectedLogFile; // none: removed
    QString expectedShown;
};

TEST_F(PrefControllerTest, SetDbFileOutcomes)
{
    // No file is created at this path. The text in the other program's preferences is enough for
    // it to be taken.
    const QString mldxPath = home.path() + QStringLiteral("/MLDX/log.sqlite");
    writePreferences(QStringLiteral("com.dogparksoftware.MacLoggerDX"),
        { { QStringLiteral("qso_data_source_sql_db_path"), mldxPath } });
    // The last entry decides, and here it is the number 7. The text before it, "/a.db", must not
    // be used in its place, so the outcome is the same as for None.
    writePreferences(QStringLiteral("com.aetherlog.Aether"),
        { { QStringLiteral("LastOpenDocumentsKey"), QVariantList { QStringLiteral("/a.db"), qlonglong(7) } } });

    // Three outcomes are covered. A found path is stored and shown. None, an unknown name such as
    // "rumlog" or an unusable entry removes the key and shows the empty text. When a known program
    // yields nothing, what was shown is stored: with mldxPath shown, "/before" becomes mldxPath,
    // and with nothing shown the key is removed.
    const DiscoveryCase cases[] = {
        { "None", "None", sentinel, std::nullopt, QString() },
        { "lower-case name", "rumlog", sentinel, std::nullopt, QString() },
        { "found", "MacLoggerDX", sentinel, mldxPath, mldxPath },
        { "nothing found keeps what is shown", "RUMlog", mldxPath, mldxPath, mldxPath },
        { "nothing found after None stores the empty text", "RUMlogNG", QString(), QString(), QString() },
        { "nothing found with nothing shown", "RUMlog", std::nullopt, std::nullopt, QString() },
        { "a last entry that is no text", "Aether", sentinel, std::nullopt, QString() },
    };
    PrefController& p = shown();
    for (const DiscoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a stored value that no row expects, so a run that leaves the key
        // alone can't pass.
        settings().set(QStringLiteral("Log File"), QStringLiteral("/before"));
        settings().set(QStringLiteral("Logger"), QString::fromLatin1(c.logger));
        // With an argument the call just sets what is shown. Without one it runs the search,
        // working from the stored "Logger" and the text shown, so both have to be set before it.
        p.setDbFile(c.shownBefore);
        p.setDbFile();
        // Asks for the stored object, so that an empty text counts as present and a removed key
        // doesn't.
        EXPECT_EQ(settings().storedObject(QStringLiteral("Log File")).isValid(), c.expectedLogFile.has_value());
        if (c.expectedLogFile) {
            EXPECT_EQ(settings().string(QStringLiteral("Log File")), *c.expectedLogFile);
        }
        EXPECT_EQ(p.dbFile(), c.expectedShown);
        EXPECT_EQ(p.dbFileButton()->itemText(0), c.expectedShown);
    }
}

// ---- controls whose writes restart something ----

// Brings the tab holding 'control' forward and gives it the keyboard focus.
void focusOn(QWidget* control)
{
    // A tab page sits in a stacked widget inside the QTabWidget, which is why the tab widget is
    // two parents above the page. The climb goes on to the window, so nested tabs come forward
    // too. Without this the control would be on a hidden page and couldn't take the focus.
    for (QWidget* page = control; page && page->parentWidget(); page = page->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget()))
            tabs->setCurrentWidget(page);
    control->setFocus(Qt::OtherFocusReason);
}

// Sends the event straight to the control, whether or not it has the focus. A notch is 120 units
// in Qt; positive notches turn away from the user, which in a pop-up means towards the first item.
void turnWheel(QWidget* control, int notches)
{
    const QPointF at = QRectF(control->rect()).center();
    QWheelEvent event(at, control->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(control, &event);
}

TEST_F(PrefControllerTest, SteppedControlsWriteOnceWhenTheOperatorStops)
{
    installApp(QStringLiteral("Applications"), QStringLiteral("RUMlog"));
    installApp(QStringLiteral("Applications"), QStringLiteral("RUMlogNG"));
    PrefController& p = shown();
    p.window()->activateWindow();
    // Keyboard focus needs an active window. Without this wait the hasFocus() check below could
    // fail by chance.
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.window()));

    struct Case {
        QWidget* control;
        QString key;
        Qt::Key step;
        int steps;
        QVariant written;
    };
    // Three steps up to 2240 start from the default 2237. Two steps down from None pass RUMlog and
    // end at RUMlogNG, so a write for each step would show RUMlog as well.
    const Case cases[] = {
        // From WSJT-X's own port, the registered default.
        { p.boundControl(QStringLiteral("WSJTX port")), QStringLiteral("WSJTX port"), Qt::Key_Up, 3, qlonglong(2240) },
        { p.loggerButton(), QStringLiteral("Logger"), Qt::Key_Down, 2, QStringLiteral("RUMlogNG") },
        { p.boundControl(QStringLiteral("WSJTX interface")), QStringLiteral("WSJTX interface"), Qt::Key_Down, 1,
            qlonglong(1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        ASSERT_NE(c.control, nullptr);
        // Attached before the first key, so a write made too early is seen and not just the last
        // one.
        QStringList& changes = record(c.key);
        focusOn(c.control);
        ASSERT_TRUE(c.control->hasFocus());
        for (int i = 0; i < c.steps; ++i)
            QTest::keyClick(c.control, c.step);
        EXPECT_EQ(changes.size(), 0) << "nothing is written while the operator steps";
        // The write comes by itself after a pause in the stepping. The wait is generous because
        // only the fact and the number of writes matter, not the exact delay.
        ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 1; }, 20000)) << changes.size();
        EXPECT_EQ(settings().storedObject(c.key), c.written);

        // Steps ended by Return are written at once.
        QTest::keyClick(c.control, c.step == Qt::Key_Up ? Qt::Key_Down : Qt::Key_Up);
        // The step before this goes back the other way, for example from 2240 to 2239. The value
        // therefore differs from the stored one and Return has something to write.
        QTest::keyClick(c.control, Qt::Key_Return);
        EXPECT_EQ(changes.size(), 2);

        // The wheel moves nothing that hasn't the focus.
        p.usernameField()->setFocus();
        const QVariant stored = settings().storedObject(c.key);
        // Both directions are tried, since at an end of the range one of them can't move anything:
        // the interface pop-up is back at its first item by now.
        turnWheel(c.control, 1);
        turnWheel(c.control, -1);
        QTest::qWait(50);
        EXPECT_EQ(changes.size(), 2);
        EXPECT_EQ(settings().storedObject(c.key), stored);
    }
}

TEST_F(PrefControllerTest, APortTypedAndConfirmedIsWrittenOnce)
{
    PrefController& p = shown();
    p.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.window()));
    auto* port = qobject_cast<QSpinBox*>(p.boundControl(QStringLiteral("WSJTX port")));
    ASSERT_NE(port, nullptr);
    QStringList& changes = record(QStringLiteral("WSJTX port"));
    focusOn(port);
    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("2240"));
    // Were typing not held back, the port would pass through 2, 22 and 224 on its way to 2240, and
    // each would be stored.
    EXPECT_EQ(changes.size(), 0);
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(changes, QStringList { QStringLiteral("- > 2240") });
    // Leaving the field ends the edit as well.
    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("2238"));
    // Moving the focus to another field commits 2238 without Return. The second entry in the list
    // is that write.
    p.usernameField()->setFocus();
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(settings().integer(QStringLiteral("WSJTX port")), 2238);
}

// A port stored outside 0 to 65535 (the interface doesn't listen then) is shown as it stands, with why it
// can't be used, and stays stored until the operator picks another.
TEST_F(PrefControllerTest, AStoredPortThatCantBeUsedIsShownAsItStands)
{
    const QString key = QStringLiteral("WSJTX port");
    // 70000 lies above the highest port, 65535. It is stored before loading, so the window has to
    // deal with a value that its own control wouldn't let the operator choose.
    settings().set(key, qlonglong(70000));
    PrefController& p = shown();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.window()));
    auto* port = qobject_cast<QSpinBox*>(p.boundControl(key));
    auto* note = p.window()->findChild<QLabel*>(QStringLiteral("unusablePort"));
    ASSERT_NE(port, nullptr);
    ASSERT_NE(note, nullptr);
    // Brings the port's tab forward first, because isVisibleTo() counts whatever lies on a tab
    // page in the background as hidden.
    focusOn(port);
    EXPECT_EQ(port->text(), QStringLiteral("70000"));
    EXPECT_TRUE(note->isVisibleTo(p.window()));
    EXPECT_EQ(note->text(),
        QStringLiteral(
            "Port 70000 is outside 0 to 65535: Quellmark can't listen for WSJT-X on it. Choose a port from 0 "
            "to 65535."));

    QStringList& changes = record(key);
    // Closing writes what is being held back, but here nothing was edited. The number must not be
    // cut to 65535 and stored merely because the window was opened and closed.
    p.window()->close();
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(settings().storedObject(key), QVariant(qlonglong(70000)));

    p.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.window()));
    focusOn(port);
    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("2240"));
    QTest::keyClick(port, Qt::Key_Return);
    // One write, straight from the old number to the new one. With a usable port stored, the note
    // has to disappear.
    EXPECT_EQ(changes, QStringList { QStringLiteral("70000 > 2240") });
    EXPECT_EQ(port->text(), QStringLiteral("2240"));
    EXPECT_FALSE(note->isVisibleTo(p.window()));
}

// What the window holds back when it closes, or when the program ends, is written then: a step with
// the keys, a number typed into the port field and not yet confirmed. An item of a path pop-up is an
// action: it is dropped, and the pop-up shows the path again.
TEST_F(PrefControllerTest, WhatTheWindowHoldsBackIsWrittenWhenItCloses)
{
    installApp(QStringLiteral("Applications"), QStringLiteral("RUMlog"));
    PrefController& p = shown();
    // Reads the value from the settings file and not from the object in memory, which shows that
    // closing also brought it to disk. If the file can't be opened or parsed the result is an
    // invalid QVariant, so the comparison fails instead of the helper.
    const auto fileValue = [this](const QString& key) {
        QFile file(settings().filePath());
        const bool opened = file.open(QIODevice::ReadOnly);
        return opened ? PropertyList::read(file.readAll()).value_or(QVariant()).toMap().value(key) : QVariant();
    };
    struct Case {
        const char* name;
        QWidget* control;
        QString key;
        std::function<void(QWidget*)> edit;
        QVariant written;
    };
    const auto stepDown = [](QWidget* control) { QTest::keyClick(control, Qt::Key_Down); };
    // The cases build on each other. Two steps from the default 2237 give 2239, and the typed case
    // then replaces that by 2300. The interface goes from its first item to 1 and the logger from
    // None to RUMlog.
    const Case cases[] = {
        { "a port step", p.boundControl(QStringLiteral("WSJTX port")), QStringLiteral("WSJTX port"),
            [](QWidget* control) {
                QTest::keyClick(control, Qt::Key_Up);
                QTest::keyClick(control, Qt::Key_Up);
            },
            qlonglong(2239) },
        { "a port being typed", p.boundControl(QStringLiteral("WSJTX port")), QStringLiteral("WSJTX port"),
            [](QWidget* control) {
                // Selects the old number, so that the digits typed next replace it and aren't
                // added to it.
                qobject_cast<QSpinBox*>(control)->selectAll();
                QTest::keyClicks(control, QStringLiteral("2300"));
            },
            qlonglong(2300) },
        { "an interface step", p.boundControl(QStringLiteral("WSJTX interface")), QStringLiteral("WSJTX interface"),
            stepDown, qlonglong(1) },
        { "a logging program step", p.loggerButton(), QStringLiteral("Logger"), stepDown, QStringLiteral("RUMlog") },
    };
    // The port appears in two cases but may be recorded just once, or each of its changes would be
    // counted double. The map keeps the list for the second case.
    std::map<QString, QStringList*> recorded;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.control, nullptr);
        // The case before closed the window, so it has to be shown and become active again before
        // it can take keys.
        p.showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(p.window()));
        if (!recorded.count(c.key))
            recorded[c.key] = &record(c.key);
        QStringList& changes = *recorded[c.key];
        // Forgets the writes of earlier cases, so the count after closing belongs to this edit
        // alone.
        changes.clear();
        focusOn(c.control);
        c.edit(c.control);
        EXPECT_TRUE(changes.isEmpty());
        p.window()->close();
        EXPECT_EQ(changes.size(), 1);
        EXPECT_EQ(settings().storedObject(c.key), c.written);
        EXPECT_EQ(fileValue(c.key), c.written);
    }

    for (QComboBox* popUp : { p.folderButton(), p.dbFileButton() }) {
        p.showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(p.window()));
        focusOn(popUp);
        // Item 1 is an action that would open a chooser after a pause. The window is closed before
        // that pause is over.
        QTest::keyClick(popUp, Qt::Key_Down);
        EXPECT_EQ(popUp->currentIndex(), 1);
        p.window()->close();
        // Gives a timer that was left running enough time to fire. Neither chooser may open then,
        // though the pop-up did stand on its action for a moment.
        QTest::qWait(1500);
        EXPECT_TRUE(chooser.options_.empty());
        EXPECT_EQ(popUp->currentIndex(), 0);
    }
}

TEST_F(PrefControllerTest, AStepHeldBackWhenTheControllerGoesIsWritten)
{
    installApp(QStringLiteral("Applications"), QStringLiteral("RUMlog"));
    PrefController& p = shown();
    p.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.window()));
    QStringList& changes = record(QStringLiteral("Logger"));
    focusOn(p.loggerButton());
    QTest::keyClick(p.loggerButton(), Qt::Key_Down);
    // No close comes before this: destroying the controller has to write the step itself. The
    // reference p is dead from here on, while 'changes' belongs to the fixture and can still be
    // read.
    dropPrefs();
    EXPECT_EQ(changes, QStringList { QStringLiteral("- > RUMlog") });
    // Waits past the delay to show that the same step isn't written a second time.
    QTest::qWait(1500);
    EXPECT_EQ(changes.size(), 1);
}

// "Call Book" is read at each look-up and "Log level" at launch: a step restarts nothing, so each is
// written as it is made. The wheel still moves neither without the focus.
TEST_F(PrefControllerTest, CallBookAndLogLevelStepsAreWrittenAtOnce)
{
    PrefController& p = shown();
    p.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.window()));
    const std::pair<QString, QVariant> cases[] = {
        { QStringLiteral("Call Book"), qlonglong(1) },
        { QStringLiteral("Log level"), QStringLiteral("Verbose") },
    };
    for (const auto& [key, written] : cases) {
        SCOPED_TRACE(key.toStdString());
        QWidget* control = p.boundControl(key);
        ASSERT_NE(control, nullptr);
        QStringList& changes = record(key);
        focusOn(control);
        QTest::keyClick(control, Qt::Key_Down);
        // Checked right after the key, with no event loop in between, so the write must happen
        // inside the handling of the step.
        EXPECT_EQ(changes.size(), 1);
        EXPECT_EQ(settings().storedObject(key), written);

        p.usernameField()->setFocus();
        // Turns towards the user, the same direction as the step above. The value has to stay at
        // what that step stored.
        turnWheel(control, -1);
        QTest::qWait(50);
        EXPECT_EQ(changes.size(), 1);
        EXPECT_EQ(settings().storedObject(key), written);
    }
}

TEST_F(PrefControllerTest, TheWheelOverAPathPopUpOpensNoChooser)
{
    PrefController& p = shown();
    p.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.window()));
    p.usernameField()->setFocus();
    for (QComboBox* popUp : { p.folderButton(), p.dbFileButton() }) {
        // Turning towards the user would move from the path to the items below it, which are
        // actions. The second, larger turn would reach further down the list.
        turnWheel(popUp, -1);
        turnWheel(popUp, -2);
        EXPECT_EQ(popUp->currentIndex(), 0);
    }
    QTest::qWait(1500);
    EXPECT_TRUE(chooser.options_.empty());
}

TEST_F(PrefControllerTest, SetLoggerStoresTheChoiceBeforeTheDatabase)
{
    installApp(QStringLiteral("Applications"), QStringLiteral("RUMlog"));
    settings().set(QStringLiteral("Logger"), QStringLiteral("RUMlog"));
    settings().set(QStringLiteral("Log File"), sentinel);
    PrefController& p = shown();
    // The observers are attached after loading, and both append to the same list, so the list
    // gives the order between the two keys.
    recordOrder(order, QStringLiteral("Logger"));
    recordOrder(order, QStringLiteral("Log File"));

    p.loggerButton()->setCurrentIndex(0);
    p.setLogger();
    EXPECT_EQ(settings().string(QStringLiteral("Logger")), QStringLiteral("None"));
    EXPECT_FALSE(settings().isStored(QStringLiteral("Log File")));
    EXPECT_EQ(p.dbFile(), QString());
    // The search for the database works from the stored "Logger". Were the log file handled first,
    // the search would still go by RUMlog and not by None, and the old path would be kept.
    EXPECT_EQ(order, (QStringList { QStringLiteral("Logger"), QStringLiteral("Log File") }));
}

TEST_F(PrefControllerTest, SetDefaultLogFileRemovesThenStoresWhatIsShown)
{
    // RUMlog has no preferences in this home, so the search finds nothing and falls back on the
    // path that is shown.
    settings().set(QStringLiteral("Logger"), QStringLiteral("RUMlog"));
    settings().set(QStringLiteral("Log File"), sentinel);
    PrefController& p = shown();
    QStringList& changes = record(QStringLiteral("Log File"));
    p.dbFileButton()->setCurrentIndex(2);
    p.setDefaultLogFile();
    // The key is first removed and then stored again with the same text. Observers therefore see
    // two changes, although the value is the same before and after.
    EXPECT_EQ(changes, (QStringList { sentinel + QStringLiteral(" > -"), QStringLiteral("- > ") + sentinel }));
    EXPECT_EQ(p.dbFile(), sentinel);
    EXPECT_EQ(p.dbFileButton()->currentIndex(), 0);
}

// ---- data modes ----

TEST_F(PrefControllerTest, EditingAModePrintsAndStoresTheList)
{
    PrefController& p = shown();
    // Captures just the output of the edit. It has to be ended by GetCapturedStdout(), which also
    // gives the printed text.
    testing::internal::CaptureStdout();
    // Changing the item's text is what the view does when an edit ends, so the controller takes it
    // for an edit by the operator.
    p.myTableView()->item(1)->setText(QStringLiteral("JT9A"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[JT65, JT9A, FT8, FT4]\n");
    EXPECT_EQ(settings().stringArray(QStringLiteral("Data modes")),
        (QStringList { QStringLiteral("JT65"), QStringLiteral("JT9A"), QStringLiteral("FT8"), QStringLiteral("FT4") }));
    EXPECT_EQ(p.objectValue(1), QStringLiteral("JT9A"));
}

TEST_F(PrefControllerTest, AddedRowIsSavedOnlyWithTheNextEditOrRemoval)
{
    PrefController& p = shown();
    p.addRow();
    EXPECT_EQ(p.numberOfRows(), 5);
    EXPECT_EQ(p.myTableView()->count(), 5);
    // The new row becomes the current one, at index 4 after the four default modes.
    EXPECT_EQ(p.myTableView()->currentRow(), 4);
    EXPECT_EQ(settings().stringArray(QStringLiteral("Data modes"))->size(), 4) << "an added row is not stored yet";
    // An abandoned edit gives the cell its old text back, which is no change.
    p.myTableView()->item(4)->setText(QString());
    // Still unset: the four modes read above were the defaults. Had the abandoned edit been
    // stored, the key would now exist with five entries.
    EXPECT_FALSE(settings().isStored(QStringLiteral("Data modes")));

    p.myTableView()->setCurrentRow(0);
    // Removing JT65 stores the whole list as it stands, so the empty row added earlier is saved
    // along with the three modes that are left.
    p.removeRow();
    EXPECT_EQ(settings().stringArray(QStringLiteral("Data modes")),
        (QStringList { QStringLiteral("JT9"), QStringLiteral("FT8"), QStringLiteral("FT4"), QString() }));
    EXPECT_EQ(p.myTableView()->count(), 4);
}

TEST_F(PrefControllerTest, RemovingWithoutSelectionDoesNothingAndTheLastEntryLeavesAnEmptyList)
{
    settings().set(QStringLiteral("Data modes"), QStringList { QStringLiteral("FT8") });
    PrefController& p = shown();
    // With no row selected, removeRow() must leave the single entry alone.
    p.myTableView()->clearSelection();
    p.removeRow();
    EXPECT_EQ(p.modes(), QStringList { QStringLiteral("FT8") });
    p.myTableView()->setCurrentRow(0);
    p.removeRow();
    EXPECT_TRUE(p.modes().isEmpty());
    // The empty list is stored as a value. If the key were removed instead, reading it would give
    // the four default modes again.
    EXPECT_EQ(settings().stringArray(QStringLiteral("Data modes")), QStringList());
}

// ---- call-book account ----

TEST_F(PrefControllerTest, StoringTheAccountLeavesAtMostOneAndLogsNoPassword)
{
    keychain.store(QStringLiteral("OLD1"), QStringLiteral("p1"));
    keychain.store(QStringLiteral("OLD2"), QStringLiteral("p2"));
    // Started before loading, so what is logged while the old passwords are read is covered too.
    LogCapture log;
    PrefController& p = shownAndLoaded();
    EXPECT_EQ(p.cbUsername(), QStringLiteral("OLD2"));

    p.usernameField()->clear();
    // Typed with key events, since clear() and setText() don't count as an edit by the user in Qt.
    QTest::keyClicks(p.usernameField(), QStringLiteral("N0CALL"));
    // Takes the loaded password away, so the account has a name but no password. That is a
    // different state from an empty password, which is stored further down.
    p.setCbPassword(std::nullopt);
    storeAccount();
    EXPECT_TRUE(keychain.accounts().isEmpty()) << "a user name without a password removes every account";

    p.passwordField()->clear();
    QTest::keyClicks(p.passwordField(), QStringLiteral("hunter2"));
    storeAccount();
    // The user name is still the one typed before, although the store in between removed all
    // accounts. The controller keeps its fields whatever the keychain holds.
    EXPECT_EQ(keychain.accounts(), QStringList { QStringLiteral("N0CALL") });
    EXPECT_EQ(keychain.password(QStringLiteral("N0CALL")), QStringLiteral("hunter2"));

    // An empty text is present: it is stored like any other.
    p.passwordField()->clear();
    QTest::keyClick(p.passwordField(), Qt::Key_A);
    // A letter typed and deleted again leaves the field empty by an edit of the operator, which
    // clear() alone wouldn't be.
    QTest::keyClick(p.passwordField(), Qt::Key_Backspace);
    storeAccount();
    EXPECT_EQ(keychain.password(QStringLiteral("N0CALL")), QString());

    // Looks for a password that was typed and for one that was loaded, in all lines from loading
    // to the last store.
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("hunter2"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("p2"))) << line.toStdString();
    }
}

TEST_F(PrefControllerTest, WhatTheOperatorTypedBeforeTheKeychainAnsweredIsKept)
{
    keychain.store(QStringLiteral("OLD1"), QStringLiteral("p1"));
    QSignalSpy answered(&prefs(), &PrefController::keychainDone);
    prefs().showWindow(); // the answer can only arrive once the GUI thread is free again
    QTest::keyClicks(prefs().usernameField(), QStringLiteral("N0CALL"));
    ASSERT_TRUE(answered.wait(10000));
    EXPECT_EQ(prefs().cbUsername(), QStringLiteral("N0CALL"));
    // The loaded account is dropped as a whole. Taking over its password alone would pair p1 with
    // N0CALL.
    EXPECT_FALSE(prefs().cbPassword());
}

// Lists its accounts only after a while, as a Secret Service that is still unlocking does.
class SlowKeychain final : public Keychain {
public:
    QStringList accounts() const override
    {
        // Only the listing is delayed. That leaves the test 300 ms in which to type and press the
        // button while the load is still under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return inner.accounts();
    }
    std::optional<QString> password(const QString& account) const override { return inner.password(account); }
    bool store(const QString& account, const QString& password) override { return inner.store(account, password); }
    bool remove(const QString& account) override { return inner.remove(account); }
    // Public, so the test can fill it and look into it without going through the delay.
    MemoryKeychain inner;
};

TEST_F(PrefControllerTest, StoreWhileTheKeychainIsStillAnsweringStoresWhatTheWindowShows)
{
    struct Case {
        // The same text goes into both fields, so one string gives the expected user name and the
        // expected password.
        const char* typed; // typed into both fields before Store, or nothing
        QStringList accounts;
        std::optional<QString> password;
    };
    const Case cases[] = {
        { nullptr, { QStringLiteral("K1ABC") }, QStringLiteral("secret") }, // the loaded account stays
        { "N0CALL", { QStringLiteral("N0CALL") }, QStringLiteral("N0CALL") }, // what was typed wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "nothing typed");
        SlowKeychain slow;
        slow.inner.store(QStringLiteral("K1ABC"), QStringLiteral("secret"));
        // The platform now points to a local of this pass. The controller is dropped here so that
        // the next prefs() builds one with this keychain, and again at the end of the pass, before
        // 'slow' is destroyed.
        tp.platform.keychain = &slow;
        dropPrefs();
        QSignalSpy done(&prefs(), &PrefController::keychainDone);
        prefs().showWindow();
        if (c.typed) {
            QTest::keyClicks(prefs().usernameField(), QString::fromLatin1(c.typed));
            QTest::keyClicks(prefs().passwordField(), QString::fromLatin1(c.typed));
        }
        // Pressed while the load is still waiting. With nothing typed, storing the empty fields
        // now would delete K1ABC, so the store has to take the result of the load into account.
        prefs().window()->findChild<QPushButton*>(QStringLiteral("setCBPassword"))->click();
        // The load and the store are both answered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 2; }, 20000)) << done.count();
        QTest::qWait(50);
        EXPECT_EQ(slow.inner.accounts(), c.accounts);
        // constLast() needs a list that isn't empty.
        if (!c.accounts.isEmpty()) {
            EXPECT_EQ(slow.inner.password(c.accounts.constLast()), c.password);
        }
        // What the window shows must agree with what was stored: the typed name, or else the
        // loaded one.
        const QString shown = c.typed ? QString::fromLatin1(c.typed) : QStringLiteral("K1ABC");
        EXPECT_EQ(prefs().usernameField()->text(), shown);
        EXPECT_EQ(prefs().cbUsername(), shown);
        dropPrefs();
    }
    tp.platform.keychain = &keychain;
}

TEST_F(PrefControllerTest, WithoutKeychainTheAccountIsNeitherLoadedNorStored)
{
    // Has to be set before shown(), which builds the controller.
    tp.platform.keychain = nullptr;
    PrefController& p = shown();
    EXPECT_FALSE(p.cbUsername());
    p.setCbUsername(QStringLiteral("N0CALL"));
    p.setCbPassword(QStringLiteral("x"));
    p.setCBPassword(); // nothing to reach, nothing to crash
}

// ---- notification settings and columns ----

TEST_F(PrefControllerTest, NotificationSettingsAndColumnsGoToTheirServices)
{
    PrefController& p = shown();
    p.openNotificationPreferences();
    EXPECT_EQ(desktop.notificationSettings, 1);
    EXPECT_TRUE(alerts.shown.empty());
    // A desktop without a settings program for them: the operator is told, rather than nothing happening.
    desktop.hasNotificationSettings = false;
    p.openNotificationPreferences();
    // The desktop is asked again and counted again. It is its failure to open anything that brings
    // up the alert.
    EXPECT_EQ(desktop.notificationSettings, 2);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown.front().message, QStringLiteral("This desktop has no settings program for notifications"));

    auto* box = qobject_cast<QCheckBox*>(p.boundControl(QStringLiteral("Show Call")));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    int storedWhenApplied = -1;
    // Set back to zero so that calls made while the window was loading don't count.
    columnsShown = 0;
    box->setChecked(false);
    storedWhenApplied = settings().boolean(QStringLiteral("Show Call")) ? 1 : 0;
    EXPECT_EQ(columnsShown, 1);
    // Read straight after the click on the box, without running the event loop: by then the new
    // value is stored and the columns have been refreshed once.
    EXPECT_EQ(storedWhenApplied, 0);
    p.showColumns();
    EXPECT_EQ(columnsShown, 2);
}

TEST_F(PrefControllerTest, EveryKeyThatNoOperationWritesHasABoundControl)
{
    PrefController& p = shown();
    // Keys with an operation of their own, "Log File", "Logger", "WSJTX directory" and "Data
    // modes", aren't in this list. A key without a control would still be read by the program, but
    // the operator couldn't change it.
    QStringList keys { QStringLiteral("WSJTX interface"), QStringLiteral("WSJTX port"), QStringLiteral("WSJTX address"),
        QStringLiteral("Listen Port"), QStringLiteral("Call"), QStringLiteral("Grid"), QStringLiteral("Call Book"),
        QStringLiteral("Log QSOs"), QStringLiteral("Notification for own call"),
        QStringLiteral("Notifications not Confirmed"), QStringLiteral("Notifications Any Band"),
        QStringLiteral("Notifications Any Mode"), QStringLiteral("Check Paper"), QStringLiteral("Check LoTW"),
        QStringLiteral("Check eQSL"), QStringLiteral("Log level") };
    // "Grid" on its own, "Notifications for Grid" and "Show Grid" are three separate keys, and
    // each needs its own control. The same holds for "Call".
    for (const char* item : { "Call", "Entity", "CQ", "ITU", "State", "IOTA", "Grid" })
        keys.append(QStringLiteral("Notifications for ") + QLatin1String(item));
    for (const char* column : { "Time", "Call", "Name", "dB", "Band", "Mode", "Entity", "CQ", "ITU", "State", "IOTA",
             "Grid", "LoTW", "eQSL", "Distance", "Bearing" })
        keys.append(QStringLiteral("Show ") + QLatin1String(column));
    for (const QString& key : keys)
        EXPECT_NE(p.boundControl(key), nullptr) << key.toStdString();
}

TEST(SystemDesktopOpener, NotificationSettingsProgramFromPath)
{
    QTemporaryDir bin;
    const QByteArray oldPath = qgetenv("PATH");
    // PATH now names just the empty temporary folder, so a settings program installed on the
    // machine that runs the test can't be found.
    qputenv("PATH", bin.path().toUtf8());
    EXPECT_FALSE(SystemDesktopOpener::notificationSettingsCommand());

    QFile program(bin.path() + QStringLiteral("/systemsettings"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    // A file created by QFile isn't executable by itself, and the search in PATH accepts
    // executable files only.
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto command = SystemDesktopOpener::notificationSettingsCommand();
    // Put back before the ASSERT, which may leave the test early and would then pass the changed
    // PATH on to the tests after it.
    qputenv("PATH", oldPath);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->program, program.fileName());
    EXPECT_EQ(command->arguments, QStringList { QStringLiteral("kcm_notifications") });
}

} // namespace
} // namespace qm::test
