/*
 * Shows a text read-only and keeps a list of boards in step with the caret, linking the two
 * through one ordered list of offsets. SetBoardText stores text, offsets and names; SelectBoard
 * turns a board index into a selected range; UpdateCommands goes the other way, working the index
 * out from the selection and setting the selector and toolbar states. Index -1 is the text before
 * the first board, so a selector entry is the index plus one. At the end, SourceWindows keeps one
 * window slot per mode and the shared key list, so keys set before a window exists still reach it.
 */
#include "app/dialogs/SourceDialog.h"

#include "app/dialogs/FindDialog.h"
#include "app/dialogs/TextDialog.h"
#include "app/dialogs/ToolWindowSlot.h"
#include "document/QuorvelDoc.h"
#include "model/TextHelpers.h"
#include "platform/Profile.h"
#include "widgets/Balloon.h"
#include "widgets/CommandIcons.h"
#include "widgets/KitServices.h"
#include "widgets/QVToolBar.h"
#include "widgets/SizeBox.h"
#include "widgets/TextLineView.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QShortcut>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <climits>

namespace {

constexpr int kToolBarHeight = 32;

QString ModeTitle(int mode)
{
    return mode == CSourceDialog::MODE_NEW_PBN ? QStringLiteral("View New PBN") : QStringLiteral("View Source");
}

} // namespace

// A mode other than MODE_NEW_PBN counts as MODE_SOURCE. m_nMode is declared before m_nSelectorId
// and so is initialized first, which the selector's id relies on.
CSourceDialog::CSourceDialog(int mode, QWidget* parent)
    : QDialog(parent, Qt::Window),
      m_nMode(mode == MODE_NEW_PBN ? MODE_NEW_PBN : MODE_SOURCE),
      m_nSelectorId(m_nMode == MODE_NEW_PBN ? ID_SELECT_NEW_PBN_BOARD : ID_SELECT_SOURCE_BOARD)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(GetModeTitle());
    resize(560, 420);

    m_pToolBar = new CQVToolBar(QStringLiteral("Source"), this);
    m_pToolBar->setObjectName(QStringLiteral("121"));
    // The buttons show their command's image, as on the main toolbar; the
    // name is in the tooltip.
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_pToolBar->setIconSize(QSize(16, 16));
    // The id stored as the action's data is what Action() searches for. UpdateCommands uses the
    // Copy, Previous and Next actions without a null check, so those three must be added here
    // before it first runs.
    const auto add = [this](int id, const QString& text, const QString& tip, void (CSourceDialog::*slot)()) {
        QAction* action = m_pToolBar->addAction(CommandIcon(id), text);
        action->setData(id);
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(ID_FIND, QStringLiteral("Find"), QStringLiteral("Find"), &CSourceDialog::OnFind);
    add(ID_COPY, QStringLiteral("Copy"), QStringLiteral("Copy"), &CSourceDialog::OnCopy);
    m_pToolBar->addSeparator();
    m_pSelector = new QComboBox(m_pToolBar);
    m_pSelector->setObjectName(QString::number(m_nSelectorId));
    m_pSelector->setToolTip(QStringLiteral("Select Board"));
    m_pSelector->setStatusTip(QStringLiteral("Select text for the selected board"));
    m_pSelector->setFixedWidth(96);
    // Its width is fixed: filling it with thousands of boards measures no label.
    m_pSelector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pSelector->setMinimumContentsLength(8);
    // addWidget wraps the combo box in an action of its own; that action carries the selector's
    // id, so Action() can find it like the buttons.
    QAction* selector = m_pToolBar->addWidget(m_pSelector);
    selector->setData(m_nSelectorId);
    selector->setIcon(CommandIcon(ID_SELECT_BOARD_IMAGE));
    selector->setText(QStringLiteral("Select Board"));
    add(ID_PREVIOUS, QStringLiteral("Previous"), QStringLiteral("Previous Board"), &CSourceDialog::OnPrevious);
    add(ID_NEXT, QStringLiteral("Next"), QStringLiteral("Next Board"), &CSourceDialog::OnNext);
    QAction* help = m_pToolBar->addAction(CommandIcon(ID_HELP), QStringLiteral("Help"));
    help->setToolTip(QStringLiteral("Help"));
    help->setData(int(ID_HELP));
    connect(help, &QAction::triggered, this, [] { Kit::ShowHelp(0x20000 + IDD); });
    m_pToolBar->setGeometry(0, 0, 560, kToolBarHeight);

    // The text is shown line by line straight from the string: a document of
    // thousands of boards is shown and replaced at once.
    m_pEdit = new CTextLineView(this);
    m_pEdit->setObjectName(QString::number(IDC_TEXT));
    m_pEdit->setFont(DialogMonospaceFont());
    m_pEdit->setGeometry(0, kToolBarHeight, 560, 420 - kToolBarHeight);

    // The activated signal comes from the user's choice and not from setCurrentIndex, so the
    // updates made in code do not come back here. Entry 0 is the header: entry 3 selects board 2.
    // Choosing the board already current leaves the selection alone and just returns the focus to
    // the text.
    connect(m_pSelector, &QComboBox::activated, this, [this](int entry) {
        if (entry - 1 != m_nCurrent)
            SelectBoard(entry - 1);
        m_pEdit->setFocus();
    });
    m_pEdit->SetSelectionListener([this] { UpdateCommands(); });

    new CSizeBox(*this, {{IDC_TEXT, CSizeBox::SB_FILL}}, GetModeTitle(), true);
    // The "(Header)" entry has to exist before UpdateCommands makes entry 0 current.
    FillSelector();
    UpdateCommands();
    m_pEdit->setFocus();
}

