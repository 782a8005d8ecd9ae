/*
 * Runs the window that asks how many boards to deal, with which numbers and titles, and then shows
 * progress while they are dealt. RunModeless loads the stored choices, shows them and waits until
 * m_nResult leaves RESULT_WAITING: OnGenerate checks and stores the fields, while Cancel, Escape,
 * the close button and an application quit during the wait all end in OnCancel. After Generate the
 * window serves its caller through SetProgressRange, StepProgress and SetStatus, with Cancel still
 * usable. Cancelling does not hide the window; Finish does.
 */
#include "app/dialogs/RandomBoardsDialog.h"

#include "app/dialogs/DatePicker.h"
#include "widgets/DialogControls.h"
#include "document/PageLayout.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "platform/Profile.h"
#include "widgets/DataExchange.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"
#include "widgets/QVEdit.h"
#include "widgets/QVStatic.h"
#include "widgets/SizeBox.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <climits>

namespace {

const QString kSection = QStringLiteral("RandomBoardsDialog");

template <class Control>
Control* Named(Control* control, int id)
{
    control->setObjectName(QString::number(id));
    return control;
}

// The buddy makes the & in the text work: Alt+N on "&Number of boards to generate:" moves the
// focus to the field beside it.
QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(buddy);
    return label;
}

} // namespace

CRandomBoardsWindow::CRandomBoardsWindow(CQuorvelDoc& doc, QWidget* owner) : QDialog(owner), m_doc(doc), m_pOwner(owner)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Generate Random Boards"));
    // A window of its own above its owner, not a sheet of it.
    setWindowFlag(Qt::Dialog);
    doc.GetTitleSettings(m_titles, true);
    BuildControls();
}

// RunModeless removes the filter itself when its wait ends, and removing it again does nothing;
// this call covers a window destroyed during the wait. The owner may be null.
CRandomBoardsWindow::~CRandomBoardsWindow()
{
    QCoreApplication::instance()->removeEventFilter(this);
    if (m_pOwner)
        m_pOwner->activateWindow();
}

