// The board view as the main window shows it: the laid-out pages of
// CQuorvelView plus what makes them editable in place (caret, keys, mouse,
// commentary clipboard). Batch runs keep the plain view; the program's window
// shows this one.
#pragma once

#include "view/QuorvelView.h"

#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtCore/qnamespace.h>

#include "model/TextStore.h"

#include <cstdint>
#include <functional>
#include <optional>

class CCmdUI;
class CPBNGame;
class CTextLayout;
// ---- Drag and drop ----
#include "model/CardSelection.h"

#include <QtCore/QSize>

class QColor;
class QDrag;
class QMimeData;
class QPainter;
class QFont;
class QFontDialog;
class QMainWindow;
class QWidget;

// ---- Mouse and hit testing ----
#include <QtCore/Qt>

// ---- Spelling and characters ----
class CCharMapDialog;
class CSpellCheck;
class CWndCompleteWord;
// ---- Hover popups and context menus ----
#include "model/CardSelection.h"

#include <QtCore/QPointer>

#include <vector>

class CHoverPopup;
class QMenu;
class QWidget;

class CBVObject;
class CCmdUI;
struct CCardSelection;

class CEditingView : public CQuorvelView
{
public:
    explicit CEditingView(CQuorvelDoc& doc, QObject* parent = nullptr);
    ~CEditingView() override;

    // ---- Mouse in commentary text ----
    // The text side of the mouse, called by the mouse handlers once the hit
    // test found a commentary section (kind 1, 3, 5 or 8) of board slot
    // `slot`; points are page coordinates. A click or double click returns
    // true when a selecting drag begins (the caller then captures the mouse
    // and sets the drag state); DragSelectTo moves the selection's caret end
    // while the button is held; EndSelectDrag stores the final selection when
    // the button is released. A click inside the selection leaves it as it
    // is: a move of the mouse with the button held drags the selected text
    // (MoveWithTextDragPress), a release puts the caret at the point.
    virtual bool ClickInCommentary(int kind, int slot, const QPoint& pagePoint, bool shift);
    virtual bool DoubleClickInCommentary(int kind, int slot, const QPoint& pagePoint, bool shift);
    virtual void DragSelectTo(const QPoint& pagePoint);
    virtual void EndSelectDrag();

    // ---- Mouse state ----
    // The commentary kind in which a captured text selection (or a drag that
    // began in this view) is under way, HIT_NOTHING when none, and its board
    // slot, -1 when none.
    static constexpr int HIT_NOTHING = 21;
    // Whether a hit kind is one of the four commentary sections.
    static constexpr bool IsCommentaryKind(int kind)
    {
        return kind == SECTION_EVENT_COMMENTARY || kind == SECTION_DIAGRAM_COMMENTARY
            || kind == SECTION_AUCTION_COMMENTARY || kind == SECTION_FINAL_COMMENTARY;
    }
    int m_nDragState = HIT_NOTHING;
    int m_nDragSlot = -1;

    // ---- In-place text editing ----
    // View flags of the editor.
    enum : std::uint32_t {
        VF_HAS_FOCUS = 0x4,
        VF_KEY_HANDLED = 0x100,     // the next character is not beeped
        VF_WORD_LIST = 0x400000,    // the Complete Word list is shown
    };
    // Edits: insert keeping the pending format, insert with it cleared
    // (pasted or dropped text), delete backward, delete forward; the flag
    // marks typing, which may merge into the step before.
    enum : int { EDIT_INSERT = 0, EDIT_PASTE = 1, EDIT_BACKSPACE = 2, EDIT_DELETE = 3 };
    enum : int { EDIT_TYPING = 0x4 };
    // Unhide modes of SelectText: show the section for good (an undo step),
    // for the while the selection is in it, or not at all.
    enum : int { UNHIDE_PERMANENT = 0, UNHIDE_TEMPORARY = 1, UNHIDE_NONE = 2 };
    // Commands of the in-place editor.
    enum : int {
        ID_FORMAT_BOLD = 32857,
        ID_FORMAT_ITALIC = 32859,
        ID_FORMAT_UNDERLINE = 32860,
        ID_INSERT_CLUB = 32892,
        ID_INSERT_DIAMOND = 32893,
        ID_INSERT_HEART = 32894,
        ID_INSERT_SPADE = 32895,
        ID_INSERT_BACKSLASH = 32897,
        ID_EDIT_DELETE = 32850,
        ID_EDIT_SELECT_ALL = 57642,
        ID_EDIT_CUT = 57635,
        ID_EDIT_COPY = 57634,
        ID_EDIT_PASTE = 57637,
    };

