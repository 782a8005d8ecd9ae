// The view's side of spelling and characters: the spelling status of the
// current board, Board > Correct Spelling, Edit > Complete Word with its
// list, Insert > Character with its window, and Alt with keypad digits.

#include "editing/EditingView.h"

#include "document/AppServices.h"
#include "document/CmdUI.h"
#include "document/FontSpec.h"
#include "document/QuorvelDoc.h"
#include "editing/CharMapDialog.h"
#include "editing/CompleteWord.h"
#include "editing/SpellCheck.h"
#include "editing/SpellingDialog.h"
#include "model/PBNGame.h"
#include "model/TextHelpers.h"
#include "model/TextStore.h"
#include "platform/CodePage.h"
#include "view/SpellQueue.h"
#include "view/TextLayoutState.h"
#include "widgets/DialogRunner.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

// Ties the spelling dictionary and two tool windows to the text being edited. The dictionary is
// reached through the current spell queue, so the commands that need it turn themselves off or
// beep when there is none. Word completion takes the letters left of the caret, collects the
// dictionary words that begin with them, and inserts a lone match at once or offers a list, to
// which keys go while VF_WORD_LIST is set. Spelling correction and completion take a snapshot
// before they touch the text and push it as an undo step only when something changed. Keypad
// digits gather in m_strAltDigits until Alt is released.
struct CEditingView::CSpellWindows
{
    // A QPointer does not own its window and turns null when the window is destroyed elsewhere, so
    // the pointers have to be tested at each use and the windows made again when null.
    QPointer<CCharMapDialog> charMap;
    QPointer<CWndCompleteWord> wordList;
};

// Destroys the windows along with the struct, as the QPointers would not do so. A window that is
// already gone reads as null here, and deleting null does nothing.
void CEditingView::CSpellWindowsDeleter::operator()(CSpellWindows* windows) const
{
    if (!windows)
        return;
    delete windows->charMap.data();
    delete windows->wordList.data();
    delete windows;
}

namespace {

// The menu label of a command with its menu's name ("Insert Character"),
// for the undo step of an insertion.
const QString& InsertCharacterLabel()
{
    static const QString label = QStringLiteral("Insert Character");
    return label;
}

} // namespace

// Null when there is no queue, when the queue has no checker, or when its checker is another kind
// of CSpellChecker. Callers have to test the result.
CSpellCheck* CEditingView::GetSpellCheck() const
{
    const CSpellQueue* queue = CSpellQueue::Current();
    return queue ? dynamic_cast<CSpellCheck*>(queue->GetChecker()) : nullptr;
}

// ---- Spelling status ----

void CEditingView::UpdateSpellingStatus()
{
    // The total and the flag are worked out anew at each call. The flag starts from whether a
    // check is running and from there can only drop to false, so one unchecked text is enough to
    // make the total provisional. A total of 0 means "no mistakes" only together with a true flag;
    // that pair is what turns Correct Spelling off.
    m_nMisspelledTotal = 0;
    const CSpellQueue* queue = CSpellQueue::Current();
    // Texts are only known to be checked while the background check runs.
    m_bSpellingChecked = queue && queue->GetChecker() && queue->IsSpellingOn();
    CPBNGame* game = GetDocument().m_pCurGame;
    if (!game)
        return;
    auto count = [&](CTextLayout& layout) {
        if (layout.m_strText.isEmpty())
            return;
        // A text never laid out, or one still waiting in the queue, is not checked yet.
        if (!layout.m_pState) {
            m_bSpellingChecked = false;
            return;
        }
        // A text waiting in the queue still adds the mistakes known so far; only the flag shows
        // that its count may change.
        if (queue && queue->Contains(layout))
            m_bSpellingChecked = false;
        const CTextLayoutState& state = CTextLayoutState::Of(layout);
        m_nMisspelledTotal += state.m_nMisspelled;
        if (!state.m_bSpellingComplete)
            m_bSpellingChecked = false;
    };
    count(game->EventLayout());
    for (CTextLayout& layout : game->CommentaryLayouts())
        count(layout);
    for (int tag : {TAG_AUCTION, TAG_PLAY}) {
        // Notes are read by rising index, and the first null ends the loop for that tag.
        for (int j = 0; CNote* note = game->GetNote(tag, j); ++j)
            count(note->m_layout);
    }
}

