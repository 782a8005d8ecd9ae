/*
 * Builds the Find dialog and turns its state into find requests for an owner callback. Find Next
 * sends a request and leaves the dialog open; closing sends one last, terminating request before
 * QDialog takes the dialog down. FindWindow keeps the main window's dialog in a shared slot: Show
 * makes it with an owner that passes searches to the document and, on the terminating request,
 * tells the slot to forget the dialog before it is deleted.
 */
#include "app/dialogs/FindDialog.h"

#include "app/dialogs/ToolWindowSlot.h"
#include "widgets/KitServices.h"
#include "widgets/SizeBox.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

namespace {

QString Id(int id)
{
    return QString::number(id);
}

} // namespace

CQVFindDialog::CQVFindDialog(const QString& section, const QString& findWhat, int flags, int optionBits,
                             Owner owner, QWidget* parent)
    : QDialog(parent), m_nOptionBits(optionBits), m_owner(std::move(owner))
{
    setObjectName(Id(IDD));
    setWindowTitle(QStringLiteral("Find"));
    // Closing deletes the dialog, also by way of QDialog::reject, so a pointer to it is good only
    // until the owner gets the terminating request.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(380, 130);

    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    label->setGeometry(8, 12, 70, 20);
    m_pFindWhat = new QLineEdit(findWhat, this);
    m_pFindWhat->setObjectName(Id(IDC_FIND_WHAT));
    m_pFindWhat->setGeometry(80, 10, 195, 24);
    label->setBuddy(m_pFindWhat);

    m_pWholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    m_pWholeWord->setObjectName(Id(IDC_WHOLE_WORD));
    m_pWholeWord->setGeometry(8, 44, 170, 20);
    m_pWholeWord->setChecked(flags & FIND_WHOLE_WORD);
    m_pMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    m_pMatchCase->setObjectName(Id(IDC_MATCH_CASE));
    m_pMatchCase->setGeometry(8, 66, 170, 20);
    m_pMatchCase->setChecked(flags & FIND_MATCH_CASE);
    m_pSearchHidden = new QCheckBox(QStringLiteral("Search h&idden text"), this);
    m_pSearchHidden->setObjectName(Id(IDC_SEARCH_HIDDEN));
    m_pSearchHidden->setGeometry(8, 88, 170, 20);
    // The box takes its state even when the next line hides it; Request then still reports the bit
    // as it was given.
    m_pSearchHidden->setChecked(optionBits & OPT_SEARCH_HIDDEN);
    m_pSearchHidden->setVisible(!(optionBits & OPT_HIDE_SEARCH_HIDDEN));

    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    direction->setGeometry(180, 42, 95, 64);
    // Both buttons have the group box as parent, so Qt makes them exclusive and Request need only
    // ask Down. Without FIND_DOWN in the flags the direction starts as Up.
    m_pUp = new QRadioButton(QStringLiteral("&Up"), direction);
    m_pUp->setObjectName(Id(IDC_UP));
    m_pUp->setGeometry(8, 20, 80, 18);
    m_pDown = new QRadioButton(QStringLiteral("&Down"), direction);
    m_pDown->setObjectName(Id(IDC_DOWN));
    m_pDown->setGeometry(8, 40, 80, 18);
    (flags & FIND_DOWN ? m_pDown : m_pUp)->setChecked(true);

    m_pFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    m_pFindNext->setObjectName(Id(1));
    m_pFindNext->setGeometry(285, 10, 85, 25);
    m_pFindNext->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(Id(2));
    cancel->setGeometry(285, 40, 85, 25);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(Id(IDC_HELP));
    help->setGeometry(285, 70, 85, 25);

    // The button follows the text, as an empty one is not searched for. The call right below
    // covers the text given to the constructor, which was set before the signal was connected.
    const auto update = [this] { m_pFindNext->setEnabled(!m_pFindWhat->text().isEmpty()); };
    update();
    connect(m_pFindWhat, &QLineEdit::textChanged, this, update);
    connect(m_pFindNext, &QPushButton::clicked, this, &CQVFindDialog::OnFindNext);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });

    // Only the place is remembered.
    new CSizeBox(*this, {}, section, false);
}