    // The commentary group (0-3) of a section kind, -1 for a section without.
    static int CommentaryGroup(int section);
    // Whether the selection's text can be edited here: not in full screen,
    // a current board, a style that shows commentary, a commentary section
    // that is shown.
    bool CanEditSection() const;
    // Whether a commentary section of a board can be edited in place.
    bool CanEditText(int section, const CPBNGame* game) const;
    // The commentary layout of a section (1, 3, 5, 8) of the board in a page
    // slot (-1 or an empty slot: the current board); null for other sections.
    CTextLayout* GetCommentary(int section, int slot = -1);
    // The layout a selection points into: the Event, a commentary, a note of
    // the Auction or Play; null otherwise.
    CTextLayout* GetSelectionText(const CTextSelection& selection);
    // The one entry for edits of the selection's text; one undo step per
    // command, typing merged into the typing step before it. False when
    // nothing changed (or the section cannot be edited: a beep).
    bool ApplyTextEdit(int kind, const QString& text, const QString& label, int flags);
    // One edit of a layout at the document's selection; whether it changed.
    bool EditCommentaryText(CTextLayout& layout, const QString& text, int kind);
    // Stores a text in the board: the Event, a note, a player's name, or the
    // commentary of the section's group.
    void SetSectionText(const CTextSelection& selection, const QString& text);
    // Measures one text block again after an edit and repaints what changed;
    // true when anything was repainted. heightChanged tells whether the
    // block's height on the screen changed.
    bool RelayoutTextBlock(CTextLayout& layout, bool& heightChanged);
    void RelayoutTextBlock(CTextLayout& layout) override;
    // Clamps and stores the selection; with updateRegion the selection
    // region is made again.
    void SetTextSelection(const CTextSelection& selection, bool updateRegion);
    // Moves the selection, maybe into another (hidden) section.
    void SelectText(const CTextSelection& selection, int unhideMode);
    bool AutoUnhide(int section, bool temporary);
    bool RevertAutoUnhide();
    int GetTemporarilyShownSection() const { return m_nUnhiddenSection; }

    // The region of a selection's characters in page coordinates (relative:
    // client coordinates); empty for a hidden section or an empty selection.
    QRegion GetSelectionRegion(const CTextSelection& selection, bool relative);
    void BuildSelectionRegion() override;
    // The caret's rectangle in client coordinates; false when there is none.
    bool GetCaretRect(CRect& rect);
    void UpdateCaret() override;
    const CRect& GetShownCaretRect() const { return m_rcCaret; }
    // Focus gained and lost (toOtherWindow: the focus went to a window that
    // is not the Complete Word list).
    void OnSetFocus();
    void OnKillFocus(bool toWordList = false);

    // Keys: typed text (Backspace, Tab and Enter as the characters 8, 9
    // and 13) and the caret keys (Qt key codes).
    void OnChar(const QString& text, int repeat = 1);
    void OnKeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false);
    void OnKeyUp(int key, Qt::KeyboardModifiers modifiers);

    // Format, Insert and Edit commands; label is the command's undo label.
    void OnFormatStyle(int id, const QString& label);
    void OnUpdateFormatStyle(CCmdUI& cmdUI);
    void OnInsertSuit(int id, const QString& label);
    void OnEditDelete(const QString& label);
    void OnUpdateEditDelete(CCmdUI& cmdUI);
    void OnEditSelectAll();
    // Enabled while the selection's section can be edited.
    void OnUpdateEditText(CCmdUI& cmdUI);

    // ---- Selection repaints ----
    // Paints a region (page coordinates) of the page now, highlighted when
    // it lies in the selection region.
    void PaintRegion(const QRegion& region);
    void RepaintRect(const CRect& rect);
    void UnhighlightSelection();
    void HighlightSelection(const CTextSelection& selection);
    void RepaintSelectionChange(const CTextSelection& oldSelection, const CTextSelection& newSelection);
    void InvalidateSelection() override;

    // ---- Commentary clipboard ----
    void OnUpdateEditCopy(CCmdUI& cmdUI);
    // Puts the selected text on the clipboard in all four text formats.
    bool OnEditCopy();
    void OnEditCut(const QString& label);
    void OnUpdateEditPaste(CCmdUI& cmdUI);
    void OnEditPaste();
    // The selected text of the current commentary in a clipboard format
    // (text/x-qvtext, text/rtf, text/html, text/plain); false when there is
    // none.
    bool RenderSelection(const QString& format, QByteArray& bytes);
    // Bytes of the private form made into a format's data.
    bool RenderSelectionData(const QByteArray& privateText, const QString& format, QByteArray& bytes) override;

    // ---- Spelling ----
    void RecheckGameSpelling(CPBNGame* game = nullptr);
    void RecheckPageSpelling() override;

    // The clock of the typing merge, in whole seconds of a steady clock;
    // tests set their own.
    std::function<std::int64_t()> m_clock;

