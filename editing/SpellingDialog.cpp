/*
 * Walks the non-empty texts of the current board one rejected word at a time and applies the
 * user's choice to each. Start gathers the layouts and calls FindNext, which draws words from
 * NextWord until the checker turns one down, then selects it in the view and fills the controls.
 * Change, Ignore and Add act on that word, move on from its end and call FindNext again; when
 * nothing more is found the dialog accepts itself. Undo takes the newest CSCUndo off the list and
 * resumes at the start of its word. m_nText and m_selection together are the scan position and
 * have to change together.
 */
#include "editing/SpellingDialog.h"

#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "editing/SpellCheck.h"
#include "model/PBNGame.h"
#include "model/TextHelpers.h"
#include "view/TextLayoutState.h"
#include "widgets/DialogControls.h"
#include "widgets/KitServices.h"
#include "widgets/SizeBox.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <climits>

namespace {

// Placed in the list as an ordinary row, so the list is disabled along with it; the
// currentTextChanged handler tests isEnabled and never copies this text into the Change to field.
const QString kNoSuggestions = QStringLiteral("(No suggestions)");

} // namespace

CSpellingDialog::CSpellingDialog(CEditingView& view, CSpellCheck& checker, QWidget* parent)
    : QDialog(parent), m_view(view), m_checker(checker)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Correct Spelling"));
    if (parent)
        setWindowIcon(parent->window()->windowIcon());

    // The object name is the control's number in decimal: IDC_WORD gives "1086".
    auto named = [](QWidget* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    };
    m_pWord = new QLineEdit(this);
    named(m_pWord, IDC_WORD);
    m_pWord->setReadOnly(true);
    m_pChangeTo = new QLineEdit(this);
    named(m_pChangeTo, IDC_CHANGE_TO);
    m_pSuggestions = new QListWidget(this);
    named(m_pSuggestions, IDC_SUGGESTIONS);
    m_pChange = MakeDialogButton(*this, IDC_CHANGE, QStringLiteral("&Change"), {});
    m_pIgnore = MakeDialogButton(*this, IDC_IGNORE, QStringLiteral("&Ignore"), {});
    m_pAdd = MakeDialogButton(*this, IDC_ADD, QStringLiteral("&Add"), {});
    QPushButton* close = MakeDialogButton(*this, 2, QStringLiteral("Close"), {});
    m_pUndo = MakeDialogButton(*this, IDC_UNDO, QStringLiteral("&Undo"), {});
    QPushButton* help = MakeDialogButton(*this, ID_HELP, QStringLiteral("&Help"), {});

    auto* labelWord = new QLabel(QStringLiteral("Not in Dictionary:"), this);
    labelWord->setBuddy(m_pWord);
    auto* labelChange = new QLabel(QStringLiteral("Change to:"), this);
    labelChange->setBuddy(m_pChangeTo);
    auto* labelList = new QLabel(QStringLiteral("Suggestions:"), this);
    labelList->setBuddy(m_pSuggestions);

    auto* grid = new QGridLayout(this);
    grid->addWidget(labelWord, 0, 0);
    grid->addWidget(m_pWord, 0, 1);
    grid->addWidget(labelChange, 1, 0);
    grid->addWidget(m_pChangeTo, 1, 1);
    grid->addWidget(labelList, 2, 0, Qt::AlignTop);
    grid->addWidget(m_pSuggestions, 2, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_pChange, m_pIgnore, m_pAdd, close, m_pUndo, help})
        buttons->addWidget(button);
    buttons->addStretch(1);
    // The button column spans rows 0 to 2, beside the three fields.
    grid->addLayout(buttons, 0, 2, 3, 1);
    // Extra width goes to the fields and extra height to the suggestion list.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);

    connect(m_pChange, &QPushButton::clicked, this, [this] { OnChange(); });
    connect(m_pIgnore, &QPushButton::clicked, this, [this] { OnIgnore(); });
    connect(m_pAdd, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_pUndo, &QPushButton::clicked, this, [this] { OnUndo(); });
    connect(close, &QPushButton::clicked, this, &CSpellingDialog::reject);
    connect(help, &QPushButton::clicked, this, [this, help] { Kit::ShowHelpPopup(*help, QStringLiteral("spellcorrect.txt")); });
    // Clearing and refilling the list also fires this signal. m_bFilling keeps those calls from
    // overwriting the field, which FindNext sets itself.
    connect(m_pSuggestions, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        if (m_bFilling || text.isEmpty() || !m_pSuggestions->isEnabled())
            return;
        SetChangeTo(text);
    });
    // The item is not read here: OnChange takes whatever the Change to field holds, and
    // currentTextChanged has put the row's text there if the click moved the current row.
    connect(m_pSuggestions, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_bChangeAllowed)
            OnChange();
    });
    // textEdited fires for the user's typing but not for setText, so FindNext can fill the field
    // without enabling Change. Emptying the field counts as an edit too, and Change then deletes
    // the word.
    connect(m_pChangeTo, &QLineEdit::textEdited, this, [this] {
        m_bChangeAllowed = true;
        UpdateButtons();
    });

    resize(420, 230);
    new CSizeBox(*this, {}, QStringLiteral("SpellingDialog"), true);
    UpdateButtons();
}

