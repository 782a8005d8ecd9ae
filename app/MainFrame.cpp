#include "app/MainFrame.h"

#include "app/IdleInput.h"

#include "widgets/DialogRunner.h"
#include "widgets/LockKeys.h"
#include "app/dialogs/SourceDialog.h"
#include "app/QuorvelApp.h"
#include "app/ViewWidget.h"
#include "editing/EditingView.h"
#include "document/AppServices.h"
#include "document/PageLayoutCommands.h"
#include "document/PrinterHost.h"
#include "document/QuorvelDoc.h"
#include "document/ViewHost.h"
#include "platform/Profile.h"
#include "view/QuorvelView.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QFileInfo>
#include <QtCore/QStringListModel>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QWhatsThis>

#include <algorithm>
#include <climits>

CMainFrame* g_pMainFrame = nullptr;

namespace {

const QString kWorkspace = QStringLiteral("Workspace");
const QString kPlacement = QStringLiteral("WindowPlacement");
const QString kBarState = QStringLiteral("WindowState");

// The squared distance from a point to a rectangle (0 inside).
qint64 DistanceSquared(const QRect& rect, const QPoint& point)
{
    const qint64 dx = point.x() < rect.left() ? rect.left() - point.x()
                      : point.x() > rect.right() ? point.x() - rect.right()
                                                 : 0;
    const qint64 dy = point.y() < rect.top() ? rect.top() - point.y()
                      : point.y() > rect.bottom() ? point.y() - rect.bottom()
                                                  : 0;
    return dx * dx + dy * dy;
}

} // namespace

// ---- Placement ---------------------------------------------------------------------

CPlacement ComputePlacement(const CPlacementRequest& request)
{
    CPlacement placement;
    placement.size = request.defaultSize;
    if (!request.saved)
        return placement;

    const QRect saved = request.saved->normalized();
    int show = request.savedShow == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // A start that asks for nothing special takes the saved show command.
    if (!(request.appShow == SW_SHOWNORMAL || request.appShow == SW_SHOWNOACTIVATE || request.appShow == SW_SHOW
          || request.appShow > 7))
        show = request.appShow;
    placement.show = show;

    // The work area of the screen nearest to the saved top-left corner.
    if (request.workAreas.empty())
        return placement;
    const QRect* work = &request.workAreas.front();
    qint64 best = LLONG_MAX;
    for (const QRect& area : request.workAreas) {
        const qint64 distance = DistanceSquared(area, saved.topLeft());
        if (distance < best) {
            best = distance;
            work = &area;
        }
    }
    if (show == SW_SHOWMAXIMIZED) {
        placement.useDefaultPosition = false;
        placement.position = work->topLeft();
        placement.size = work->size();
        placement.maximized = true;
        return placement;
    }
    const QRect inside = saved.intersected(*work);
    if (inside.isEmpty())
        return placement;   // a screen no longer attached: the defaults stay
    placement.useDefaultPosition = false;
    // A size saved on a larger desktop (or written by hand) is cut to the work
    // area, and the window is moved in so that its frame, scroll bars and
    // close box stay on the screen.
    placement.size = saved.size().boundedTo(work->size());
    QPoint position = inside.topLeft();
    position.setX(std::min(position.x(), work->left() + work->width() - placement.size.width()));
    position.setY(std::min(position.y(), work->top() + work->height() - placement.size.height()));
    placement.position = position;
    return placement;
}

QSize DefaultFrameSize(int printerPageWidth, int printerDpi, int screenDpi, int scrollBarWidth, int menuBarHeight)
{
    const int pageOnScreen = printerDpi > 0 ? static_cast<int>(qint64(printerPageWidth) * screenDpi / printerDpi) : 0;
    const int clientWidth = pageOnScreen + 1;
    const int clientHeight = clientWidth * 3 / 4;
    return QSize(clientWidth + scrollBarWidth + screenDpi / 4, clientHeight + menuBarHeight);
}

QString FormatWindowPlacement(const QRect& rect, int show)
{
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(rect.left())
        .arg(rect.top())
        .arg(rect.left() + rect.width())
        .arg(rect.top() + rect.height())
        .arg(show);
}