private:
    // The font slot and section of a layout's text, and its origin on the
    // page (screen pixels, page coordinates); false when it is not shown.
    bool GetTextOrigin(CTextLayout& layout, CPoint& origin);
    // A measuring context for a layout's section.
    std::unique_ptr<CDrawText> MeasureContextFor(CTextLayout& layout);
    // The character under a page point in a commentary of a slot.
    bool CharAtPagePoint(int kind, int slot, const QPoint& pagePoint, int& index, bool& pastEnd);
    // The commentary the selection is in, laid out; null when none.
    CTextLayout* EditedLayout();
    // Lays a text out when the page has not.
    void EnsureLaidOut(CTextLayout& layout);
    // Writes a layout's text back into the board.
    void StoreLayoutText(CTextLayout& layout);
    // Writes back only the markup the last edit changed, into the board's
    // commentary in place; false when the whole text must be written.
    bool SpliceLayoutText(CTextLayout& layout);
    // Moves the caret for a key; false for a key that is no caret key.
    bool MoveCaretForKey(int key, bool ctrl, CTextSelection& sel, CTextLayout& layout);
    void ScrollSelectionIntoView(const CTextSelection& sel);
    std::int64_t Now() const;

    int m_nLastTypingPos = -1;
    // The change the last write-back of a commentary made, for the undo step.
    std::optional<CTextChange> m_writtenChange;
    std::int64_t m_nLastEditTime = 0;
    bool m_bEdited = false;             // an edit set m_nLastEditTime
    int m_nUnhiddenSection = 0;         // section shown for the while, 0 none
    int m_nUnhiddenBoard = -1;          // and its board
    CRect m_rcCaret;                    // the caret shown, client coordinates