CSourceDialog::~CSourceDialog() = default;

QString CSourceDialog::GetModeTitle() const
{
    return ModeTitle(m_nMode);
}

// Returns nullptr when no action carries the command, which SetShortcuts relies on to skip foreign
// commands. A separator has no data and reads as 0, so 0 cannot serve as a command id.
QAction* CSourceDialog::Action(int command) const
{
    for (QAction* action : m_pToolBar->actions()) {
        if (action->data().toInt() == command)
            return action;
    }
    return nullptr;
}

// Both ends are allowed, since a caret may stand after the last character: with 100 characters, -5
// gives 0 and 250 gives 100.
int CSourceDialog::EditPosition(int offset) const
{
    return static_cast<int>(std::clamp<qsizetype>(offset, 0, m_pEdit->Text().size()));
}

void CSourceDialog::SetBoardText(const QString* text, const std::vector<int>& offsets, const QStringList& names,
                                 const QString& title)
{
    const bool present = text != nullptr;
    const qsizetype length = present ? text->size() : 0;
    // Offsets come from the document: kept inside the text and in order.
    const std::size_t oldCount = m_offsets.size();
    m_offsets.clear();
    if (present) {
        const int end = static_cast<int>(std::min<qsizetype>(length, INT_MAX));
        int previous = 0;
        for (const int offset : offsets) {
            // Each offset is raised to the one before it and cut at the text's end: with 100
            // characters, 10, 5, 250 become 10, 10, 100. The halving in UpdateCommands depends on
            // this order, and previous never passes end, as std::clamp requires.
            previous = std::clamp(offset, previous, end);
            m_offsets.push_back(previous);
        }
    }
    QStringList list = present ? names : QStringList();
    // Boards without a name get an empty one, so each offset has an entry. Surplus names stay in
    // the list, and FillSelector leaves them out.
    while (list.size() < static_cast<qsizetype>(m_offsets.size()))
        list.append(QString());
    // A change to a board's text mostly leaves the names as they were: the
    // selector of thousands of boards is filled again only when they differ.
    const bool sameNames = oldCount == m_offsets.size() && list == m_names;
    m_names = std::move(list);
    if (!sameNames)
        FillSelector();
    setWindowTitle((title.isEmpty() ? QString() : title + QStringLiteral(" - "))
                   + QStringLiteral("%1 - Quorvel").arg(GetModeTitle()));

    // Both are read before the text is replaced, because SelectBoard below changes the current
    // board and scrolls to that board's first line. The saved line is put back last for the same
    // reason.
    const int firstLine = m_pEdit->FirstVisibleLine();
    const int board = m_nCurrent;
    // The edit shares the string: nothing of a long text is copied.
    m_pEdit->SetText(present ? *text : QString());
    // A board past the new end falls back to the last one: board 4 becomes 2 when three boards
    // remain. With no boards the result is -1, the header.
    SelectBoard(std::min(board, GetBoardCount() - 1));
    m_pEdit->SetFirstVisibleLine(firstLine);
}