bool ParseWindowPlacement(const QString& text, QRect& rect, int& show)
{
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 4 && fields.size() != 5)
        return false;
    int values[5] = {0, 0, 0, 0, SW_SHOWNORMAL};
    for (qsizetype i = 0; i < fields.size(); ++i) {
        bool ok = false;
        values[i] = fields[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    // Sizes beyond any screen are not a placement.
    const qint64 width = qint64(values[2]) - values[0];
    const qint64 height = qint64(values[3]) - values[1];
    if (width <= 0 || height <= 0 || width > 100000 || height > 100000)
        return false;
    rect = QRect(values[0], values[1], static_cast<int>(width), static_cast<int>(height));
    show = values[4];
    return true;
}

// ---- The frame -----------------------------------------------------------------------

CMainFrame::CMainFrame(std::function<CQuorvelDoc*()> document)
    : m_document(document ? std::move(document) : std::function<CQuorvelDoc*()>([] { return g_pDoc; }))
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QStringLiteral("Quorvel"));
    m_commands.FillMenuBar(*menuBar());
    m_pDebugMenu = m_commands.BuildMenu(MENU_DEBUG, this);
    CreateToolBar();
    CreateStatusBar();
    m_pBalloon = new CBalloon(this);

    m_commands.RouteDocumentCommands(m_document, [] { return g_pView; });
    RouteFrameCommands();
    m_commands.SetBeforeCommand([this](int) { m_bContextMenu = false; });

    // The stored keys when they bind anything, else the built-in ones.
    CAccelTable table = BuiltInAccelerators();
    if (const std::optional<CAccelTable> custom = LoadCustomAccelerators()) {
        const bool usable = std::any_of(custom->begin(), custom->end(), [this](const CAccel& accel) {
            return !AccelToKeySequence(accel).isEmpty() && m_commands.Action(accel.cmd);
        });
        if (usable)
            table = *custom;
    }
    RebuildFrameAccelerators(table);
    RestorePlacement();

    // Toolbar and indicators follow the program's state when it falls idle
    // after input. Each update asks the program's state, not the X server:
    // were it to run each time the loop waits, anything that wakes the loop
    // (a timer, a reply) would run it again and the window would never idle.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        m_idleConnection = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_bIdleUpdateDue)
                OnIdleUpdate();
        });
    }

    // End of the desktop session: a last recovery copy that outlives the process.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [](QSessionManager&) { theApp.EndSession(); });
    }
    if (!g_pMainFrame)
        g_pMainFrame = this;
}

CMainFrame::~CMainFrame()
{
    disconnect(m_idleConnection);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    if (g_pMainFrame == this)
        g_pMainFrame = nullptr;
}

void CMainFrame::CreateToolBar()
{
    m_pToolBar = addToolBar(QStringLiteral("Standard"));
    m_pToolBar->setObjectName(QStringLiteral("ToolBar128"));
    // The buttons show their command's image; the name is in the tooltip.
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_commands.FillToolBar(*m_pToolBar);

    // The board selector takes the place of the Select Board button.
    QAction* placeholder = m_commands.Action(ID_SELECT_BOARD_PLACEHOLDER);
    m_pSelector = new QComboBox(m_pToolBar);
    m_pSelector->setObjectName(QStringLiteral("BoardSelector"));
    // The labels are a list the document hands over whole: a list model
    // takes it as it is, where the combo box's own model makes an item of
    // every label (a noticeable time at a start with thousands of boards).
    m_pSelector->setModel(new QStringListModel(m_pSelector));
    m_pSelector->setFixedWidth(SELECTOR_WIDTH);
    // Its width is fixed: the size hints need not measure every label, which
    // took a noticeable time at each start with thousands of boards.
    m_pSelector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pSelector->setMinimumContentsLength(SELECTOR_MIN_CHARS);
    m_pSelector->setToolTip(QStringLiteral("Select Board"));
    m_pSelector->setProperty("commandId", ID_BOARD_SELECTOR);
    m_pToolBar->insertWidget(placeholder, m_pSelector);
    m_pToolBar->removeAction(placeholder);
    connect(m_pSelector, &QComboBox::activated, this, &CMainFrame::OnSelectorActivated);
}

void CMainFrame::CreateStatusBar()
{
    static const char* const kIndicators[PANE_COUNT] = {"", " ", "MOD", "CAP", "NUM", "SCRL"};
    QStatusBar* bar = statusBar();
    for (int pane = 0; pane < PANE_COUNT; ++pane) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("Pane%1").arg(pane));
        if (pane <= PANE_BLANK) {
            label->setMinimumWidth(PANE_WIDTH);
            if (pane == PANE_BLANK)
                label->setText(QStringLiteral(" "));
            bar->addWidget(label, pane == PANE_MESSAGE ? 1 : 0);
        } else {
            // An indicator keeps the width of its text while it shows blank.
            label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QLatin1String(kIndicators[pane])) + 8);
            label->setAlignment(Qt::AlignCenter);
            bar->addPermanentWidget(label);
        }
        m_panes.push_back(label);
    }
}