CQuorvelDoc::CFindRequest CQVFindDialog::Request(bool findNext) const
{
    CQuorvelDoc::CFindRequest request;
    request.m_bFindNext = findNext;
    request.m_bTerminating = !findNext;
    request.m_strFindWhat = m_pFindWhat->text();
    request.m_nFlags = (m_pDown->isChecked() ? FIND_DOWN : 0) | (m_pWholeWord->isChecked() ? FIND_WHOLE_WORD : 0)
                       | (m_pMatchCase->isChecked() ? FIND_MATCH_CASE : 0);
    // The other option bits pass through as they came and only the search bit follows the check
    // box: options 0x3 with the box cleared give 0x3 & ~0x1 = 0x2.
    request.m_nFlagsQV = (m_nOptionBits & ~OPT_SEARCH_HIDDEN) | (m_pSearchHidden->isChecked() ? OPT_SEARCH_HIDDEN : 0);
    return request;
}

void CQVFindDialog::SelectFindText()
{
    m_pFindWhat->selectAll();
    m_pFindWhat->setFocus();
    show();
    raise();
    activateWindow();
}

void CQVFindDialog::OnFindNext()
{
    // Tested again, so that a call not made by the enabled button sends no empty search either.
    if (m_pFindWhat->text().isEmpty())
        return;
    if (m_owner)
        m_owner(Request(true));
}

void CQVFindDialog::reject()
{
    // The owner hears of the closing first, while the dialog still exists.
    const Owner owner = m_owner;
    // The local copy keeps the callback alive through its own call, and the cleared member makes a
    // second reject, or a late Find Next, send nothing.
    m_owner = nullptr;
    if (owner)
        owner(Request(false));
    QDialog::reject();
}

void CQVFindDialog::keyPressEvent(QKeyEvent* event)
{
    // F1 on a control shows its popup from the find dialog's topic file.
    if (event->key() == Qt::Key_F1) {
        if (QWidget* focus = focusWidget())
            Kit::ShowHelpPopup(*focus, QStringLiteral("find.txt"));
        // F1 ends here even when no control has the focus; other keys go on to QDialog, where
        // Escape leads to reject.
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- The main window's find dialog ----------------------------------------------------

namespace FindWindow {
namespace {

TToolWindowSlot<CQVFindDialog>& Slot()
{
    static TToolWindowSlot<CQVFindDialog> slot;
    return slot;
}

} // namespace

void Show(CQuorvelDoc& doc, const QString& findWhat, int flags, int flagsQV)
{
    // The owner holds doc by reference, so the document must outlive the dialog. Of flagsQV only
    // the search bit is passed on, which leaves the check box visible: 0x3 becomes 0x1.
    Slot()
        .Ensure([&](QWidget* parent) {
            return new CQVFindDialog(QStringLiteral("FindDialog"), findWhat, flags,
                                     flagsQV & CQVFindDialog::OPT_SEARCH_HIDDEN,
                                     [&doc](const CQuorvelDoc::CFindRequest& request) {
                                         if (request.m_bTerminating)
                                             Slot().Forget();
                                         else
                                             doc.OnFindReplace(request);
                                     },
                                     parent);
        })
        .SelectFindText();
}

bool Exists()
{
    return Slot().Exists();
}

void SelectFindText()
{
    if (CQVFindDialog* window = Slot().Get())
        window->SelectFindText();
}

CQVFindDialog* Window()
{
    return Slot().Get();
}

void Hide()
{
    Slot().Hide();
}

void SetParent(QWidget* parent)
{
    Slot().SetParent(parent);
}

} // namespace FindWindow