public:
    // ---- Mouse and hit testing ----
    // What lies under a point of the window: the hit kind (0-8 the board's
    // sections, 10 label, 11 card table, 12 hand, 13 card, 14 call, 15 note,
    // 16 show/hide marker, 17 double-dummy table, 18 page header, 19 title
    // box or closing text, 20 page footer, 21 nothing, 22 played card), the
    // board slot under the point (-1 none), the view object hit (null none)
    // and its index among its parent's children, or the marker's index for
    // kind 16.
    struct CHitInfo
    {
        int m_nKind = HIT_NOTHING;
        int m_nSlot = -1;
        CBVObject* m_pObject = nullptr;
        int m_nIndex = 0;
    };
    enum : int {
        HIT_SHOWHIDE = 16,
        HIT_PAGE_HEADER = 18,
        HIT_TITLE_BOX = 19,
        HIT_PAGE_FOOTER = 20,
    };
    // View flags of the mouse: a text selection holds the mouse, the
    // selection grows by words (a double click began it), the edge
    // auto-scroll timer runs.
    enum : std::uint32_t {
        VF_MOUSE_SELECTING = 0x1,
        VF_SELECT_WORDS = 0x10,
        VF_AUTOSCROLL_TIMER = 0x80,
    };
    // The edge auto-scroll's timer.
    enum : int { IDT_AUTOSCROLL = 1 };

    // Hit test of a client point; returns the kind. In full screen every
    // point hits nothing.
    int HitTest(CHitInfo& hit, int x, int y);
    // The board slot under a client point, -1 when none: the last slot
    // whose board rectangle or one of whose markers holds it.
    int FindBoardAt(int x, int y);
    // Whether a card of a hand of the current slot lies under a page point;
    // fills the selection (seat, suit row, position, card, rectangle) when
    // one is given.
    bool CardHitTest(CCardSelection* selection, int x, int y);
    // A point or rectangle moved between page coordinates and those of a
    // section object of a slot (-1: the current slot). A section or slot
    // that is not laid out leaves it as it is.
    QPoint SectionToPage(const QPoint& point, int section, int slot = -1);
    QPoint PageToSection(const QPoint& point, int section, int slot = -1);
    CRect OffsetRectToPage(const CRect& rect, int section, int slot = -1);
    // Repaints the strip left of the marker of a section's show bit, or
    // every marker of the current slot.
    void InvalidateShowHideMark(int section);
    void InvalidateShowHideMarks();
    void InvalidateShowHide() override;

    // The mouse, in client coordinates with the keyboard modifiers held.
    void OnLButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& point);
    void OnLButtonUp(Qt::KeyboardModifiers modifiers, const QPoint& point);
    void OnLButtonDblClk(Qt::KeyboardModifiers modifiers, const QPoint& point);
    void OnMouseMove(Qt::KeyboardModifiers modifiers, const QPoint& point);
    void OnMButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& point);
    // After the window scrolled for a wheel turn: the move handler runs at
    // the pointer's place so that what follows the page follows it.
    void OnMouseWheel(Qt::KeyboardModifiers modifiers, const QPoint& point);
    // Scrolls by 8 pixels towards an edge the point lies within 16 pixels
    // of and keeps the auto-scroll timer running; false when the point is
    // clear of every edge.
    bool AutoScrollAtEdge(int x, int y);
    // The window's timers: the auto-scroll goes on while a selection drag
    // lasts; the others as the base view.
    void OnTimer(int id) override;
    // Shows a hidden section or hides a shown one (its display bit), as one
    // undo step named "Show ..." or "Hide ...".
    void ToggleSection(unsigned showBit);

    // ---- Drag sources ----
    // Start a drag of the current text selection (from a press inside it)
    // or of the card of a hand under a page point; each returns whether a
    // drag took place. The mouse handlers call them; drag and drop builds
    // them.
    virtual bool DragText(const CHitInfo& hit);
    virtual bool DragCard(int x, int y);

    // ---- Repaint helpers ----
    // Repaints a section of the current slot: only its box, or from its top
    // to the bottom of the page content (and, in flowing styles, the
    // columns to its right); markOle has the OLE items told after the paint.
    void InvalidateSection(int section, bool changedPartOnly) override;
    void InvalidateSectionArea(int section, bool toBottom, bool markOle);
    void InvalidatePageHeader() override;
    void InvalidatePageFooter() override;

    // ---- View > Next To Play and help ----
    enum : int { ID_VIEW_NEXT_TO_PLAY = 153 };
    void OnUpdateViewNextToPlay(CCmdUI& cmdUI);
    void OnViewNextToPlay();
    // The help context of a click in context-help mode at a client point,
    // and of F1 (0: the window's standard help).
    unsigned OnHelpHitTest(const QPoint& point);
    unsigned OnHelp();

    // ---- Spelling and characters ----
    enum : int { ID_CORRECT_SPELLING = 32907, ID_COMPLETE_WORD = 33047, ID_INSERT_CHARACTER = 32984 };
    // The widget that shows this view (a scroll area whose viewport is the
    // client area): the parent of its dialogs and where the Complete Word
    // list is placed; null without one. Popups and menus take the client
    // area from it (GetClientWidget).
    QPointer<QWidget> m_pWidget;
    // The spelling checker once the loader has built it; null before.
    CSpellCheck* GetSpellCheck() const;
    // The misspelled words of the current board's texts, and whether every
    // one of them has been checked.
    void UpdateSpellingStatus() override;
    int GetMisspelledTotal() const { return m_nMisspelledTotal; }
    bool IsSpellingChecked() const { return m_bSpellingChecked; }
    // Board > Correct Spelling: one undo step for the whole run.
    void OnUpdateCorrectSpelling(CCmdUI& cmdUI);
    void OnCorrectSpelling();
    // Edit > Complete Word and its list.
    void OnUpdateCompleteWord(CCmdUI& cmdUI);
    void OnEditCompleteWord();
    // The word typed so far before the selection's end; selection's start
    // moves back to the word's start.
    void GetCompletionPrefix(QString& prefix, CTextSelection& selection);
    void AcceptCompletion();
    void InsertCompletion(const QString& word);
    void CloseCompletion();
    // The list, null until first used.
    CWndCompleteWord* GetCompletionList() const;
    // Keys while the list is open (from the view's window); true when the
    // list took the key.
    bool CompletionKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Alt held with digits typed on the keypad types the Windows-1252
    // character of that number when Alt is released; true when the key was
    // one of these.
    bool AltNumpadKeyDown(int key, Qt::KeyboardModifiers modifiers);
    bool AltNumpadKeyUp(int key);
    // Insert > Character and its window.
    void OnUpdateInsertCharacter(CCmdUI& cmdUI);
    void OnInsertCharacter();
    void UpdateCharMapFont();
    void RefreshCharMapFont() override;
    // Inserts one character at the caret as one edit; false (a beep) when
    // the caret's text cannot be edited.
    bool InsertCharacter(char16_t code);
    CCharMapDialog* GetCharMapDialog() const;

