#pragma once
// The modeless Find dialog of Edit > Find and of the source windows: a
// find-what text, whole word, match case, the direction and the program's
// own option to search hidden sections. Each Find Next, and the closing of
// the dialog, goes to its owner as a find request.

#include "document/QuorvelDoc.h"

#include <QtWidgets/QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CQVFindDialog : public QDialog
{
public:
    enum : int {
        IDD = 181,
        IDC_FIND_WHAT = 1152,
        IDC_WHOLE_WORD = 1040,
        IDC_MATCH_CASE = 1041,
        IDC_UP = 1056,
        IDC_DOWN = 1057,
        IDC_HELP = 1038,
        IDC_SEARCH_HIDDEN = 1150,
    };
    // Program option bits: search hidden text, and hide that check box.
    enum : int { OPT_SEARCH_HIDDEN = 0x1, OPT_HIDE_SEARCH_HIDDEN = 0x2 };
    using Owner = std::function<void(const CQuorvelDoc::CFindRequest&)>;

    // A find-only dialog with the text, the find flags (FIND_...) and the
    // program option bits, remembering its place under the section.
    CQVFindDialog(const QString& section, const QString& findWhat, int flags, int optionBits, Owner owner,
                  QWidget* parent);

    // Selects the whole find-what text, focuses and shows the dialog.
    void SelectFindText();
    // The request of the dialog's state (find next, or closing).
    CQuorvelDoc::CFindRequest Request(bool findNext) const;
    QLineEdit& FindWhat() const { return *m_pFindWhat; }

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnFindNext();

    QLineEdit* m_pFindWhat = nullptr;
    QCheckBox* m_pWholeWord = nullptr;
    QCheckBox* m_pMatchCase = nullptr;
    QRadioButton* m_pUp = nullptr;
    QRadioButton* m_pDown = nullptr;
    QCheckBox* m_pSearchHidden = nullptr;
    QPushButton* m_pFindNext = nullptr;
    int m_nOptionBits = 0;
    Owner m_owner;
};

// The main window's one find dialog, bound to the document.
namespace FindWindow {
void Show(CQuorvelDoc& doc, const QString& findWhat, int flags, int flagsQV);
bool Exists();
void SelectFindText();
CQVFindDialog* Window();
void Hide();
void SetParent(QWidget* parent);
} // namespace FindWindow