void CSourceDialog::PostRefresh(std::function<void()> refresh)
{
    // A refresh still held here means a call is already queued, so replacing the function is
    // enough. The queued call has this window as its context and is dropped if the window is
    // destroyed first.
    const bool posted = static_cast<bool>(m_refresh);
    m_refresh = std::move(refresh);
    if (posted)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The function is taken out and the member cleared before it runs, so a PostRefresh
            // made from inside the refresh queues a new call instead of being taken for one still
            // waiting.
            const std::function<void()> run = std::move(m_refresh);
            m_refresh = nullptr;
            if (run)
                run();
        },
        Qt::QueuedConnection);
}

// Rebuilds the list as the header plus one entry per board. Afterwards the header is the current
// entry, until SelectBoard or UpdateCommands sets the right one.
void CSourceDialog::FillSelector()
{
    const QSignalBlocker blocker(m_pSelector);
    m_pSelector->clear();
    m_pSelector->addItem(QStringLiteral("(Header)"));
    m_pSelector->addItems(m_names.mid(0, static_cast<qsizetype>(m_offsets.size())));
}

// With offsets 40 and 90 in a text of 150, index -1 gives [0, 40), 0 gives [40, 90) and 1 gives
// [90, 150). Without boards the header covers the whole text.
std::pair<int, int> CSourceDialog::BoardRange(int index) const
{
    const int count = GetBoardCount();
    const int length = static_cast<int>(m_pEdit->Text().size());
    const int start = index < 0 || index >= count ? 0 : m_offsets[static_cast<std::size_t>(index)];
    int end = length;
    if (index < 0)
        end = count > 0 ? m_offsets.front() : length;
    else if (index + 1 < count)
        end = m_offsets[static_cast<std::size_t>(index) + 1];
    return {EditPosition(start), EditPosition(end)};
}

// An index outside the boards selects the header. The closing UpdateCommands works the current
// board out again from the new selection, so the selection has to be set before it.
void CSourceDialog::SelectBoard(int index)
{
    if (index < -1 || index >= GetBoardCount())
        index = -1;
    const auto [start, end] = BoardRange(index);
    m_pEdit->SetSelection(start, end);
    // The board's first line at the top of the window.
    m_pEdit->SetFirstVisibleLine(m_pEdit->LineOf(start));
    m_pEdit->horizontalScrollBar()->setValue(0);
    m_nCurrent = index;
    const QSignalBlocker blocker(m_pSelector);
    m_pSelector->setCurrentIndex(index + 1);
    UpdateCommands();
}

// The name list can be longer than the board list, so a name found beyond the last board also
// leads to the header.
void CSourceDialog::SelectBoardByName(const QString& name)
{
    const qsizetype found = m_names.indexOf(name);
    SelectBoard(found >= 0 && found < GetBoardCount() ? static_cast<int>(found) : -1);
}