private:
    struct CSpellWindows;
    struct CSpellWindowsDeleter
    {
        void operator()(CSpellWindows* windows) const;
    };
    std::unique_ptr<CSpellWindows, CSpellWindowsDeleter> m_pSpellWindows;
    int m_nMisspelledTotal = 0;
    bool m_bSpellingChecked = false;
    QString m_strAltDigits;     // keypad digits typed while Alt is held

public:
    // ---- Drag and drop ----
    // The view as a drop target and a drag source. Points are client
    // coordinates; effects are DROPEFFECT_ values (copy 1, move 2, link 4).
    // Accepted: boards as PBN text (inserted before the board under the
    // point), local files (the same), commentary text (text/x-qvtext, else
    // plain text) over a commentary, and a card dragged out of a hand of
    // this view (swapped with another card or played).
    enum : std::uint32_t {
        VF_DROP_CARET = 0x40,       // the drop caret is drawn
        VF_DROPPED_HERE = 0x2000,   // the last drop of a drag from here landed here
    };
    // A drag entered the window with these buttons and modifiers held.
    int OnDragEnter(const QMimeData* data, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                    const QPoint& point, int allowedEffects);
    // The effect a drop at the point would have (0: refused); moves the drop
    // caret and the target card.
    int OnDragOver(const QMimeData* data, Qt::KeyboardModifiers modifiers, const QPoint& point, int allowedEffects);
    void OnDragLeave();
    // The answer to the last drag over the window.
    int GetLastDragEffect() const { return m_nLastDragEffect; }
    // The drop: the right button asks with the drop menu first. Returns the
    // effect done, 0 for none; -1 when the drop is left to OnDrop.
    int OnDropEx(const QMimeData* data, int defaultEffect, int allowedEffects, const QPoint& point);
    bool OnDrop(const QMimeData* data, int effect, const QPoint& point);
    // Performs a drop with an effect; the effect done, 0 when nothing was.
    int DoDrop(const QMimeData* data, int effect, const QPoint& point);
    // The effects the data allows: copy or move for text, copy for files,
    // the default for this view's card, none otherwise.
    int GetDropEffects(const QMimeData* data, int defaultEffect) const;
    // Shows or erases the drop caret (the window repaints it inverted).
    void DrawDropCaret(bool show);
    const CRect& GetDropCaretRect() const { return m_rcDropCaret; }
    // Plays the dragged card when it may be played now.
    bool PlayDraggedCard();
    // Paints what a drag shows over the page: the drop caret as an inverted
    // line and the dragged and target cards inverted. The painter paints the
    // window's client area.
    void PaintDragFeedback(QPainter& painter);
    // The dragged card's picture: with a painter, drawn on the background
    // at the origin; without one, only measured. Returns its size.
    QSize DrawDraggedCard(QPainter* painter, const QColor& background);
    // The picture a card drag shows under the pointer.
    void LoadDragCursors(QDrag& drag);
    // The auto-scroll timer ticked while something is dragged over the
    // window: scrolls on at the edge; false when no drag is over it.
    bool OnDragScrollTimer();
    // Whether a card drag is under way (the card is GetDraggedCard()).
    bool IsCardDragValid() const { return m_bDragCardValid; }
    const CCardSelection& GetDropTargetCard() const { return m_dropCard; }
    bool IsDropTargetCardValid() const { return m_bDropCardValid; }
    // ---- View commands ----
    enum : int {
        ID_EVENT_FONT = 32808,
        ID_DIAGRAM_FONT = 32773,
        ID_COMMENTARY_FONT = 32797,
        ID_FIXED_PITCH_FONT = 33041,
        ID_HAND_RECORD_FONT = 33070,
        ID_SHOW_RESULTS = 32775,
        ID_SHOW_PLAY = 32780,
        ID_SHOW_DIAGRAM = 32827,
        ID_SHOW_AUCTION = 32829,
        ID_SHOW_EVENT_COMMENTARY = 32879,
        ID_SHOW_DIAGRAM_COMMENTARY = 32880,
        ID_SHOW_AUCTION_COMMENTARY = 32881,
        ID_SHOW_FINAL_COMMENTARY = 32882,
        ID_SHOW_ALL = 32830,
        ID_FORMAT_PREFORMATTED = 33035,
        ID_COLOR_SCREEN = 32788,
        ID_COLOR_PRINTER = 32789,
        ID_COLOR_CLIPBOARD = 32790,
        ID_ZOOM_50 = 32870,
        ID_ZOOM_100 = 32871,
        ID_ZOOM_75 = 32872,
        ID_ZOOM_200 = 32873,
        ID_ZOOM_FIT = 32910,
        ID_VIEW_FULL_SCREEN = 32929,
        ID_LAST_VIEWED = 32934,
        ID_BOX_VIEW_OBJECTS = 32959,
        ID_DEBUG_SCREEN_PAINTS = 32989,
        ID_PAGE_DOWN = 33168,
        ID_PAGE_UP = 33169,
        ID_VIEW_CLOAKED = 33183,
    };
    // The commands of the view's display: the display bit of a View > Show
    // command (0 for another id) and the zoom of a View > Zoom command (0 for
    // another id).
    static unsigned ShowBitOfCommand(int id);
    static int ZoomOfCommand(int id);

    // The document fonts. The font dialog edits one document font (the
    // Diagram font is the Hand Record font on the hand-record page): Apply
    // and OK each store a changed font as an undo step named after the
    // dialog; a face that no TrueType or OpenType file stands for is
    // refused with a message and changes nothing. Help opens the topic of
    // the font's command (of the Card Table page for its font) and leaves
    // the dialog open. Returns whether OK ended the dialog. parent owns the
    // dialog (null: the frame window).
    bool ChooseViewFont(int fontIndex, const QString& title, QWidget* parent = nullptr);
    void OnFontCommand(int id);
    // Checks and stores the dialog's current font; applyLabel is added to
    // the undo label ("Diagram Font Apply"). Whether the font was taken.
    bool ValidateFont(const QString& applyLabel);
    // The font dialog while it runs, null otherwise; the changes applied in
    // this run.
    QFontDialog* GetFontDialog() const { return m_pFontDialog; }
    int GetAppliedFontChanges() const { return m_nFontChanges; }

    // View > Show: fromMenuOrKey is false for a command a control sent,
    // which is ignored.
    void OnUpdateViewShow(CCmdUI& cmdUI);
    void OnViewShow(int id, bool fromMenuOrKey);
    void OnViewShowAll();
    // Format > Preformatted on the commentary that holds the selection.
    void OnFormatPreformatted();
    void OnUpdateFormatPreformatted(CCmdUI& cmdUI);
    // View > Color > Screen, Printer, Clipboard.
    void OnViewColor(int id);
    void OnUpdateViewColor(CCmdUI& cmdUI);
    // View > Zoom: the fixed zooms (from a menu or a key only) and Fit Window.
    void OnViewZoom(int id, bool fromMenuOrKey);
    void OnUpdateViewZoom(CCmdUI& cmdUI);
    void OnViewZoomFit();
    void OnUpdateViewZoomFit(CCmdUI& cmdUI);
    // View > Cloaked, Debug > Box View Objects and Debug Screen Paints: each
    // flips its view flag and stores it; checked while set.
    void OnViewFlagCommand(int id);
    void OnUpdateViewFlagCommand(CCmdUI& cmdUI);
    // Fullscreen > Last Viewed: the board shown before the current one.
    void OnLastViewed();
    void OnUpdateLastViewed(CCmdUI& cmdUI);
    // View > Page Down and Page Up: the first board of the next or previous
    // page becomes current.
    void OnPageDown();
    void OnPageUp();
    void OnUpdatePageDown(CCmdUI& cmdUI);
    void OnUpdatePageUp(CCmdUI& cmdUI);

    // ---- Full screen ----
    // The main window that full screen fills and the font dialog belongs to.
    void SetFrameWindow(QMainWindow* frame);
    QMainWindow* GetFrameWindow() const;
    // View > Full Screen: the frame fills its screen with the view alone,
    // the bars hidden, the zoom fitted to the current board; again, and
    // everything is as it was.
    void OnViewFullScreen();
    bool IsFullScreen() const { return (m_viewFlags & VF_FULL_SCREEN) != 0; }
    // A key pressed in full screen: typed board numbers, next, previous and
    // leaving full screen. Whether the key was taken.
    bool OnFullScreenKey(int key, Qt::KeyboardModifiers modifiers);
    // The board number typed so far in full screen (-1: none).
    int GetTypedBoardNumber() const { return m_nTypedBoard; }