// ---- Correct Spelling ----

void CEditingView::OnUpdateCorrectSpelling(CCmdUI& cmdUI)
{
    if (m_bSpellingChecked && m_nMisspelledTotal == 0) {
        cmdUI.Enable(false);
        return;
    }
    const CQuorvelDoc& doc = GetDocument();
    cmdUI.Enable(GetSpellCheck() != nullptr && doc.m_pCurGame != nullptr && doc.m_nLayoutKind != 18);
}

void CEditingView::OnCorrectSpelling()
{
    CQuorvelDoc& doc = GetDocument();
    CSpellCheck* checker = GetSpellCheck();
    if (!checker || !doc.m_pCurGame || doc.m_nLayoutKind == 18)
        return;
    RecalcLayout();
    BuildSelectionRegion();
    CTextStore snapshot;
    // Taken before the dialog runs, because the dialog edits the board directly; afterwards the
    // earlier text could no longer be recorded.
    doc.MakeSnapshot(snapshot, QStringLiteral("Correct Spelling"), CQuorvelDoc::SNAP_BOARD, doc.m_nCurGame);
    CSpellingDialog dialog(*this, *checker, m_pWidget);
    if (dialog.Start())
        RunModalDialog(dialog);
    // The whole run is one step; a run that changed nothing leaves none.
    if (dialog.GetChangeCount() > 0) {
        // Words the user added to the list during the run go with the step, so that undo can take
        // them out of the dictionary and redo can put them back. The selection stored next is the
        // one the dialog left behind.
        snapshot.SetUserWords(dialog.GetAddedWords());
        snapshot.SetSelection(doc.m_selection);
        doc.PushUndo(snapshot);
    }
    UpdateSpellingStatus();
}

// ---- Complete Word ----

CWndCompleteWord* CEditingView::GetCompletionList() const
{
    return m_pSpellWindows ? m_pSpellWindows->wordList.data() : nullptr;
}

void CEditingView::OnUpdateCompleteWord(CCmdUI& cmdUI)
{
    const CQuorvelDoc& doc = GetDocument();
    if (!doc.m_pCurGame || doc.m_nLayoutKind == 18 || CommentaryGroup(doc.m_selection.m_nSection) < 0
        || (m_viewFlags & VF_FULL_SCREEN)) {
        cmdUI.Enable(false);
        return;
    }
    // Enabled while the caret follows the start of a word the dictionary
    // can complete: anywhere else the command would do nothing.
    CSpellCheck* checker = GetSpellCheck();
    // A copy, because GetCompletionPrefix moves the ends of the selection it is given, and
    // updating a menu item must not move the caret.
    CTextSelection selection = doc.m_selection;
    QString prefix;
    GetCompletionPrefix(prefix, selection);
    cmdUI.Enable(checker && !prefix.isEmpty() && checker->FindPrefix(prefix) >= 0);
}

// Finds the word start by walking left from the selection while the characters have a non-zero
// class, and returns the text from there to the end of the selection. The selection is changed
// too: its ends are put in order and its anchor moves to the word start. In "He leads" with the
// caret at 6, the walk stops after the space, giving the prefix "lea", anchor 3 and caret 6.
// Without a dictionary nothing is walked, so the prefix is just the selected text.
void CEditingView::GetCompletionPrefix(QString& prefix, CTextSelection& selection)
{
    prefix.clear();
    if (selection.m_nAnchor > selection.m_nCaret)
        std::swap(selection.m_nAnchor, selection.m_nCaret);
    CTextLayout* layout = GetCommentary(selection.m_nSection, -1);
    if (!layout)
        return;
    const QString text = CTextLayoutState::Of(*layout).GetPlainText();
    CSpellCheck* checker = GetSpellCheck();
    // Keeps both offsets inside the plain text, with end never before start. An anchor of 12 in a
    // text of 10 characters becomes 10, so that the look at text[start - 1] stays in range.
    int start = std::clamp(selection.m_nAnchor, 0, static_cast<int>(text.size()));
    const int end = std::clamp(selection.m_nCaret, start, static_cast<int>(text.size()));
    while (start > 0 && checker && checker->GetCharClass(text[start - 1].unicode()) != 0)
        --start;
    selection.m_nAnchor = selection.m_nOrigin = start;
    prefix = text.mid(start, end - start);
}

