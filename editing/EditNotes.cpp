/*
 * Edits the notes of one board section as plain text in a modal dialog. The caller's text has CR
 * LF line ends; the edit shows it with bare LF, and GetText turns it back for both the check in
 * accept and the comparison in Run. accept collects the problems CheckNoteLines finds and lets the
 * user keep the text, return to it or drop it. Run writes to the caller's string only when the
 * dialog was accepted and the text differs, so a cancelled or discarded edit leaves it untouched.
 * The dialog keeps a reference to the game, which must outlive it.
 */
#include "editing/EditNotes.h"

#include "model/PBNGame.h"
#include "model/ValReport.h"
#include "widgets/BEMessageDialog.h"
#include "widgets/DialogControls.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"
#include "widgets/QVEdit.h"
#include "widgets/SizeBox.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QTextCursor>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <vector>

CEditNotes::CEditNotes(const CPBNGame& game, int section, const QString& text, QWidget* parent)
    : QDialog(parent), m_game(game), m_nSection(section)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(section == TAG_AUCTION ? QStringLiteral("Auction Notes")
                   : section == TAG_PLAY  ? QStringLiteral("Play Notes")
                                          : QStringLiteral("Notes"));
    auto* instruction = new QLabel(
        QStringLiteral("Enter notes one per line in the format:\nn:text\nwhere \"n\" is the note number.  Reference "
                       "notes in the auction or play section using =n= after a call or play, again where \"n\" is "
                       "the note number.  Each call and play may have at most one note."),
        this);
    instruction->setObjectName(QString::number(IDC_INSTRUCTION));
    instruction->setWordWrap(true);
    instruction->setTextFormat(Qt::PlainText);

    m_pEdit = new CQVEdit(this);
    m_pEdit->setObjectName(QString::number(IDC_TEXT));
    m_pEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pEdit->setTabChangesFocus(true);
    // GetText reverses this replacement, so an untouched "1:a\r\n2:b" comes back equal and Run
    // reports no change.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_pEdit->setPlainText(shown);
    // accept offers Discard only for text modified after this point.
    m_pEdit->document()->setModified(false);

    const CDialogButtonRow buttons = MakeDialogButtonRow(*this, QStringLiteral("OK"), ID_HELP);
    connect(buttons.first, &QPushButton::clicked, this, &CEditNotes::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &CEditNotes::reject);
    connect(buttons.help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(instruction);
    layout->addWidget(m_pEdit, 1);
    layout->addLayout(buttons.row);
    resize(420, 300);
    new CSizeBox(*this, {}, QStringLiteral("EditNotes"), true);
}

QString CEditNotes::GetText() const
{
    QString text = m_pEdit->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void CEditNotes::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // textCursor returns a copy, so the move takes effect only once the cursor is set back.
    QTextCursor cursor = m_pEdit->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_pEdit->setTextCursor(cursor);
    m_pEdit->ensureCursorVisible();
    m_pEdit->setFocus();
}

void CEditNotes::accept()
{
    m_bDiscard = false;
    std::vector<QString> entries;
    CPBNGame::SplitNoteEntries(entries, GetText());
    CValReport report;
    int line = 0;
    int note = 0;
    for (const QString& entry : entries)
        m_game.CheckNoteLines(entry, &report, m_nSection, line, note, false);
    // With an empty report no alert is shown and the dialog is accepted at once.
    if (!report.IsEmpty()) {
        unsigned mask = CBEMessageDialog::MASK_CONTINUE | CBEMessageDialog::MASK_EDIT_AGAIN;
        if (m_pEdit->document()->isModified())
            mask |= CBEMessageDialog::MASK_DISCARD;
        const int choice = CBEMessageDialog::Run(report, mask, this);
        if (choice == CBEMessageDialog::IDDISCARD) {
            m_bDiscard = true;
        } else if (choice != CBEMessageDialog::IDCONTINUE) {
            // Edit Again, or the alert closed without a choice: back to the text.
            m_pEdit->setFocus();
            return;
        }
    }
    // Discard ends through the base reject, so Run returns false and the caller keeps its old
    // text. m_bDiscard then tells this ending from a plain Cancel.
    if (m_bDiscard)
        QDialog::reject();
    else
        QDialog::accept();
}

void CEditNotes::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        Kit::ShowHelp(0x20000 + IDD);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CEditNotes::Run(const CPBNGame& game, int section, QString& text, QWidget* parent)
{
    CEditNotes dialog(game, section, text, parent);
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return false;
    const QString edited = dialog.GetText();
    // OK without a net change counts as no edit, even when the user typed something and took it
    // back.
    if (edited == text)
        return false;
    text = edited;
    return true;
}