private:
    // ---- View commands ----
    // Takes the font dialog's choice into a document font; whether it was
    // taken (the face has to be one the outputs can draw).
    bool StoreDialogFont(const QFont& font, const QString& applyLabel);
    // After a display change of the current board: its measured sizes go,
    // the document is modified and the view laid out again.
    void AfterDisplayChange();
    // After a zoom change (a fixed zoom or Fit Window): the current board is
    // measured and the view laid out and painted again at the new zoom; a
    // scroll position the layout moved is noted.
    void RelayoutForZoom();
    // Ends full screen: the frame, its bars and the zoom as they were.
    void LeaveFullScreen();

    QFontDialog* m_pFontDialog = nullptr;
    QString m_strFontTitle;
    int m_nFontIndex = 0;
    unsigned m_nFontHelpContext = 0;   // the help topic of the dialog
    QString m_strFontShownFamily;       // the family the dialog opened with
    QWidget* m_pFontOwner = nullptr;
    int m_nFontChanges = 0;
    // Full screen: what it changed, to be given back.
    struct CFullScreenSaved
    {
        QRect geometry;
        Qt::WindowStates states;
        int zoom = 100;
        bool fit = false;
        bool menuBar = false;
        bool charMap = false;           // the Insert Character window was shown
        std::vector<QWidget*> bars;     // the bars that were shown
        CSize scroll;
    };
    CFullScreenSaved m_fullScreen;
    std::unique_ptr<QObject> m_pKeyFilter;
    QPointer<QMainWindow> m_pFrame;
    int m_nTypedBoard = -1;