void CEditingView::OnEditCompleteWord()
{
    CQuorvelDoc& doc = GetDocument();
    if (doc.m_nLayoutKind == 18 || CommentaryGroup(doc.m_selection.m_nSection) < 0 || !doc.m_pCurGame)
        return;
    CSpellCheck* checker = GetSpellCheck();
    if (!checker) {
        CAppServices::Current().WarningBeep();
        return;
    }
    CTextSelection selection = doc.m_selection;
    QString prefix;
    GetCompletionPrefix(prefix, selection);
    if (!m_pSpellWindows)
        m_pSpellWindows.reset(new CSpellWindows);
    if (!m_pSpellWindows->wordList)
        m_pSpellWindows->wordList = new CWndCompleteWord(*this, m_pWidget);
    CWndCompleteWord* list = m_pSpellWindows->wordList;
    list->clear();
    QStringList words;
    if (!prefix.isEmpty()) {
        // Words with the same prefix lie next to each other in the sorted order, so the walk can
        // stop at the first one that does not match. A result of -1 skips the loop. Possessives
        // passed over below do not count towards the 250.
        for (int at = checker->FindPrefix(prefix); at >= 0 && words.size() < 250; ++at) {
            const QStringView word = checker->GetSortedWord(at);
            if (word.isNull() || !CSpellCheck::StartsWithFolded(word, prefix))
                break;
            if (word.endsWith(u"'s"))
                continue;
            words.append(word.toString());
        }
    }
    // A list is worth showing only for a real choice: no match just closes any open list, and a
    // single match goes straight into the text.
    if (words.size() < 2) {
        CloseCompletion();
        if (words.size() == 1)
            InsertCompletion(words.front());
        return;
    }
    list->addItems(words);
    // The commentary's font (the fixed-pitch one for preformatted text) at
    // the view's zoom.
    const bool preformatted = doc.m_pCurGame->IsCommentaryForced(doc.m_selection.m_nSection);
    const CFontSpec& spec = doc.m_fonts[preformatted ? CFontSpec::SLOT_FIXEDPITCH : CFontSpec::SLOT_COMMENTARY];
    QFont font(spec.GetFaceName());
    // QFont takes weights from 1 to 1000 only.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(spec.GetWeight(), 1, 1000)));
    font.setItalic(spec.IsItalic());
    // The stored size is in tenths of a point: 120 at a zoom of 150 gives 12 * 1.5 = 18 points.
    // The lower bound keeps the size positive, as setPointSizeF requires.
    font.setPointSizeF(std::max(1.0, spec.GetSize() / 10.0 * m_nZoom / 100.0));
    list->SetListFont(font);
    list->setCurrentRow(0);
    // Under the word's first character, its text lined up with the word's.
    QPoint position;
    if (CTextLayout* layout = GetCommentary(selection.m_nSection, -1)) {
        CPoint origin;
        if (GetTextOrigin(*layout, origin)) {
            const CTextLayoutState::CCharRect r = CTextLayoutState::Of(*layout).GetCharRect(selection.m_nAnchor);
            const CPoint scroll = GetWindow().GetScrollPosition();
            // The origin and the character's rectangle are in scrolled page coordinates; taking
            // off the scroll position gives client coordinates, which are mapped to the screen
            // below. The list starts 4 pixels under the character.
            position = QPoint(origin.x + r.left - scroll.x, origin.y + r.bottom - scroll.y + 4);
        }
    }
    if (const QWidget* client = GetClientWidget())
        position = client->mapToGlobal(position);
    // The list's frame is left of the position, so that its items line up.
    position.rx() -= list->viewport()->geometry().left();
    list->move(position);
    list->resize(list->width(), std::max(list->height(), 150));
    // CompletionKeyDown and AcceptCompletion act only while this flag is set; CloseCompletion
    // clears it.
    m_viewFlags |= VF_WORD_LIST;
    list->show();
    list->raise();
}