void CSourceDialog::UpdateCommands()
{
    // The selector follows the caret: the boards that begin at or before the
    // selection's start.
    const int start = m_pEdit->SelectionStart();
    int boards = 0;
    // A selection that ends at 0 is the header even if the first board starts at 0. Without this
    // test that board would count as begun, and the header, whose range is then empty, could never
    // be current.
    if (m_pEdit->SelectionEnd() > 0) {
        // Offsets are in order: the count is found by halving.
        int lo = 0;
        int hi = GetBoardCount();
        while (lo < hi) {
            // Boards below lo begin at or before start, those from hi on begin after it. With
            // offsets 0, 50, 120 and start 60: mid 1 moves lo to 2, mid 2 moves hi to 2, so two
            // boards have begun and board 1 is current.
            const int mid = (lo + hi) / 2;
            if (EditPosition(m_offsets[static_cast<std::size_t>(mid)]) <= start)
                lo = mid + 1;
            else
                hi = mid;
        }
        boards = lo;
    }
    m_nCurrent = boards - 1;
    // While the drop-down list is open its current entry is left alone, so the choice being made
    // is not moved.
    if (!m_pSelector->view()->isVisible()) {
        const QSignalBlocker blocker(m_pSelector);
        m_pSelector->setCurrentIndex(boards);
    }
    m_pSelector->setEnabled(GetBoardCount() > 0);
    Action(ID_COPY)->setEnabled(m_pEdit->HasSelection());
    // Previous is still enabled on board 0, since it leads from there to the header.
    Action(ID_PREVIOUS)->setEnabled(m_nCurrent >= 0);
    Action(ID_NEXT)->setEnabled(m_nCurrent < GetBoardCount() - 1);
}

void CSourceDialog::OnCopy()
{
    m_pEdit->Copy();
}

void CSourceDialog::OnPrevious()
{
    if (m_nCurrent >= 0)
        SelectBoard(m_nCurrent - 1);
}

void CSourceDialog::OnNext()
{
    if (m_nCurrent < GetBoardCount() - 1)
        SelectBoard(m_nCurrent + 1);
}

void CSourceDialog::OnFind()
{
    // The dialog is made on first use and then reused. The member is a QPointer, so if the dialog
    // is destroyed it reads as null and the next call builds a new one from the saved settings.
    if (!m_pFindDialog) {
        const QString section = GetModeTitle() + QStringLiteral(" Find");
        const QString findString = CProfile::GetString(section, QStringLiteral("FindString"));
        const int flags = CProfile::GetInt(section, QStringLiteral("FindFlags"), FIND_DOWN);
        const int flagsQV = CProfile::GetInt(section, QStringLiteral("FindFlagsQV"), 0);
        m_pFindDialog = new CQVFindDialog(
            section, findString, flags, (flagsQV & CQVFindDialog::OPT_SEARCH_HIDDEN) | CQVFindDialog::OPT_HIDE_SEARCH_HIDDEN,
            [this, section](const CQuorvelDoc::CFindRequest& request) {
                // A request that only reports the dialog's end is neither saved nor searched for.
                // Otherwise the settings are stored before the search, so they are kept even when
                // nothing is found.
                if (request.m_bTerminating)
                    return;
                CProfile::WriteString(section, QStringLiteral("FindString"), request.m_strFindWhat);
                CProfile::WriteInt(section, QStringLiteral("FindFlags"), request.m_nFlags & 0x7);
                CProfile::WriteInt(section, QStringLiteral("FindFlagsQV"), request.m_nFlagsQV & CQVFindDialog::OPT_SEARCH_HIDDEN);
                m_pFindDialog->SelectFindText();
                Search(request.m_strFindWhat, request.m_nFlags);
            },
            this);
        m_pFindDialog->setWindowTitle(QStringLiteral("Find - ") + GetModeTitle());
    }
    m_pFindDialog->SelectFindText();
}

bool CSourceDialog::Search(const QString& findWhat, int flags)
{
    const QString pattern = SuitEscapesToSymbols(findWhat);
    const QString& text = m_pEdit->Text();
    const bool down = (flags & FIND_DOWN) != 0;
    // Searching down starts after the selection and searching up before it, so a repeated search
    // moves on from the match just selected.
    int found = FindTextMatch(pattern, text, down ? m_pEdit->SelectionEnd() : m_pEdit->SelectionStart(), flags);
    // Nothing was found on the way to the end, so the search wraps round once and starts again
    // from the opposite end of the text.
    if (found < 0)
        found = FindTextMatch(pattern, text, down ? 0 : static_cast<int>(text.size()), flags);
    if (found < 0) {
        if (!m_pBalloon) {
            m_pBalloon = new CBalloon(this);
            m_pBalloon->setObjectName(QStringLiteral("NotFound"));
        }
        QWidget* anchor = m_pFindDialog ? static_cast<QWidget*>(&m_pFindDialog->FindWhat()) : m_pEdit;
        m_pBalloon->SetAnchor(anchor, QPoint(anchor->width() / 2, anchor->height()));
        m_pBalloon->Show(QStringLiteral("Not Found\nThe specified text was not found"));
        return false;
    }
    // The length comes from the converted pattern, not from what was typed: a pattern of 5
    // characters found at 20 selects [20, 25).
    m_pEdit->SetSelection(found, found + static_cast<int>(pattern.size()));
    m_pEdit->EnsureVisible(found + static_cast<int>(pattern.size()));
    return true;
}