void CRandomBoardsWindow::BuildControls()
{
    m_pNumBoards = Named(new QLineEdit(this), IDC_NUM_BOARDS);
    m_pFirstBoard = Named(new QLineEdit(this), IDC_FIRST_BOARD);
    auto* counts = new QFormLayout;
    counts->addRow(BuddyLabel(QStringLiteral("&Number of boards to generate:"), m_pNumBoards, this), m_pNumBoards);
    counts->addRow(BuddyLabel(QStringLiteral("&First board number:"), m_pFirstBoard, this), m_pFirstBoard);

    m_pGenerateDDA = Named(new QCheckBox(QStringLiteral("&Calculate makeable contracts for all generated boards"), this),
                           IDC_GENERATE_DDA);
    m_pGenerateSetId = Named(new QCheckBox(QStringLiteral("Generate deal set ID"), this), IDC_GENERATE_SET_ID);
    m_pHRLayout = Named(new QCheckBox(QStringLiteral("S&witch to hand record page layout"), this), IDC_HR_LAYOUT);
    m_pShowEachBoard = Named(new QCheckBox(QStringLiteral("Show each board during generation"), this), IDC_SHOW_EACH_BOARD);
    m_pSetCloaked = Named(new QCheckBox(QStringLiteral("Set cloaked view mode"), this), IDC_SET_CLOAKED);

    auto* titles = Named(new QGroupBox(QStringLiteral("Titles"), this), IDC_TITLES);
    m_pSite = Named(new QLineEdit(titles), IDC_SITE);
    m_pEvent = Named(new CQVEdit(titles), IDC_EVENT);
    MakeSingleLine(*m_pEvent, m_pSite->sizeHint().height());
    m_pDate = Named(new CDatePicker(titles), IDC_DATE);
    m_pSetIdPrefix = Named(new QLineEdit(titles), IDC_SET_ID_PREFIX);
    auto* titleRows = new QFormLayout(titles);
    titleRows->addRow(BuddyLabel(QStringLiteral("&Site:"), m_pSite, titles), m_pSite);
    titleRows->addRow(BuddyLabel(QStringLiteral("&Event:"), m_pEvent, titles), m_pEvent);
    titleRows->addRow(BuddyLabel(QStringLiteral("Date:"), &m_pDate->TickBox(), titles), m_pDate);
    titleRows->addRow(BuddyLabel(QStringLiteral("Set ID &Prefix:"), m_pSetIdPrefix, titles), m_pSetIdPrefix);

    m_pGenerator = Named(new CQVStatic(this), IDC_GENERATOR);
    m_pGenerator->setMinimumHeight(fontMetrics().height() + 4);
    m_pBoardProgress = Named(new QLabel(this), IDC_BOARD_PROGRESS);
    m_pBoardProgress->setTextFormat(Qt::PlainText);
    m_pProgress = Named(new QProgressBar(this), IDC_PROGRESS);
    m_pProgress->setTextVisible(false);
    // Hidden until SetProgressRange is told how many steps there are.
    m_pProgress->hide();

    const CDialogButtonRow buttons = MakeDialogButtonRow(*this, QStringLiteral("&Generate"), ID_HELP);
    m_pGenerate = buttons.first;
    m_pCancel = buttons.cancel;
    m_pHelp = buttons.help;

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(counts);
    for (QCheckBox* box : {m_pGenerateDDA, m_pGenerateSetId, m_pHRLayout, m_pShowEachBoard, m_pSetCloaked})
        layout->addWidget(box);
    layout->addWidget(titles);
    layout->addWidget(m_pGenerator);
    layout->addWidget(m_pBoardProgress);
    layout->addWidget(m_pProgress);
    layout->addStretch(1);
    layout->addLayout(buttons.row);

    connect(m_pGenerate, &QPushButton::clicked, this, [this] { OnGenerate(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_pHelp, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });
}

// The last argument of GetInt is the value used when nothing is stored: 36 boards, with the set ID
// and the showing of each board switched on. The first board number is not among the stored
// settings, and a stored count is not checked here but by OnGenerate.
void CRandomBoardsWindow::LoadSettings()
{
    m_nNumBoards = CProfile::GetInt(kSection, QStringLiteral("NumBoards"), 36);
    m_bGenerateDDA = CProfile::GetInt(kSection, QStringLiteral("GenerateDDA"), 0) != 0;
    m_bGenerateSetID = CProfile::GetInt(kSection, QStringLiteral("GenerateSetID"), 1) != 0;
    m_bHRLayout = CProfile::GetInt(kSection, QStringLiteral("HRLayout"), 0) != 0;
    m_bShowEachBoard = CProfile::GetInt(kSection, QStringLiteral("ShowEachBoard"), 1) != 0;
    m_bSetCloaked = CProfile::GetInt(kSection, QStringLiteral("SetCloaked"), 0) != 0;
}

// OnGenerate calls this only once its number fields have passed, so a cancelled wait leaves the
// stored choices alone.
void CRandomBoardsWindow::SaveSettings() const
{
    CProfile::WriteInt(kSection, QStringLiteral("NumBoards"), m_nNumBoards);
    CProfile::WriteInt(kSection, QStringLiteral("GenerateDDA"), m_bGenerateDDA ? 1 : 0);
    CProfile::WriteInt(kSection, QStringLiteral("GenerateSetID"), m_bGenerateSetID ? 1 : 0);
    CProfile::WriteInt(kSection, QStringLiteral("HRLayout"), m_bHRLayout ? 1 : 0);
    CProfile::WriteInt(kSection, QStringLiteral("ShowEachBoard"), m_bShowEachBoard ? 1 : 0);
    CProfile::WriteInt(kSection, QStringLiteral("SetCloaked"), m_bSetCloaked ? 1 : 0);
}

void CRandomBoardsWindow::WriteControls()
{
    m_pNumBoards->setText(QString::number(m_nNumBoards));
    m_pFirstBoard->setText(QString::number(m_nFirstBoard));
    m_pGenerateDDA->setChecked(m_bGenerateDDA);
    m_pGenerateSetId->setChecked(m_bGenerateSetID);
    m_pHRLayout->setChecked(m_bHRLayout);
    m_pShowEachBoard->setChecked(m_bShowEachBoard);
    m_pSetCloaked->setChecked(m_bSetCloaked);
    m_pSite->setText(m_titles.m_strSite);
    m_pEvent->setPlainText(m_titles.m_strEvent);
    m_pDate->SetTime(m_titles.m_tDate);
    m_pSetIdPrefix->setText(m_titles.m_strSetIdPrefix);
}

int CRandomBoardsWindow::RunModeless(const QString& generatorLine)
{
    LoadSettings();
    WriteControls();
    // A document already in the hand-record layout has nothing to switch
    // to, nor a view already cloaked; the cloaked view is the board view's.
    m_pHRLayout->setEnabled(m_doc.m_nLayoutKind != LAYOUT_HAND_RECORD);
    m_pSetCloaked->setEnabled(dynamic_cast<CEditingView*>(g_pView) != nullptr
                              && CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("ViewCloaked"), 0) == 0);
    m_pBoardProgress->clear();
    m_pGenerator->setText(generatorLine);
    new CSizeBox(*this, {}, kSection, true);

    // Both are reset before the filter goes in, since the filter and the loop's condition read
    // m_nResult, and a result left from an earlier run would end the wait at once.
    m_nResult = RESULT_WAITING;
    m_bQuitSeen = false;
    // A quit asked for while the window waits ends the wait as a Cancel; the
    // request is handed on to the main loop afterwards.
    QCoreApplication::instance()->installEventFilter(this);
    const int ended = RunModalLoop(*this, [this] { return m_nResult == RESULT_WAITING; }, [this] { return m_nResult; });
    QCoreApplication::instance()->removeEventFilter(this);
    // The filter is already removed, so this quit reaches the application instead of being caught
    // again. postEvent takes over the new event and deletes it after delivery.
    if (m_bQuitSeen)
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
    // The loop can end with no handler having set a result; then its own return value decides, and
    // anything but RESULT_GENERATE counts as Cancel.
    if (m_nResult == RESULT_WAITING)
        m_nResult = ended == RESULT_GENERATE ? RESULT_GENERATE : RESULT_CANCEL;
    return m_nResult;
}

