#include "MainWindow.h"

#include "ColumnLayout.h"
#include "CqColumns.h"
#include "CqTableModel.h"
#include "CqTableView.h"
#include "ElidedLabel.h"
#include "FramePacer.h"
#include "SettingsBinding.h"
#include "StatusColors.h"
#include "platform/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace qm {

namespace {

const QSize kBuiltInSize(1100, 600);

} // namespace

const QStringList& MainWindow::switchKeys()
{
    static const QStringList keys { QStringLiteral("Check Band"), QStringLiteral("Check Mode"),
        QStringLiteral("DXCC Status for band and mode"), QStringLiteral("Bold") };
    return keys;
}

MainWindow::MainWindow(Settings& settings, CqTableModel& model, QWidget* parent)
    : QMainWindow(parent)
    , m_settings(settings)
    , m_model(model)
{
    m_table = new CqTableView(m_model, this);
    m_table->setObjectName(QStringLiteral("CQ table"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionsMovable(true);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->viewport()->installEventFilter(this);
    // Decodes may come faster than a screen shows them: the window paints at most once a frame.
    m_table->setFramePacer(new FramePacer(*this));
    followLayoutChanges();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addWidget(buildSwitches());
    layout->addWidget(m_table, 1);
    setCentralWidget(central);

    m_wsjtxInfo = new QLabel(this);
    m_catPort = new QLabel(this);
    m_wsjtxInfo->setObjectName(QStringLiteral("wsjtxInfo"));
    m_catPort->setObjectName(QStringLiteral("catPort"));
    statusBar()->addWidget(m_wsjtxInfo, 1);
    statusBar()->addPermanentWidget(m_catPort);
    statusBar()->setSizeGripEnabled(false);

    buildMenus();
    buildUpdateInfo();
    buildQsoInfo();
    resize(kBuiltInSize);
}

MainWindow::~MainWindow()
{
    // A change of the layout made in the last second is kept however the window goes.
    if (m_layoutSave.isActive())
        saveColumnLayout();
}

QWidget* MainWindow::buildSwitches()
{
    m_switches = std::make_unique<SettingsBinding>(m_settings);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    for (const QString& key : switchKeys())
        row->addWidget(m_switches->boundCheckBox(key, key));
    row->addStretch(1);
    // Only the operator's turn of a switch writes its setting and sends the action; a change made
    // elsewhere (the reset removes "Bold") only moves the switch.
    connect(m_switches.get(), &SettingsBinding::controlWrote, this, [this](const QString& key) {
        if (key == QLatin1String("Check Band"))
            Q_EMIT checkBand();
        else if (key == QLatin1String("Check Mode"))
            Q_EMIT checkMode();
        else if (key == QLatin1String("Bold"))
            Q_EMIT toggleBold();
    });
    return bar;
}

QAction* MainWindow::addAction(QMenu* menu, const QString& title, void (MainWindow::*signal)(), const QString& name)
{
    QAction* action = menu->addAction(title);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, signal);
    return action;
}

void MainWindow::buildMenus()
{
    QMenu* app = menuBar()->addMenu(QStringLiteral("&Quellmark"));
    QAction* preferences = addAction(
        app, QStringLiteral("Preferences…"), &MainWindow::openPreferences, QStringLiteral("openPreferences"));
    // Desktops without a standard key for it get the one most programs use.
    if (QKeySequence::keyBindings(QKeySequence::Preferences).isEmpty())
        preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    else
        preferences->setShortcut(QKeySequence::Preferences);
    addAction(app, QStringLiteral("Check for Update…"), &MainWindow::checkForUpdate, QStringLiteral("checkForUpdate"));
    app->addSeparator();
    QAction* quit = app->addAction(QStringLiteral("Quit Quellmark"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* format = menuBar()->addMenu(QStringLiteral("F&ormat"));
    addAction(format, QStringLiteral("Bigger"), &MainWindow::increaseFontSize, QStringLiteral("increaseFontSize"))
        ->setShortcut(QKeySequence::ZoomIn);
    addAction(format, QStringLiteral("Smaller"), &MainWindow::decreaseFontSize, QStringLiteral("decreaseFontSize"))
        ->setShortcut(QKeySequence::ZoomOut);
    format->addSeparator();
    for (const QString& title :
        { QStringLiteral("Not Worked"), QStringLiteral("Not Confirmed"), QStringLiteral("Confirmed") }) {
        QAction* colour = format->addAction(title);
        colour->setObjectName(QStringLiteral("openColorPanel ") + title);
        connect(colour, &QAction::triggered, this, [this, colour] { Q_EMIT openColorPanel(colour->text()); });
    }
    format->addSeparator();
    addAction(format, QStringLiteral("Default Colours and Font"), &MainWindow::setDefaultColors,
        QStringLiteral("setDefaultColors"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    addAction(help, QStringLiteral("Quellmark Web Site"), &MainWindow::goToWebPage, QStringLiteral("goToWebPage"));
    addAction(help, QStringLiteral("Colours Explained on the Web Site"), &MainWindow::colorPanel,
        QStringLiteral("colorPanel"));
}

QAction* MainWindow::action(const QString& name) const
{
    return findChild<QAction*>(name);
}

QCheckBox* MainWindow::settingSwitch(const QString& key) const
{
    return findChild<QCheckBox*>(key);
}

void MainWindow::setAppTitle(const QString& title)
{
    setWindowTitle(title);
}

void MainWindow::setWsjtxInfo(const std::optional<QString>& text)
{
    m_wsjtxInfo->setText(text.value_or(QString()));
}

void MainWindow::setCatPort(const std::optional<QString>& text)
{
    m_catPort->setText(text.value_or(QString()));
}

QString MainWindow::wsjtxInfoText() const
{
    return m_wsjtxInfo->text();
}

QString MainWindow::catPortText() const
{
    return m_catPort->text();
}

void MainWindow::showColumns(const QList<bool>& shown)
{
    for (int column = 0; column < kCqColumnCount && column < shown.size(); ++column)
        m_table->setColumnHidden(column, !shown.at(column));
}

void MainWindow::restoreColumnLayout()
{
    if (const std::optional<QVariantList> layout = m_settings.array(ColumnLayout::settingKey()))
        ColumnLayout::apply(*layout, *m_table->horizontalHeader());
    m_layoutRestored = true;
}

void MainWindow::saveColumnLayout()
{
    m_layoutSave.stop();
    const QVariantList layout = ColumnLayout::capture(*m_table->horizontalHeader(), m_table->layoutWidths());
    // Each write is a write of the settings file: a layout that is already stored is not written again.
    if (m_settings.array(ColumnLayout::settingKey()) != layout)
        m_settings.set(ColumnLayout::settingKey(), layout);
}

void MainWindow::followLayoutChanges()
{
    // The layout is kept as the operator changes it, not only when the window closes, which a crash, a
    // logout or a signal never reaches. A drag changes it many times a second; it is written at most
    // once a second, with every change made meanwhile.
    m_layoutSave.setSingleShot(true);
    m_layoutSave.setInterval(std::chrono::seconds(1));
    connect(&m_layoutSave, &QTimer::timeout, this, &MainWindow::saveColumnLayout);
    QHeaderView* header = m_table->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, &MainWindow::layoutChanged);
    connect(header, &QHeaderView::sectionMoved, this, &MainWindow::layoutChanged);
}

void MainWindow::layoutChanged()
{
    // A layout never read back would overwrite the operator's saved one with the built-in order.
    if (m_layoutRestored && !m_layoutSave.isActive())
        m_layoutSave.start();
}

void MainWindow::buildUpdateInfo()
{
    m_updateInfo = new QLabel(this);
    m_updateInfo->setObjectName(QStringLiteral("updateInfo"));
    statusBar()->addWidget(m_updateInfo);
}

void MainWindow::buildQsoInfo()
{
    // A long reason ends in "…" at the window's edge (the whole of it in the tool tip) rather than widening it.
    m_qsoInfo = new ElidedLabel(this);
    m_qsoInfo->setObjectName(QStringLiteral("qsoInfo"));
    // In the red of the table's built-in "Not Worked" colour: something is missing from the log.
    QPalette palette = m_qsoInfo->palette();
    palette.setColor(QPalette::WindowText, StatusColors::defaultColor(StatusColor::NotWorked));
    m_qsoInfo->setPalette(palette);
    statusBar()->addWidget(m_qsoInfo, 2);
}

void MainWindow::setQsoInfo(const std::optional<QString>& text)
{
    m_qsoInfo->setFullText(text.value_or(QString()));
}

QString MainWindow::qsoInfoText() const
{
    return m_qsoInfo->fullText();
}

void MainWindow::setCheckingForUpdates(bool checking)
{
    if (QAction* item = action(QStringLiteral("checkForUpdate")))
        item->setEnabled(!checking);
    m_updateInfo->setText(checking ? QStringLiteral("Checking for updates…") : QString());
}

QString MainWindow::updateInfoText() const
{
    return m_updateInfo->text();
}

void MainWindow::bringToFront()
{
    // Only a minimized or hidden window changes state; a maximized or full-screen one stays as it is.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_layoutRestored)
        saveColumnLayout();
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT windowWillClose();
}

QSize MainWindow::startSize() const
{
    int margins = 0;
    if (const QLayout* layout = centralWidget() ? centralWidget()->layout() : nullptr)
        margins = layout->contentsMargins().left() + layout->contentsMargins().right();
    // What the scroll area gives the scroll bar when it lays itself out.
    const int columns = m_table->horizontalHeader()->length() + m_table->verticalScrollBar()->sizeHint().width()
        + 2 * m_table->frameWidth() + margins;
    QSize size = kBuiltInSize.expandedTo(QSize(columns, 0));
    // Where no window manager runs, nothing else keeps the window within its screen.
    if (const QScreen* shownOn = screen()) {
        QSize frame;
        if (const QWindow* window = windowHandle())
            frame = QSize(window->frameMargins().left() + window->frameMargins().right(),
                window->frameMargins().top() + window->frameMargins().bottom());
        size = size.boundedTo(shownOn->availableGeometry().size() - frame);
    }
    return size;
}

void MainWindow::showEvent(QShowEvent* event)
{
    // By now the launch has set the font, the saved layout and the columns shown.
    if (!std::exchange(m_shownBefore, true))
        resize(startSize());
    QMainWindow::showEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        Q_EMIT doubleClick(m_table->indexAt(mouse->position().toPoint()).row());
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace qm