private:
    // ---- Mouse and hit testing ----
    // The board shown in a slot (the current one for -1), null when none.
    CPBNGame* GetSlotGame(int slot) const;
    // The origin of a section object of a slot; false when not laid out.
    bool GetSectionOrigin(int section, int slot, QPoint& origin);
    // Where the mouse was last seen, for the auto-scroll timer.
    QPoint m_ptLastMouse;
    // A left press inside the selection, waiting to become a text drag or
    // a click.
    struct CTextDragPress
    {
        int kind = HIT_NOTHING;
        int slot = -1;
        int index = 0;
        bool pastEnd = false;
        QPoint point;       // page coordinates
    };
    CTextDragPress m_textDragPress;
    bool m_bTextDragPending = false;
    // The caret at a character of a commentary, the selection's highlight
    // taken away.
    void PlaceCaretInCommentary(int kind, int slot, int index, bool pastEnd);

public:
    // The mouse at a page point after a press inside the selection: with
    // the button held and moved far enough the selected text is dragged; a
    // release, or a drag that did not take place, puts the caret where the
    // press was. False when no such press waits.
    bool MoveWithTextDragPress(const QPoint& pagePoint, bool buttonHeld);
    bool IsTextDragPending() const { return m_bTextDragPending; }

private:

public:
    // ---- Hover popups and context menus ----
    // What the view needs of the program's commands for its context menus;
    // the app fills it from its command table and main frame. Unset parts
    // leave labels empty, states enabled, commands unrun and the context-menu
    // note with the view.
    struct CMenuServices
    {
        // The label of a command in a menu of the program (128 the main
        // menu, 175 the context commands): no accelerator, "..." or
        // mnemonics; the parent popup's name before it on request.
        std::function<QString(int menu, int id, bool withParent)> itemText;
        // A command brought up to date by its update handler: whether it is
        // enabled; checked tells its check mark.
        std::function<bool(int id, bool& checked)> commandState;
        // Runs a command chosen from a context menu, as the main frame runs
        // menu commands (after the menu has closed).
        std::function<void(int id)> postCommand;
        // The main frame's note that a context menu was opened.
        std::function<bool()> contextNote;
        std::function<void(bool)> setContextNote;
    };
    CMenuServices m_menuServices;
    // The widget whose points are the view's client points: the viewport
    // of m_pWidget (m_pWidget itself when it is no scroll area). Popups
    // open on its screen and its points map to the screen. Null without a
    // widget (points are then screen points).
    QWidget* GetClientWidget() const;
    // The hover popup window, made on first use.
    CHoverPopup& GetHoverPopup();
    bool IsHoverPopupShown() const;

    // View flags of the hover popup and the context menus.
    enum : std::uint32_t {
        VF_IGNORE_CONTEXT_MENU = 0x400,     // a right-button drag has just ended
        VF_HOVER_TIMER = 0x8000000,         // the hover watchdog runs
    };
    enum : int { IDT_HOVER = 2 };
    // Flags of ShowHoverPopup: the point is the popup's corner, the popup is
    // right-aligned to x, its bottom lines up with an anchor of the given
    // height, it is kept inside the monitor horizontally.
    enum : int { HP_AT_POINT = 1, HP_RIGHT_ALIGN = 2, HP_ALIGN_BOTTOM = 4, HP_IN_MONITOR = 8 };
    // Commands of the context menus.
    enum : int {
        ID_PLAY_CARD = 32883,
        ID_SELECT_BOARD = 32976,
        ID_SELECT_BOARD_BUTTON = 1031,
        MENU_ID_MAIN = 128,
        MENU_ID_CONTEXT = 175,
    };

    // The hover part of a mouse move (no text drag under way): the popup of
    // the part under a client point.
    void UpdateHover(const QPoint& point);
    void ShowHoverPopup(const QString& text, int flags, int anchorHeight, int x, int y);
    void ShowTokenCommentary(CPBNGame* game, int tag, int tokenIndex, int x, int y);
    void HideHoverPopup() override;
    // The pointer left the window (the watchdog's timer and the leave event).
    void OnMouseLeave();
    // The watchdog: hides the popup once the pointer is outside the window.
    void OnHoverTimer();

    // The cursor for a client point; returns the cursor set, -1 when none
    // (a drag under way, no layout, or a part that keeps the window's).
    int SetViewCursor(int x, int y);
    // The right button: a drag of the card or of the selected text under the
    // point, else the context menu when it is released.
    void OnRButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& point);
    void OnRButtonUp(Qt::KeyboardModifiers modifiers, const QPoint& point);
    // A context-menu request at a screen point; (-1, -1) from the keyboard
    // (the menu opens at the cursor).
    void OnContextMenu(const QPoint& globalPoint);
    // An item of the context table: a command and its options (0x01 the
    // label of the context commands, 0x08 the parent's name before it, 0x10
    // Commentary Font when the board has score-table rows, 0x20 only and
    // 0x40 never on the hand-record layout).
    struct CContextItem
    {
        int id;
        unsigned options;
    };
    // Adds one item list of the context table to a menu at a position, with
    // Commentary Font as Fixed-Pitch Font for a preformatted object; returns
    // how many items were added.
    int AddContextItems(QMenu& menu, int position, const std::vector<CContextItem>& items, bool preformatted,
                        bool scoreTable);
    // Empties a menu and lists the document's boards (at most 128) with
    // the Go to Board commands, the current one checked.
    void FillBoardMenu(QMenu& menu);
    // The board list as a popup at the cursor, and Select Board of the
    // context menu (the board under the point of the last context menu).
    void OnSelectBoardButton();
    void OnSelectBoard();
    void OnUpdateSelectBoard(CCmdUI& cmdUI);
    // Context > Play Card: the card under the point of the context menu,
    // played when it may be played now.
    void OnUpdatePlayCard(CCmdUI& cmdUI);
    void OnPlayCard();
    // The card picked by the mouse and whether it may be played now: the
    // card of a drag under way, of a double click, or under the context
    // menu's point for Play Card. One record serves them all.
    const CCardSelection& GetDraggedCard() const { return m_draggedCard; }
    QPoint GetContextMenuPoint() const { return m_ptContextMenu; }
    const QPoint& GetLastPopupPoint() const { return m_ptLastPopup; }
    void ResetLastPopupPoint() { m_ptLastPopup = QPoint(0, 0); }
    // The mouse buttons held now; tests set their own.
    std::function<Qt::MouseButtons()> m_mouseButtons;