// Works out the prefix again from the document's selection instead of taking it from the caller,
// so it serves both the single match and a choice from the list.
void CEditingView::InsertCompletion(const QString& word)
{
    CQuorvelDoc& doc = GetDocument();
    if (CommentaryGroup(doc.m_selection.m_nSection) < 0 || !doc.m_pCurGame)
        return;
    CTextSelection selection = doc.m_selection;
    QString prefix;
    GetCompletionPrefix(prefix, selection);
    CTextLayout* layout = GetCommentary(selection.m_nSection, -1);
    if (!layout)
        return;
    const QString text = CTextLayoutState::Of(*layout).GetPlainText();
    // When the word already stands in full at the word start there is nothing to insert, and no
    // undo step is made. The minimum keeps sliced() within the text, which it requires.
    if (QStringView(text).sliced(std::min<qsizetype>(selection.m_nAnchor, text.size())).startsWith(word))
        return;
    // Capitals the user typed stay; the rest is the dictionary's.
    QString replacement = word;
    // Works letter by letter: "LEa" completed with "leads" gives "LEads". A lower-case letter
    // changes nothing, so "lon" completed with "London" still gives "London".
    for (int i = 0; i < prefix.size() && i < replacement.size(); ++i) {
        if (prefix[i].isUpper())
            replacement[i] = prefix[i];
    }
    CTextStore snapshot;
    doc.MakeSnapshot(snapshot, QStringLiteral("Word Completion"), CQuorvelDoc::SNAP_BOARD, doc.m_nCurGame);
    CTextLayoutState& state = CTextLayoutState::Of(*layout);
    const int last = std::max(0, static_cast<int>(state.m_chars.size()) - 1);
    selection.m_nCaret = std::min(selection.m_nCaret, last);
    // Selects from the word start to the caret, so that the insertion takes the place of the typed
    // prefix instead of following it.
    SetTextSelection(selection, true);
    if (EditCommentaryText(*layout, SuitSymbolsToEscapes(replacement, true), EDIT_INSERT)) {
        snapshot.SetSelection(doc.m_selection);
        doc.PushUndo(snapshot);
    }
}

void CEditingView::AcceptCompletion()
{
    CWndCompleteWord* list = GetCompletionList();
    if (list && (m_viewFlags & VF_WORD_LIST) && list->currentItem()) {
        const QString word = list->currentItem()->text();
        InsertCompletion(word);
    }
    // Runs whether or not a word was inserted, so accepting also ends the list when no item is
    // current.
    CloseCompletion();
}

void CEditingView::CloseCompletion()
{
    if (CWndCompleteWord* list = GetCompletionList()) {
        // Pressing Ctrl makes the list translucent; resetting that here lets it open opaque the
        // next time.
        list->SetTranslucent(false);
        list->hide();
    }
    m_viewFlags &= ~std::uint32_t(VF_WORD_LIST);
}

// Returns true when the list has used the key. Other keys return false and leave the list open.
bool CEditingView::CompletionKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    CWndCompleteWord* list = GetCompletionList();
    if (!(m_viewFlags & VF_WORD_LIST) || !list)
        return false;
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    if (ctrl && key == Qt::Key_J)
        key = Qt::Key_Down;
    else if (ctrl && key == Qt::Key_K)
        key = Qt::Key_Up;
    const int count = list->count();
    const int row = list->currentRow();
    // A page is the number of visible rows less one, so one row stays in view: a height of 150
    // with rows of 16 gives 9 - 1 = 8. The inner bound prevents a division by zero or by the -1
    // that an empty list reports; the outer one makes a page move at least one row.
    const int page = std::max(1, list->viewport()->height() / std::max(1, list->sizeHintForRow(0)) - 1);
    int next = row;
    switch (key) {
    case Qt::Key_Down: next = std::min(count - 1, row + 1); break;
    case Qt::Key_Up: next = std::max(0, row - 1); break;
    case Qt::Key_PageDown: next = std::min(count - 1, row + page); break;
    case Qt::Key_PageUp: next = std::max(0, row - page); break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = count - 1; break;
    case Qt::Key_Control:
        list->SetTranslucent(true);
        return true;
    case Qt::Key_Escape:
        CloseCompletion();
        return true;
    case Qt::Key_Tab:
        AcceptCompletion();
        return true;
    default:
        return false;
    }
    if (count > 0) {
        list->setCurrentRow(std::max(0, next));
        list->scrollToItem(list->currentItem());
    }
    return true;
}

