#pragma once
// The source windows: View > Source shows the text of the file as it was
// loaded, View > New PBN the text the program would write now, board by
// board, read-only. Each is one modeless window with a small toolbar (Find,
// Copy, a board selector, Previous and Next); closing it only hides it.

#include "app/dialogs/FindDialog.h"

#include <QtCore/QPointer>
#include <QtGui/QKeySequence>
#include <QtWidgets/QDialog>

#include <functional>
#include <utility>
#include <vector>

class CBalloon;
class CQVToolBar;
class QAction;
class QComboBox;
class CTextLineView;
class QShortcut;

class CSourceDialog : public QDialog
{
public:
    enum : int { MODE_SOURCE = 0, MODE_NEW_PBN = 1 };
    enum : int {
        IDD = 242,
        IDC_TEXT = 1056,
        ID_FIND = 57636,
        ID_COPY = 57634,
        ID_SELECT_SOURCE_BOARD = 33125,
        ID_SELECT_NEW_PBN_BOARD = 122,
        ID_PREVIOUS = 32772,
        ID_NEXT = 32771,
        ID_HELP = 57670,
        // The command whose image the board selector shows.
        ID_SELECT_BOARD_IMAGE = 32976,
    };
    using Shortcuts = std::vector<std::pair<QKeySequence, int>>;
    // The commands of the toolbar that keys may run.
    static std::vector<int> ToolBarCommands() { return {ID_FIND, ID_COPY, ID_PREVIOUS, ID_NEXT}; }

    explicit CSourceDialog(int mode, QWidget* parent = nullptr);
    ~CSourceDialog() override;

    int GetMode() const { return m_nMode; }
    QString GetModeTitle() const;
    // Replaces the text with the offset (in the text, CR LF counting two)
    // and name of each board, keeping the first visible line and the board
    // shown; a null text empties the window. The window shares the string.
    void SetBoardText(const QString* text, const std::vector<int>& offsets, const QStringList& names,
                      const QString& title);
    // Runs refresh once the events queued now are handled; asked again
    // before then (a command may change the document in several steps), it
    // still runs once, the last one asked for.
    void PostRefresh(std::function<void()> refresh);
    // Selects a board (-1 the header) and scrolls it into view.
    void SelectBoard(int index);
    // The first board of the name, else the header.
    void SelectBoardByName(const QString& name);
    int GetCurrentBoard() const { return m_nCurrent; }
    int GetBoardCount() const { return static_cast<int>(m_offsets.size()); }
    // The main window's keys for the commands of this window's toolbar.
    void SetShortcuts(const Shortcuts& shortcuts);

    // Toolbar commands.
    void OnFind();
    void OnCopy();
    void OnPrevious();
    void OnNext();
    // Searches the text as the Find dialog asks; false (with a balloon and
    // a beep) when the pattern is nowhere.
    bool Search(const QString& pattern, int flags);
    // Brings the commands' states and the selector up to date with the caret.
    void UpdateCommands();

    CTextLineView& Edit() const { return *m_pEdit; }
    QComboBox& Selector() const { return *m_pSelector; }
    CQVToolBar& ToolBar() const { return *m_pToolBar; }
    CQVFindDialog* FindDialog() const { return m_pFindDialog; }
    CBalloon* NotFoundBalloon() const { return m_pBalloon; }
    QAction* Action(int command) const;
    // A text offset as a position in the edit: the edit shows the text as
    // it stands, CR LF and all, so only held inside the text.
    int EditPosition(int offset) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    void FillSelector();
    // Where a board's text lies in the edit: [start, end).
    std::pair<int, int> BoardRange(int index) const;

    int m_nMode;
    int m_nSelectorId;
    CTextLineView* m_pEdit = nullptr;
    CQVToolBar* m_pToolBar = nullptr;
    QComboBox* m_pSelector = nullptr;
    std::vector<int> m_offsets;         // board offsets in the text, clamped and in order
    QStringList m_names;
    int m_nCurrent = -1;
    QPointer<CQVFindDialog> m_pFindDialog;
    CBalloon* m_pBalloon = nullptr;
    std::vector<QShortcut*> m_shortcuts;
    std::function<void()> m_refresh;    // the refresh posted and not yet run
};

// The main window's two source windows, made on first use and kept (hidden
// when closed) while the program runs.
namespace SourceWindows {
CSourceDialog* Window(int mode);
CSourceDialog& Ensure(int mode);
// 0 none, 1 made but hidden, 2 shown.
int State(int mode);
// Empties both (the document emptied itself).
void Clear();
// Hides both and their Find dialogs.
void HideAll();
void SetParent(QWidget* parent);
// The keys of the main window, given to each window made from now on too.
void SetShortcuts(const CSourceDialog::Shortcuts& shortcuts);
} // namespace SourceWindows
