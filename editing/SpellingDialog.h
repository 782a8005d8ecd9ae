#pragma once
// Correct Spelling: walks the misspelled words of the current board's texts,
// selecting each in the view, and lets the user change it, ignore it, add it
// to the user's word list, or take these actions back one by one. The
// command that runs it makes the whole run one undo step of the document.

#include "model/TextSelection.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <vector>

class CEditingView;
class CSpellCheck;
class CTextLayout;
class QLineEdit;
class QListWidget;
class QPushButton;

class CSpellingDialog : public QDialog
{
public:
    enum : int {
        IDD = 163,
        IDC_WORD = 1086,
        IDC_CHANGE_TO = 1115,
        IDC_SUGGESTIONS = 1093,
        IDC_CHANGE = 1089,
        IDC_IGNORE = 1096,
        IDC_ADD = 1084,
        IDC_UNDO = 1092,
        ID_HELP = 57670,
    };

    // One action of the run, so that Undo can take it back.
    struct CSCUndo
    {
        enum : int { IGNORE = 0, CHANGE = 1, ADD = 2 };
        int m_nAction = IGNORE;
        QString m_strText;          // the misspelled word (change) or the added word (add)
        CTextSelection m_selection; // the misspelled word's selection at the time
        int m_nText = 0;            // index of its text
        int m_nModStamp = 0;        // the document's modification stamp before a change
        int m_nReplacedLength = 0;  // the length of what a change put in the word's place
    };

    CSpellingDialog(CEditingView& view, CSpellCheck& checker, QWidget* parent = nullptr);

    // Re-checks the board's texts and finds the first misspelled word; false
    // (and the dialog rejected) when there is none.
    bool Start();

    // Changes made by this run (changes and added words, less those undone).
    int GetChangeCount() const { return m_nChanges; }
    // The words this run added to the user's list.
    const QStringList& GetAddedWords() const { return m_addedWords; }
    const QString& GetCurrentWord() const { return m_strWord; }
    const std::vector<CSCUndo>& GetUndoList() const { return m_undo; }
    bool IsChangeAllowed() const { return m_bChangeAllowed; }

    // The buttons' actions.
    void OnChange();
    void OnIgnore();
    void OnAdd();
    void OnUndo();

    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool NextWord(QString& word);
    bool FindNext();
    void UpdateButtons();
    void SetChangeTo(const QString& text);
    void RecheckCurrent();
    CTextLayout* CurrentText() const;
    // The selection moved to the end of the Final Commentary.
    void LeaveAtEnd();

    CEditingView& m_view;
    CSpellCheck& m_checker;
    int m_nChanges = 0;
    QStringList m_addedWords;
    bool m_bChangeAllowed = false;
    std::vector<CSCUndo> m_undo;
    std::vector<CTextLayout*> m_texts;
    int m_nText = 0;
    CTextSelection m_selection;
    QString m_strWord;

    QLineEdit* m_pWord = nullptr;
    QLineEdit* m_pChangeTo = nullptr;
    QListWidget* m_pSuggestions = nullptr;
    QPushButton* m_pChange = nullptr;
    QPushButton* m_pIgnore = nullptr;
    QPushButton* m_pAdd = nullptr;
    QPushButton* m_pUndo = nullptr;
    bool m_bFilling = false;
};