// ---- Insert Character ----

CCharMapDialog* CEditingView::GetCharMapDialog() const
{
    return m_pSpellWindows ? m_pSpellWindows->charMap.data() : nullptr;
}

void CEditingView::OnUpdateInsertCharacter(CCmdUI& cmdUI)
{
    cmdUI.Enable(GetDocument().m_pCurGame != nullptr);
}

void CEditingView::OnInsertCharacter()
{
    if (!GetDocument().m_pCurGame)
        return;
    if (!m_pSpellWindows)
        m_pSpellWindows.reset(new CSpellWindows);
    if (!m_pSpellWindows->charMap)
        m_pSpellWindows->charMap = new CCharMapDialog(*this, m_pWidget);
    // Has to follow the creation above, since it does nothing while there is no window.
    UpdateCharMapFont();
    m_pSpellWindows->charMap->show();
    m_pSpellWindows->charMap->raise();
    m_pSpellWindows->charMap->activateWindow();
}

void CEditingView::UpdateCharMapFont()
{
    CCharMapDialog* dialog = GetCharMapDialog();
    if (!dialog)
        return;
    const CQuorvelDoc& doc = GetDocument();
    const int section = doc.m_selection.m_nSection;
    // IsCommentaryForced is asked only for a commentary section of an existing board; anywhere
    // else the window uses the normal commentary font.
    const bool preformatted = doc.m_pCurGame && CommentaryGroup(section) >= 0 && doc.m_pCurGame->IsCommentaryForced(section);
    const CFontSpec& font = doc.m_fonts[preformatted ? CFontSpec::SLOT_FIXEDPITCH : CFontSpec::SLOT_COMMENTARY];
    dialog->SetTextFont(font.GetFaceName(), m_bColor[OUTPUT_SCREEN] ? 1 : 0);
}

void CEditingView::RefreshCharMapFont()
{
    UpdateCharMapFont();
}

bool CEditingView::InsertCharacter(char16_t code)
{
    if (!CanEditSection() || code == 0) {
        CAppServices::Current().WarningBeep();
        return false;
    }
    // One character written as commentary markup: a suit as its escape, a
    // backslash, "}" and "<" escaped.
    const QString markup = SuitSymbolsToEscapes(QString(QChar(code)), true);
    return ApplyTextEdit(EDIT_INSERT, markup, InsertCharacterLabel(), 0);
}

// ---- Alt with keypad digits ----

bool CEditingView::AltNumpadKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::AltModifier) || !(modifiers & Qt::KeypadModifier) || (modifiers & Qt::ControlModifier))
        return false;
    int digit = -1;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        digit = key - Qt::Key_0;
    } else {
        // With Num Lock off the keypad sends its other meanings.
        switch (key) {
        case Qt::Key_Insert: digit = 0; break;
        case Qt::Key_End: digit = 1; break;
        case Qt::Key_Down: digit = 2; break;
        case Qt::Key_PageDown: digit = 3; break;
        case Qt::Key_Left: digit = 4; break;
        case Qt::Key_Clear: digit = 5; break;
        case Qt::Key_Right: digit = 6; break;
        case Qt::Key_Home: digit = 7; break;
        case Qt::Key_Up: digit = 8; break;
        case Qt::Key_PageUp: digit = 9; break;
        default: return false;
        }
    }
    // More digits than a byte needs add nothing: the number is taken modulo 256.
    if (m_strAltDigits.size() < 8)
        m_strAltDigits += QChar(u'0' + digit);
    return true;
}

bool CEditingView::AltNumpadKeyUp(int key)
{
    if (key != Qt::Key_Alt || m_strAltDigits.isEmpty())
        return false;
    // Typing 233 gives U+00E9, and 321 wraps to 65, an "A".
    const int value = m_strAltDigits.toInt() % 256;
    // Cleared before the character is judged or typed, so the next Alt sequence starts empty even
    // when this one types nothing.
    m_strAltDigits.clear();
    const char16_t ch = Cp1252ToChar(static_cast<unsigned char>(value));
    // Controls type nothing, as typed keys.
    if (ch < 32 || ch == 127 || (ch >= 0x80 && ch <= 0x9F))
        return true;
    OnChar(QString(QChar(ch)));
    return true;
}
