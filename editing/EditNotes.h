#pragma once
// The notes of a board's auction or play as plain text, one note per line
// in the form "n:text". OK checks the numbering; on a problem the user goes
// back to the text, keeps it as it is or drops the changes.

#include <QtWidgets/QDialog>

class CPBNGame;
class CQVEdit;

class CEditNotes : public QDialog
{
public:
    enum : int { IDD = 132, IDC_TEXT = 1043, IDC_INSTRUCTION = 1295, ID_HELP = 57670 };

    // The notes of section 15 (auction) or 16 (play) of the board.
    CEditNotes(const CPBNGame& game, int section, const QString& text, QWidget* parent);

    // The text as the user left it (line ends CR LF, as the notes field holds them).
    QString GetText() const;
    CQVEdit* Edit() const { return m_pEdit; }
    bool IsDiscarded() const { return m_bDiscard; }

    // Runs the notes editor over the text; true when it ended with OK and
    // the text changed, the new text then in text.
    static bool Run(const CPBNGame& game, int section, QString& text, QWidget* parent);

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    const CPBNGame& m_game;
    int m_nSection;
    CQVEdit* m_pEdit = nullptr;
    bool m_bDiscard = false;
};