CTextLayout* CSpellingDialog::CurrentText() const
{
    // m_nText equal to the size means the scan has passed the last text; the null returned then
    // ends the loop in NextWord.
    return m_nText >= 0 && m_nText < static_cast<int>(m_texts.size()) ? m_texts[static_cast<std::size_t>(m_nText)]
                                                                        : nullptr;
}

bool CSpellingDialog::Start()
{
    // The user's list is made to exist before the first Add needs it.
    m_checker.GetWordList();
    m_view.RecheckGameSpelling();
    m_texts.clear();
    if (CPBNGame* game = m_view.GetDocument().m_pCurGame) {
        // The pointers stay the game's: m_texts borrows them for the length of the run and deletes
        // none.
        std::vector<CTextLayout*> layouts;
        game->GetTextLayouts(layouts, true);
        for (CTextLayout* layout : layouts) {
            if (layout && !layout->m_strText.isEmpty())
                m_texts.push_back(layout);
        }
    }
    m_nText = 0;
    m_selection = CTextSelection{};
    // QDialog::reject is called directly because a failed FindNext has already reverted the
    // unhiding and LeaveAtEnd has run; the override would do both again.
    if (!FindNext()) {
        LeaveAtEnd();
        QDialog::reject();
        return false;
    }
    return true;
}

// Exactly one of Change and Ignore is the default button, by the same flag that keyPressEvent uses
// for Enter.
void CSpellingDialog::UpdateButtons()
{
    m_pUndo->setEnabled(!m_undo.empty());
    m_pChange->setEnabled(m_bChangeAllowed);
    m_pChange->setDefault(m_bChangeAllowed);
    m_pIgnore->setDefault(!m_bChangeAllowed);
}

// The whole text is selected so that the first key typed replaces the suggestion.
void CSpellingDialog::SetChangeTo(const QString& text)
{
    m_pChangeTo->setText(text);
    m_pChangeTo->setFocus();
    m_pChangeTo->selectAll();
}

// On success m_selection covers the word and m_nText names its text. False means that every
// remaining text is used up, with m_nText past the end.
bool CSpellingDialog::NextWord(QString& word)
{
    while (CTextLayout* layout = CurrentText()) {
        // A fresh selection does not say which text it belongs to, so section, note and seat are
        // filled in from the layout on each pass.
        m_selection.m_nSection = layout->m_nKind;
        m_selection.m_nNote = layout->m_nNote;
        m_selection.m_nHeadingSeat = layout->m_nSeat;
        CTextLayoutState& state = CTextLayoutState::Of(*layout);
        // The texts are checked with this dialog's checker, laid out or not.
        if (!state.m_env.m_pSpellChecker)
            state.m_env.m_pSpellChecker = &m_checker;
        if (state.GetNextWord(m_selection, word))
            return true;
        // The index and the selection move together: an offset left from the old text would mean
        // nothing in the next one.
        ++m_nText;
        m_selection = CTextSelection{};
    }
    return false;
}