// A filter on the application sees the events of its other objects too, so both the type and the
// target are tested. Returning true swallows the quit, which RunModeless posts again later. Once
// the wait is over, a quit passes through untouched.
bool CRandomBoardsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && m_nResult == RESULT_WAITING) {
        m_bQuitSeen = true;
        OnCancel();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Returns true only when the fields were accepted. A second call, or one after Cancel, is refused
// by the test of m_nResult, so a run starts at most once per wait.
bool CRandomBoardsWindow::OnGenerate()
{
    if (m_nResult != RESULT_WAITING)
        return false;
    int count = 0;
    int first = 0;
    // The count is read first because the limit of the first number depends on it: with 36 boards
    // it is 2147483647 - 35 = 2147483612, so the last board gets 2147483647 at most. If the count
    // is refused, the second field is not read.
    CDataExchange dx(CDataExchange::LEAVING);
    // The last board's number must fit as well: the command would otherwise
    // have to renumber what the user typed.
    if (!dx.Integer(*m_pNumBoards, count, 1, kMaxBoards) || !dx.Integer(*m_pFirstBoard, first, 1, INT_MAX - (count - 1)))
        return false;
    m_nNumBoards = count;
    m_nFirstBoard = first;
    m_bGenerateDDA = m_pGenerateDDA->isChecked();
    m_bGenerateSetID = m_pGenerateSetId->isChecked();
    // A box that RunModeless disabled still reports its tick, so the stored choice survives a run
    // in which it could not be changed.
    m_bHRLayout = m_pHRLayout->isChecked();
    m_bShowEachBoard = m_pShowEachBoard->isChecked();
    m_bSetCloaked = m_pSetCloaked->isChecked();
    m_titles.m_strSite = m_pSite->text();
    m_titles.m_strEvent = m_pEvent->toPlainText();
    m_titles.m_tDate = m_pDate->GetTime();
    m_titles.m_strSetIdPrefix = m_pSetIdPrefix->text();
    SaveSettings();
    // The new boards are dealt hidden: the view is cloaked before the first
    // one shows.
    if (auto* view = dynamic_cast<CEditingView*>(g_pView); view && m_bSetCloaked && !(view->m_viewFlags & VF_CLOAKED))
        view->OnViewFlagCommand(CEditingView::ID_VIEW_CLOAKED);

    // Ends the wait in RunModeless, whose loop runs only while the result is RESULT_WAITING; from
    // here on eventFilter no longer catches a quit either.
    m_nResult = RESULT_GENERATE;
    // Only Cancel stays usable while the boards are dealt.
    for (QWidget* control : std::initializer_list<QWidget*>{m_pNumBoards, m_pFirstBoard, m_pGenerateDDA, m_pGenerateSetId,
                                                            m_pHRLayout, m_pSite, m_pEvent, m_pDate, m_pSetIdPrefix,
                                                            m_pShowEachBoard, m_pSetCloaked, m_pGenerate, m_pHelp})
        control->setEnabled(false);
    m_pCancel->setFocus();
    return true;
}

// Serves both stages: during the wait the new result ends the loop in RunModeless, and after
// Generate it replaces RESULT_GENERATE while m_bKeepRunning drops to 0.
void CRandomBoardsWindow::OnCancel()
{
    m_bKeepRunning.store(0);
    m_nResult = RESULT_CANCEL;
}

// The base class's reject() is not called, as it would hide the window at once.
void CRandomBoardsWindow::reject()
{
    // Escape is Cancel; the command closes the window.
    OnCancel();
}

// Ignoring the event keeps Qt from hiding the window, so the close button does just what Cancel
// does.
void CRandomBoardsWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    OnCancel();
}

void CRandomBoardsWindow::SetStatus(const QString& text)
{
    m_pBoardProgress->setText(text);
}

// The range is set before the value because setValue ignores a number outside the range. A count
// of 0 gives Qt's busy bar, which shows no end.
void CRandomBoardsWindow::SetProgressRange(int count)
{
    m_pProgress->setRange(0, count);
    m_pProgress->setValue(0);
    m_pProgress->show();
}

// One call per unit of the range: with 36 set, the 36th call fills the bar, and a further one is
// ignored as out of range.
void CRandomBoardsWindow::StepProgress()
{
    m_pProgress->setValue(m_pProgress->value() + 1);
}

// Only hides; the object and its settings can still be read until it is destroyed.
void CRandomBoardsWindow::Finish()
{
    hide();
}

void CRandomBoardsWindow::SetGeneratorText(const QString& text)
{
    m_pGenerator->setText(text);
}