void CSourceDialog::SetShortcuts(const Shortcuts& shortcuts)
{
    // The old shortcuts go first: two enabled shortcuts on the same keys in one window are
    // ambiguous to Qt, and neither would emit activated.
    for (QShortcut* shortcut : m_shortcuts)
        delete shortcut;
    m_shortcuts.clear();
    for (const auto& [keys, command] : shortcuts) {
        QAction* action = Action(command);
        if (!action || keys.isEmpty())
            continue;
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        // Triggering a disabled action does nothing, so the keys obey the states set by
        // UpdateCommands.
        connect(shortcut, &QShortcut::activated, action, &QAction::trigger);
        m_shortcuts.push_back(shortcut);
    }
}

void CSourceDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CSourceDialog::hideEvent(QHideEvent* event)
{
    // However the window comes to be hidden, its Find dialog goes with it; it is kept for the next
    // time.
    if (m_pFindDialog)
        m_pFindDialog->hide();
    QDialog::hideEvent(event);
}

void CSourceDialog::reject()
{
    // The close box hides the window; the document shows it again.
    hide();
}

// ---- The main window's source windows ---------------------------------------------------

namespace SourceWindows {
namespace {

// The array is built on the first call. Modes map to slots as in the constructor: everything but
// MODE_NEW_PBN shares slot 0.
TToolWindowSlot<CSourceDialog>& Slot(int mode)
{
    static TToolWindowSlot<CSourceDialog> windows[2];
    return windows[mode == CSourceDialog::MODE_NEW_PBN ? 1 : 0];
}

constexpr int kModes[] = {CSourceDialog::MODE_SOURCE, CSourceDialog::MODE_NEW_PBN};

CSourceDialog::Shortcuts& Keys()
{
    static CSourceDialog::Shortcuts keys;
    return keys;
}

} // namespace

CSourceDialog* Window(int mode)
{
    return Slot(mode).Get();
}

CSourceDialog& Ensure(int mode)
{
    // The function passed in builds the window under the slot's parent and gives it the stored
    // keys, so a window made late has the same shortcuts as one made early.
    return Slot(mode).Ensure([mode](QWidget* parent) {
        auto* window = new CSourceDialog(mode, parent);
        window->SetShortcuts(Keys());
        return window;
    });
}

int State(int mode)
{
    const CSourceDialog* window = Slot(mode).Get();
    return !window ? 0 : window->isVisible() ? 2 : 1;
}

void Clear()
{
    for (int mode : kModes) {
        // Get, unlike Ensure, is given no way to build a window, so clearing touches just the
        // windows that exist.
        if (CSourceDialog* window = Slot(mode).Get())
            window->SetBoardText(nullptr, {}, {}, QString());
    }
}

void HideAll()
{
    for (int mode : kModes)
        Slot(mode).Hide();
}

void SetParent(QWidget* parent)
{
    for (int mode : kModes)
        Slot(mode).SetParent(parent);
}

void SetShortcuts(const CSourceDialog::Shortcuts& shortcuts)
{
    // Stored first for windows made later, then handed to those already there.
    Keys() = shortcuts;
    for (int mode : kModes) {
        if (CSourceDialog* window = Slot(mode).Get())
            window->SetShortcuts(shortcuts);
    }
}

} // namespace SourceWindows