// True leaves a rejected word selected and shown. False leaves m_strWord empty, which turns
// OnChange, OnIgnore and OnAdd into no-ops.
bool CSpellingDialog::FindNext()
{
    QString word;
    QStringList suggestions;
    while (NextWord(word)) {
        if (m_checker.CheckWord(word, &suggestions)) {
            // On from the end of this word.
            m_selection.m_nAnchor = m_selection.m_nOrigin = m_selection.m_nCaret;
            continue;
        }
        m_strWord = word;
        // A word in a hidden section must be visible while the user decides; the section is hidden
        // again when the selection leaves it or the run ends.
        m_view.SelectText(m_selection, CEditingView::UNHIDE_TEMPORARY);
        // The view may have clamped it; the dialog works on what it selected.
        m_selection = m_view.GetDocument().m_selection;
        m_pWord->setText(word);
        m_bFilling = true;
        m_pSuggestions->clear();
        if (!suggestions.isEmpty()) {
            m_pSuggestions->addItems(suggestions);
            m_pSuggestions->setEnabled(true);
            m_pSuggestions->setCurrentRow(0);
            m_bFilling = false;
            SetChangeTo(suggestions.front());
            m_bChangeAllowed = true;
        } else {
            m_pSuggestions->addItem(kNoSuggestions);
            m_pSuggestions->setEnabled(false);
            m_bFilling = false;
            // The field starts with the word itself. Replacing it by itself would be pointless, so
            // Change waits until the user edits the field.
            SetChangeTo(word);
            m_bChangeAllowed = false;
        }
        UpdateButtons();
        return true;
    }
    m_view.RevertAutoUnhide();
    m_strWord.clear();
    return false;
}

void CSpellingDialog::OnChange()
{
    CTextLayout* layout = CurrentText();
    if (!m_bChangeAllowed || !layout || m_strWord.isEmpty())
        return;
    CQuorvelDoc& doc = m_view.GetDocument();
    CSCUndo record;
    record.m_nAction = CSCUndo::CHANGE;
    record.m_strText = m_strWord;
    record.m_selection = m_selection;
    record.m_nText = m_nText;
    // The stamp has to be read before the edit, which marks the document modified.
    record.m_nModStamp = doc.m_nModStamp;
    // What the user typed is text, not markup: a backslash stays a backslash.
    const QString replacement = SuitSymbolsToEscapes(m_pChangeTo->text(), true);
    // The document's selection is the word's: the replacement goes over it.
    m_view.SetTextSelection(m_selection, false);
    // With the word selected, EDIT_BACKSPACE deletes the selection, so an empty field removes the
    // word.
    if (!replacement.isEmpty())
        m_view.EditCommentaryText(*layout, replacement, CEditingView::EDIT_INSERT);
    else
        m_view.EditCommentaryText(*layout, QString(), CEditingView::EDIT_BACKSPACE);
    // The edit leaves a collapsed caret behind the replacement. A word at 10 to 14 replaced by six
    // characters puts it at 16, so the recorded length is 16 - 10 = 6. The scan goes on from there
    // and does not check the replacement.
    m_selection = doc.m_selection;
    // What Undo must take out again: from the word's start to where the
    // replacement ended, whatever its length.
    record.m_nReplacedLength = m_selection.m_nCaret - std::min(record.m_selection.m_nAnchor, record.m_selection.m_nCaret);
    m_undo.push_back(record);
    ++m_nChanges;
    if (!FindNext())
        accept();
    else
        UpdateButtons();
}

// The checker is not told about an ignored word, so its next occurrence is reported again.
// m_nChanges stays as it is, since the document did not change.
void CSpellingDialog::OnIgnore()
{
    if (m_strWord.isEmpty())
        return;
    CSCUndo record;
    record.m_nAction = CSCUndo::IGNORE;
    record.m_selection = m_selection;
    record.m_nText = m_nText;
    m_undo.push_back(record);
    m_selection.m_nAnchor = m_selection.m_nOrigin = m_selection.m_nCaret;
    if (!FindNext())
        accept();
    else
        UpdateButtons();
}

// Refreshes the checked state and the drawing of the text in hand after the user's word list has
// changed.
void CSpellingDialog::RecheckCurrent()
{
    if (CTextLayout* layout = CurrentText()) {
        CTextLayoutState::Of(*layout).SpellCheckAll();
        m_view.RelayoutTextBlock(*layout);
    }
}