private:
    // ---- Hover popups and context menus ----
    bool ContextNote() const;
    void SetContextNote(bool on);
    Qt::MouseButtons ButtonsDown() const;
    QPoint ClientToScreen(const QPoint& point) const;
    QPoint ScreenToClient(const QPoint& point) const;
    // Tracks a menu at a screen point and runs the command chosen.
    void TrackContextMenu(QMenu& menu, const QPoint& globalPoint);

    QPoint m_ptLastPopup;
    int m_nLastAuctionToken = -1;
    int m_nLastHandSeat = -1;
    int m_nLastPlayToken = -1;
    int m_nLastHeaderBoard = -1;
    QPoint m_ptContextMenu;
    bool m_bContextNote = false;        // the note when no main frame keeps it
    bool m_bRightMenuPending = false;   // the release of the right button opens the menu
    CCardSelection m_draggedCard;       // the card picked by the mouse

private:
    // ---- Drag and drop ----
    // Whether the point lies over a commentary text where dropped text can
    // go; fills the section kind, slot and character index.
    bool TextDropTarget(const QPoint& point, int& kind, int& slot, int& index);
    int DropText(const QMimeData* data, int effect, const QPoint& point);
    void InvalidateCardRect(const CCardSelection& card);
    void SetDropTargetCard(const CCardSelection* card);
    Qt::MouseButtons m_enterButtons;            // held when the drag entered
    int m_nLastDragEffect = 0;                  // the answer to the last drag over
    bool m_bDragOver = false;                   // something is dragged over the window
    QPoint m_ptDragOver;                        // where, in client coordinates
    CRect m_rcDropCaret;                        // the drop caret, page coordinates
    CCardSelection m_dropCard;                  // the card it would be swapped with
    bool m_bDragCardValid = false;
    bool m_bDropCardValid = false;
    const QMimeData* m_pCardDragData = nullptr; // the data of this view's card drag
};