QString CMainFrame::PaneText(int pane) const
{
    return pane >= 0 && pane < static_cast<int>(m_panes.size()) ? m_panes[pane]->text() : QString();
}

void CMainFrame::SetViewWidget(QWidget* widget)
{
    m_pView = widget;
    setCentralWidget(widget);
}

void CMainFrame::RouteFrameCommands()
{
    m_commands.SetHandler(ID_APP_EXIT, [this](int) { close(); });
    m_commands.SetHandler(ID_CONTEXT_HELP, [](int) { QWhatsThis::enterWhatsThisMode(); });
}

bool CMainFrame::IsContextHelpMode() const
{
    return QWhatsThis::inWhatsThisMode();
}

// ---- Messages ------------------------------------------------------------------------

void CMainFrame::ShowMessage(const QString& text, int mode)
{
    QStatusBar* bar = statusBar();
    const bool haveBar = bar != nullptr;
    if (text.isEmpty())
        mode = MSG_STATUS;
    if (mode == MSG_BOTH)
        mode = MSG_STATUS_OR_BALLOON;
    if (mode == MSG_STATUS_OR_BALLOON) {
        if (!haveBar)
            mode = MSG_BALLOON;
        else if (!bar->isHidden())
            mode = MSG_STATUS;
        // A hidden status bar gets the text too, and the balloon shows it.
    }
    if (mode == MSG_BALLOON || mode == MSG_STATUS_OR_BALLOON)
        ShowBalloonAt(m_pView ? m_pView : static_cast<QWidget*>(this), text, BALLOON_DELAY_MS);
    if ((mode == MSG_STATUS || mode == MSG_STATUS_OR_BALLOON) && haveBar) {
        m_panes[PANE_MESSAGE]->setText(text);
        if (mode == MSG_STATUS)
            m_pBalloon->Hide();
    }
}

void CMainFrame::ShowBalloonAt(QWidget* anchor, const QString& text, int milliseconds)
{
    // The tip points a little into the window it speaks of.
    m_pBalloon->SetAnchor(anchor, QPoint(anchor->width() / 8, 8));
    m_pBalloon->SetDelay(milliseconds);
    m_pBalloon->Show(text);
}

void CMainFrame::HideBalloon()
{
    m_pBalloon->Hide();
}

bool CMainFrame::ShowToolbarBalloon(int commandId, const QString& text, int milliseconds)
{
    QAction* action = m_commands.Action(commandId);
    QWidget* button = action ? m_pToolBar->widgetForAction(action) : nullptr;
    if (m_pToolBar->isHidden() || !button)
        return false;
    ShowBalloonAt(button, text, milliseconds);
    return true;
}

void CMainFrame::ShowUndoRedoTip(int command)
{
    OnIdleUpdate();
    QAction* action = m_commands.Action(command);
    QWidget* button = action ? m_pToolBar->widgetForAction(action) : nullptr;
    if (button && !m_pToolBar->isHidden())
        QToolTip::showText(button->mapToGlobal(QPoint(0, button->height())), action->toolTip(), button);
}

// ---- Board selector --------------------------------------------------------------------

void CMainFrame::FillBoardSelector(const QStringList& labels, int current)
{
    const QSignalBlocker blocker(m_pSelector);
    static_cast<QStringListModel*>(m_pSelector->model())->setStringList(labels);
    m_pSelector->setCurrentIndex(current >= 0 && current < labels.size() ? current : -1);
}

void CMainFrame::SpliceBoardSelector(int index, const QStringList& inserted, const QStringList& following,
                                     int current)
{
    const QSignalBlocker blocker(m_pSelector);
    m_pSelector->insertItems(std::clamp(index, 0, m_pSelector->count()), inserted);
    const int first = index + int(inserted.size());
    for (int k = 0; k < following.size() && first + k < m_pSelector->count(); ++k) {
        if (m_pSelector->itemText(first + k) != following[k])
            m_pSelector->setItemText(first + k, following[k]);
    }
    m_pSelector->setCurrentIndex(current >= 0 && current < m_pSelector->count() ? current : -1);
}