void CSpellingDialog::OnAdd()
{
    if (m_strWord.isEmpty())
        return;
    // When the word cannot be added there is nothing to undo or count, but the scan still moves
    // on.
    if (m_checker.AddUserWord(m_strWord)) {
        m_addedWords.append(m_strWord);
        CSCUndo record;
        record.m_nAction = CSCUndo::ADD;
        record.m_strText = m_strWord;
        record.m_selection = m_selection;
        record.m_nText = m_nText;
        m_undo.push_back(record);
        ++m_nChanges;
    }
    RecheckCurrent();
    m_selection.m_nAnchor = m_selection.m_nOrigin = m_selection.m_nCaret;
    if (!FindNext())
        accept();
    else
        UpdateButtons();
}

// Undo goes back in the order of the actions, newest first, because the recorded offsets fit the
// text as it was right after that action.
void CSpellingDialog::OnUndo()
{
    if (m_undo.empty())
        return;
    const CSCUndo record = m_undo.back();
    CQuorvelDoc& doc = m_view.GetDocument();
    if (record.m_selection.m_nSection != m_selection.m_nSection)
        m_view.RevertAutoUnhide();
    m_nText = record.m_nText;
    m_selection = record.m_selection;
    CTextLayout* layout = CurrentText();
    if (record.m_nAction == CSCUndo::CHANGE && layout) {
        // The replacement, not the old word's extent, is what goes: a longer
        // or shorter replacement must give back exactly the old text.
        CTextSelection replaced = record.m_selection;
        const int start = std::min(replaced.m_nAnchor, replaced.m_nCaret);
        replaced.m_nAnchor = replaced.m_nOrigin = start;
        replaced.m_nCaret = start + record.m_nReplacedLength;
        // EditCommentaryText works on the document's selection, so the replacement must be
        // selected first. With a start of 10 and a length of 6, positions 10 to 16 are overwritten
        // by the old word.
        m_view.SelectText(replaced, CEditingView::UNHIDE_TEMPORARY);
        m_view.EditCommentaryText(*layout, SuitSymbolsToEscapes(record.m_strText, true), CEditingView::EDIT_INSERT);
        CTextLayoutState::Of(*layout).SpellCheckAll();
        m_view.RelayoutTextBlock(*layout);
        // Comes after the edit, because the edit itself sets the modified flag.
        doc.RestoreModStamp(record.m_nModStamp);
        --m_nChanges;
    } else {
        m_view.SelectText(m_selection, CEditingView::UNHIDE_TEMPORARY);
        // The word must leave the list before the recheck, or the text would still be checked with
        // it.
        if (record.m_nAction == CSCUndo::ADD) {
            m_checker.RemoveUserWord(record.m_strText);
            m_addedWords.removeOne(record.m_strText);
            RecheckCurrent();
            --m_nChanges;
        }
    }
    m_undo.pop_back();
    // From the word's start: the word put back is found again.
    const int start = std::min(m_selection.m_nAnchor, m_selection.m_nCaret);
    m_selection.m_nAnchor = m_selection.m_nOrigin = m_selection.m_nCaret = start;
    if (!FindNext())
        accept();
    else
        UpdateButtons();
}

// INT_MAX stands for the end of the text: SelectText clamps it to the real length. UNHIDE_NONE
// leaves a hidden Final Commentary hidden.
void CSpellingDialog::LeaveAtEnd()
{
    CTextSelection end;
    end.m_nSection = SECTION_FINAL_COMMENTARY;
    end.m_nAnchor = end.m_nCaret = end.m_nOrigin = INT_MAX;
    m_view.SelectText(end, CEditingView::UNHIDE_NONE);
}

// The handlers come here after a failed FindNext, which has already reverted the unhiding, so that
// step is not repeated.
void CSpellingDialog::accept()
{
    LeaveAtEnd();
    QDialog::accept();
}

// The dialog can be closed in the middle of the run, with a section still temporarily shown, so it
// is hidden first. Changes already made stay in the document.
void CSpellingDialog::reject()
{
    m_view.RevertAutoUnhide();
    LeaveAtEnd();
    QDialog::reject();
}

// Keys not handled here go to QDialog, which turns Escape into a call of reject.
void CSpellingDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        Kit::ShowHelpPopup(*this, QStringLiteral("spellcorrect.txt"));
        return;
    }
    // Enter acts on the default button: Change when a change is allowed.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (m_bChangeAllowed)
            OnChange();
        else
            OnIgnore();
        return;
    }
    QDialog::keyPressEvent(event);
}