void CMainFrame::SelectBoardInSelector(int index)
{
    const QSignalBlocker blocker(m_pSelector);
    m_pSelector->setCurrentIndex(index >= 0 && index < m_pSelector->count() ? index : -1);
}

void CMainFrame::OnSelectorActivated(int index)
{
    m_bContextMenu = false;
    CQuorvelDoc* doc = m_document();
    if (!doc)
        return;
    if (index != doc->m_nCurGame)
        doc->SetCurrentBoard(index, SCB_NAVIGATE);
    else
        CViewHost::Current().UpdateAllViews(*doc, 0x4000);
}

// ---- Debug menu, accelerators ------------------------------------------------------------

bool CMainFrame::IsDebugMenuShown() const
{
    return menuBar()->actions().contains(m_pDebugMenu->menuAction());
}

bool CMainFrame::ToggleDebugMenu()
{
    QMenuBar* bar = menuBar();
    bool added = false;
    if (IsDebugMenuShown()) {
        bar->removeAction(m_pDebugMenu->menuAction());
    } else {
        const QList<QAction*> menus = bar->actions();
        bar->insertMenu(menus.isEmpty() ? nullptr : menus.last(), m_pDebugMenu);
        added = true;
    }
    bar->update();
    return added;
}

void CMainFrame::BindDebugMenuKey()
{
    delete m_pDebugKey;
    m_pDebugKey = nullptr;
    // Ctrl+D shows and hides the Debug menu unless a command holds the key
    // (one key, one binding).
    const QKeySequence keys(Qt::ControlModifier | Qt::Key_D);
    if (m_commands.CommandOfKey(keys) != 0)
        return;
    m_pDebugKey = new QShortcut(keys, this);
    m_pDebugKey->setAutoRepeat(false);
    connect(m_pDebugKey, &QShortcut::activated, this, [this] { ToggleDebugMenu(); });
}

void CMainFrame::RebuildFrameAccelerators(const CAccelTable& table)
{
    // An embedded start would keep only its menu's commands; on Linux there
    // is no embedding, so the table goes in unchanged.
    m_commands.InstallAccelerators(table, *this);
    BindDebugMenuKey();
    UpdateWindowAccelerators(table);
}

void CMainFrame::UpdateWindowAccelerators(const CAccelTable& table)
{
    // The source windows take the keys of the commands on their toolbar.
    CSourceDialog::Shortcuts keys;
    if (const std::optional<CAccelTable> kept = FilterAccelerators(table, CSourceDialog::ToolBarCommands())) {
        for (const CAccel& accel : *kept)
            keys.emplace_back(AccelToKeySequence(accel), accel.cmd);
    }
    SourceWindows::SetShortcuts(keys);
}

// ---- Idle ----------------------------------------------------------------------------------

QString CMainFrame::LockKeyText(int pane)
{
    static const char* const kTexts[] = {"CAP", "NUM", "SCRL"};
    if (pane < PANE_CAP || pane > PANE_SCRL)
        return QString();
    const std::optional<bool> on = Kit::LockKeyState(static_cast<Kit::LockKey>(pane - PANE_CAP));
    return on.value_or(false) ? QString::fromLatin1(kTexts[pane - PANE_CAP]) : QString();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (IsIdleInputEvent(event->type()))
        m_bIdleUpdateDue = true;
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::OnIdleUpdate()
{
    ++m_nIdleUpdates;
    m_bIdleUpdateDue = false;
    m_commands.UpdateActions(m_pToolBar->actions());
    CQuorvelDoc* doc = m_document();
    // The board selector is worth a look only with boards to choose from.
    if (m_pSelector) {
        CCmdUI selector(ID_BOARD_SELECTOR);
        if (doc)
            doc->OnUpdateBoardSelector(selector);
        else
            selector.Enable(false);
        if (m_pSelector->isEnabled() != selector.m_bEnabled)
            m_pSelector->setEnabled(selector.m_bEnabled);
    }
    // Undo and Redo tips name the step they would take.
    for (int command : {int(CQuorvelDoc::ID_EDIT_UNDO), int(CQuorvelDoc::ID_EDIT_REDO)}) {
        QAction* action = m_commands.Action(command);
        const QString label = doc ? doc->GetUndoRedoLabel(command) : QString();
        const QString tip = label.isNull() ? action->iconText() : QStringLiteral("%1 %2").arg(action->iconText(), label);
        if (action->toolTip() != tip)
            action->setToolTip(tip);
    }
    const QString mod = doc && doc->IsModified() ? QStringLiteral("MOD") : QString();
    if (m_panes[PANE_MOD]->text() != mod)
        m_panes[PANE_MOD]->setText(mod);
    for (int pane = PANE_CAP; pane <= PANE_SCRL; ++pane) {
        const QString text = LockKeyText(pane);
        if (m_panes[pane]->text() != text)
            m_panes[pane]->setText(text);
    }
}

// ---- Closing, placement ------------------------------------------------------------------

bool CMainFrame::SaveModified()
{
    CQuorvelDoc* doc = m_document();
    if (!doc || !doc->IsModified())
        return true;
    const QString path = doc->GetPathName();
    const QString title = path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path).fileName();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Quorvel"), QStringLiteral("Save changes to %1?").arg(title),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    const int result = RunModalDialog(box);
    QAbstractButton* clicked = box.clickedButton();
    const QMessageBox::StandardButton answer =
        clicked ? box.standardButton(clicked) : static_cast<QMessageBox::StandardButton>(result);
    switch (answer) {
    case QMessageBox::Yes:
        // Without a way to save, nothing is lost by going on: stop instead.
        return m_save && m_save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void CMainFrame::BeginHold(std::function<void()> stop)
{
    if (m_nHeld++ == 0) {
        m_stopHold = std::move(stop);
        m_bCloseAfterHold = false;
    }
    m_commands.Hold();
    m_pSelector->setEnabled(false);
}

void CMainFrame::EndHold()
{
    if (m_nHeld == 0)
        return;
    m_commands.Release();
    if (--m_nHeld > 0)
        return;
    m_stopHold = nullptr;
    m_pSelector->setEnabled(true);
    OnIdleUpdate();
    activateWindow();
    // The close asked for during the hold, now that whatever held the
    // window has unwound: from the event loop, not from inside the run.
    if (m_bCloseAfterHold) {
        m_bCloseAfterHold = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_nHeld > 0) {
        // The run still uses the document: it stops first.
        m_bCloseAfterHold = true;
        if (m_stopHold)
            m_stopHold();
        event->ignore();
        return;
    }
    // ---- View commands ----
    // The window closes as the user placed it, not as full screen left it.
    if (auto* widget = dynamic_cast<CViewWidget*>(m_pView)) {
        if (auto* view = dynamic_cast<CEditingView*>(widget->GetView()); view && view->IsFullScreen())
            view->OnViewFullScreen();
    }
    if (!SaveModified()) {
        event->ignore();
        return;
    }
    HideBalloon();
    SavePlacement();
    event->accept();
}

void CMainFrame::moveEvent(QMoveEvent* event)
{
    HideBalloon();
    QMainWindow::moveEvent(event);
}

void CMainFrame::RestorePlacement(int appShow)
{
    CPlacementRequest request;
    QRect saved;
    int savedShow = SW_SHOWNORMAL;
    if (ParseWindowPlacement(CProfile::GetString(kWorkspace, kPlacement), saved, savedShow)) {
        request.saved = saved;
        request.savedShow = savedShow;
    }
    request.appShow = appShow;
    for (QScreen* screen : QGuiApplication::screens())
        request.workAreas.push_back(screen->availableGeometry());
    const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
    const int screenDpi = CPrinterHost::Current().GetScreenDPI().x;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    request.defaultSize =
        DefaultFrameSize(metrics.physWidth, metrics.dpiX, screenDpi, scrollBar, menuBar()->sizeHint().height());

    const CPlacement placement = ComputePlacement(request);
    resize(placement.size);
    if (!placement.useDefaultPosition)
        move(placement.position);
    if (placement.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);

    const QByteArray state = QByteArray::fromHex(CProfile::GetString(kWorkspace, kBarState).toLatin1());
    if (!state.isEmpty())
        restoreState(state);
}

void CMainFrame::FitDefaultSizeToPage()
{
    QRect saved;
    int savedShow = SW_SHOWNORMAL;
    if (!ParseWindowPlacement(CProfile::GetString(kWorkspace, kPlacement), saved, savedShow))
        RestorePlacement();
}

void CMainFrame::SavePlacement()
{
    const bool maximized = isMaximized();
    const QRect rect = maximized ? normalGeometry() : geometry();
    CProfile::WriteString(kWorkspace, kPlacement, FormatWindowPlacement(rect, maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL));
    CProfile::WriteString(kWorkspace, kBarState, QString::fromLatin1(saveState().toHex()));
}
