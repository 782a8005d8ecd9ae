/*
 * Edits one board in a modal dialog: the board's values are loaded into controls and written back
 * on OK, Apply, New or a move. LoadBoard takes an undo snapshot, selects or adds the board and
 * fills m_values, which LoadControls and ReadControls carry to and from the controls. CommitBoard
 * and Apply store them only after SaveControls has checked the hands. A board added here is
 * removed again when it is cancelled before a commit. While m_bLoading is set, most reactions to
 * changed controls are silent, and AfterLoad then refreshes buttons, counts and proposals.
 */
#include "editing/EditBoardDlg.h"

#include "document/QuorvelDoc.h"
#include "editing/BoardEditorRules.h"
#include "editing/EditNotes.h"
#include "editing/HandParDialog.h"
#include "editing/NewBoardNumber.h"
#include "model/PBNGame.h"
#include "model/PlayState.h"
#include "model/Score.h"
#include "model/ValReport.h"
#include "widgets/Balloon.h"
#include "widgets/BEMessageDialog.h"
#include "widgets/DialogControls.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"
#include "widgets/QVEdit.h"
#include "widgets/SizeBox.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// The editor built last, not owned. The destructor clears it only when it still points to the
// editor being destroyed.
CEditBoardDlg* g_pOpenEditor = nullptr;

// The one shared set of callbacks, created empty on first use. Each callback is tested before it
// is called, so the editor also works when SetServices was not called.
CBoardEditorServices& Services()
{
    static CBoardEditorServices services;
    return services;
}

const QString kEmptyDeal = QStringLiteral("N:... ... ... ...");
constexpr const char* kSeatWords[4] = {"North", "East", "South", "West"};
constexpr const char* kHelpTopics = "boardedit.txt";

QString Id(int id)
{
    return QString::number(id);
}

// Multi-line edits show LF; the editor's values hold CR LF as the document
// gives them.
QString ToShown(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Expects bare LF, as the edit controls give it. Text that already holds CR LF would end up with a
// doubled CR.
QString FromShown(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// The Enter New Board number: a spin box whose arrows propose the nearest
// free number in the direction moved instead of the next integer.
class CNewBoardSpin : public QSpinBox
{
public:
    // The suggest function may be empty; stepping then takes the plain next integer.
    CNewBoardSpin(std::function<int(int)> suggest, QWidget* parent) : QSpinBox(parent), m_suggest(std::move(suggest))
    {
        // 0 shows as an empty box: no number.
        setRange(0, kMaxNewBoardNumber);
        // An empty special text would switch the feature off in Qt and show 0, hence the space.
        setSpecialValueText(QStringLiteral(" "));
    }
    // The target is kept at 1 or above, so stepping cannot bring back the blank box. From the
    // blank, one step down gives 0 - 1, which is clamped to 1 and then moved to a free number.
    void stepBy(int steps) override
    {
        const int target = std::clamp(value() + steps, 1, kMaxNewBoardNumber);
        setValue(m_suggest ? m_suggest(target) : target);
    }

protected:
    // Both arrows stay enabled even at the ends of the range, where QSpinBox would disable one of
    // them.
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    std::function<int(int)> m_suggest;
};

// Previous and Next remember the keys held when they were pressed: Ctrl
// moves on without storing.
class CNavigateButton : public QPushButton
{
public:
    using QPushButton::QPushButton;
    // The live keyboard state is added because a click made by the F6 shortcut comes without a
    // mouse or key press on the button.
    Qt::KeyboardModifiers Modifiers() const { return m_modifiers | QApplication::keyboardModifiers(); }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        m_modifiers = event->modifiers();
        QPushButton::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_modifiers |= event->modifiers();
        QPushButton::mouseReleaseEvent(event);
        // The base class emits clicked from inside its release handler, so the keys may be
        // forgotten only after that call.
        m_modifiers = {};
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Space clicks when it is released, so the keys held at the press are kept for the handler
        // that runs then.
        m_modifiers = event->modifiers();
        QPushButton::keyPressEvent(event);
    }

private:
    Qt::KeyboardModifiers m_modifiers;
};

} // namespace

// ---- Construction ------------------------------------------------------------

CEditBoardDlg::CEditBoardDlg(CQuorvelDoc& doc, bool newBoard, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_bNewBoard(newBoard)
{
    setObjectName(Id(IDD));
    // Modal to the main window only: the validation report stays usable.
    setWindowModality(Qt::WindowModal);
    // The controls must exist before LoadBoard, which writes the board straight into them.
    BuildControls();

    LoadBoard(m_bNewBoard ? LOAD_NEW : LOAD_CURRENT, 0);

    new CSizeBox(*this, {}, QStringLiteral("EditBoardDialog"), true);
    // Moving between boards and making new ones would leave the board the
    // report is about.
    if (m_doc.m_dwDocFlags & DF_VALIDATING_ALL) {
        // Hiding is enough to switch off F6 and Shift+F6 too, as their shortcuts test whether the
        // button is visible.
        m_pNewGroup->hide();
        m_pPrevious->hide();
        m_pNext->hide();
    }
    // Flag and pointer are set before the callback, so that whoever is told finds the new editor
    // through GetOpenEditor. The destructor keeps the same order when it takes them back.
    m_doc.m_dwDocFlags |= DF_EDITING_BOARD;
    g_pOpenEditor = this;
    if (Services().openChanged)
        Services().openChanged();
}

CEditBoardDlg::~CEditBoardDlg()
{
    m_doc.m_dwDocFlags &= ~std::uint32_t(DF_EDITING_BOARD);
    if (g_pOpenEditor == this)
        g_pOpenEditor = nullptr;
    if (Services().openChanged)
        Services().openChanged();
}

CEditBoardDlg* CEditBoardDlg::GetOpenEditor()
{
    return g_pOpenEditor;
}

void CEditBoardDlg::SetServices(CBoardEditorServices services)
{
    Services() = std::move(services);
}

// Runs the dialog and returns true only when it was accepted. The dialog lives on the stack, so
// its destructor has cleared the editing flag by the time the caller goes on.
bool CEditBoardDlg::Run(CQuorvelDoc& doc, bool newBoard, QWidget* parent)
{
    CEditBoardDlg dialog(doc, newBoard, parent);
    const int result = RunModalDialog(dialog);
    // Closed other than by its buttons: as Cancel, so that a board it
    // added and never stored does not stay behind.
    if (!dialog.EndedByButtons()) {
        dialog.CommitBoard(COMMIT_CANCEL);
        return false;
    }
    return result == QDialog::Accepted;
}

// Creates the controls first and connects most signals at the end. Filling a combo box selects its
// first item, and with the reactions already connected that would run them on a half-built dialog.
void CEditBoardDlg::BuildControls()
{
    auto button = [this](int id, const QString& text, const QString& tip) {
        QPushButton* b = MakeDialogButton(*this, id, text, {});
        b->setToolTip(tip);
        return b;
    };
    auto lineEdit = [this](int id, const QString& tip) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(Id(id));
        edit->setToolTip(tip);
        return edit;
    };
    auto combo = [this](int id, const QStringList& items, const QString& tip) {
        auto* box = new QComboBox(this);
        box->setObjectName(Id(id));
        box->addItems(items);
        box->setToolTip(tip);
        return box;
    };
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };

    auto* top = new QVBoxLayout(this);

    // Event, board, dealer and vulnerability.
    m_pEvent = new CQVEdit(this);
    m_pEvent->setObjectName(Id(IDC_EVENT));
    m_pEvent->setToolTip(QStringLiteral("The event this board was played in"));
    MakeSingleLine(*m_pEvent, m_pEvent->fontMetrics().height() + 10);
    auto* eventRow = new QHBoxLayout;
    eventRow->addWidget(label(QStringLiteral("E&vent"), m_pEvent));
    eventRow->addWidget(m_pEvent, 1);
    top->addLayout(eventRow);

    m_pBoard = lineEdit(IDC_BOARD, QStringLiteral("The board number"));
    m_pBoard->setMaximumWidth(80);
    QPushButton* autoBoard = button(IDC_AUTO_BOARD, QStringLiteral("Auto Board &Number"),
                                    QStringLiteral("Numbers this board after the board before it"));
    m_pDealer = combo(IDC_DEALER, {QStringLiteral("North"), QStringLiteral("East"), QStringLiteral("South"),
                                   QStringLiteral("West")},
                      QStringLiteral("The seat that deals"));
    m_pAutoDealerVul = button(IDC_AUTO_DEALER_VUL, QStringLiteral("Auto Dealer/Vul"),
                              QStringLiteral("Dealer and vulnerability from the board number"));
    m_pAutoDealerVul->setEnabled(false);
    m_pVulnerable = combo(IDC_VULNERABLE, {QStringLiteral("None"), QStringLiteral("NS"), QStringLiteral("EW"),
                                           QStringLiteral("Both")},
                          QStringLiteral("The sides that are vulnerable"));
    auto* boardRow = new QHBoxLayout;
    boardRow->addWidget(label(QStringLiteral("Boa&rd"), m_pBoard));
    boardRow->addWidget(m_pBoard);
    boardRow->addWidget(autoBoard);
    boardRow->addSpacing(12);
    boardRow->addWidget(label(QStringLiteral("&Dealer"), m_pDealer));
    boardRow->addWidget(m_pDealer);
    boardRow->addWidget(m_pAutoDealerVul);
    boardRow->addSpacing(12);
    boardRow->addWidget(label(QStringLiteral("Vu&lnerable"), m_pVulnerable));
    boardRow->addWidget(m_pVulnerable);
    boardRow->addStretch(1);
    top->addLayout(boardRow);

    // The hands.
    auto* handsBox = new QGroupBox(QStringLiteral("Hands"), this);
    auto* hands = new QGridLayout(handsBox);
    const char* handLabels[4] = {"N&orth", "Eas&t", "&South", "&West"};
    QFont handFont = font();
    handFont.setFamily(Services().monospaceFace ? Services().monospaceFace() : QStringLiteral("Courier New"));
    handFont.setFixedPitch(true);
    handFont.setStyleHint(QFont::TypeWriter);
    for (int seat = 0; seat < 4; ++seat) {
        // The hand, count, Hide and name ids are a base plus the seat, so these ids must stay
        // consecutive in the order North, East, South, West. The buttons for the parameters take
        // their ids from a table instead.
        m_pHands[seat] = lineEdit(IDC_NORTH + seat,
                                  QStringLiteral("%1's cards: spades.hearts.diamonds.clubs, such as AK5.QT9.J8742.3")
                                      .arg(QLatin1StringView(kSeatWords[seat])));
        m_pHands[seat]->setFont(handFont);
        // A full hand is 13 cards and 3 dots, 16 characters, so a width of 22 leaves some room.
        m_pHands[seat]->setMinimumWidth(QFontMetrics(handFont).horizontalAdvance(QString(22, u'M')));
        // Needed for eventFilter, which offers to complete an empty hand when the focus enters it.
        m_pHands[seat]->installEventFilter(this);
        m_pCounts[seat] = new QLabel(QStringLiteral("00"), this);
        m_pCounts[seat]->setObjectName(Id(IDC_COUNT_NORTH + seat));
        m_pCounts[seat]->setEnabled(false);
        m_pCounts[seat]->setToolTip(QStringLiteral("The cards in this hand"));
        QPushButton* parameters = button(kHandParameterIds[seat], QStringLiteral("..."),
                                         QStringLiteral("Deals %1 a hand of the points and suit lengths you choose")
                                             .arg(QLatin1StringView(kSeatWords[seat])));
        parameters->setMaximumWidth(30);
        connect(parameters, &QPushButton::clicked, this, [this, seat] { OnHandParameters(seat); });
        m_pHide[seat] = new QCheckBox(QStringLiteral("Hide"), this);
        m_pHide[seat]->setObjectName(Id(IDC_HIDE_NORTH + seat));
        m_pHide[seat]->setToolTip(QStringLiteral("Hides this hand in the diagram"));
        hands->addWidget(label(QString::fromLatin1(handLabels[seat]), m_pHands[seat]), seat, 0);
        hands->addWidget(m_pHands[seat], seat, 1);
        hands->addWidget(m_pCounts[seat], seat, 2);
        hands->addWidget(parameters, seat, 3);
        hands->addWidget(m_pHide[seat], seat, 4);
        connect(m_pHands[seat], &QLineEdit::textChanged, this, &CEditBoardDlg::OnHandChanged);
        connect(m_pHide[seat], &QCheckBox::toggled, this, &CEditBoardDlg::EnableApply);
    }
    QPushButton* enterHands = button(IDC_ENTER_HANDS, QStringLiteral("&Enter Hands..."),
                                     QStringLiteral("Enters the hands card by card or from the keypad"));
    connect(enterHands, &QPushButton::clicked, this, [this] { RunEnterHandsDialog(*this, this); });
    QPushButton* clearDeal = button(IDC_CLEAR_DEAL, QStringLiteral("&Clear Deal"), QStringLiteral("Empties the four hands"));
    m_pRandom = button(IDC_RANDOM_AUTOFILL, QStringLiteral("&Random Autofill"),
                       QStringLiteral("Deals the missing cards at random"));
    m_pBalanced = button(IDC_BALANCED_AUTOFILL, QStringLiteral("&Balanced Autofill"),
                         QStringLiteral("Deals the missing cards so that every hand stays balanced"));
    m_pUndo = button(IDC_UNDO, QStringLiteral("&Undo"), QStringLiteral("Takes back the last change to the hands"));
    m_pUndo->setEnabled(false);
    auto* handButtons = new QVBoxLayout;
    for (QPushButton* b : {enterHands, clearDeal, m_pRandom, m_pBalanced, m_pUndo})
        handButtons->addWidget(b);
    handButtons->addStretch(1);
    hands->addLayout(handButtons, 0, 5, 4, 1);
    hands->setColumnStretch(1, 1);
    top->addWidget(handsBox);

    // The players.
    auto* players = new QHBoxLayout;
    const char* nameLabels[4] = {"North", "East", "South", "West"};
    for (int seat = 0; seat < 4; ++seat) {
        m_pNames[seat] = lineEdit(IDC_NAME_NORTH + seat, QStringLiteral("The player sitting %1")
                                                           .arg(QLatin1StringView(kSeatWords[seat])));
        players->addWidget(label(QString::fromLatin1(nameLabels[seat]), m_pNames[seat]));
        players->addWidget(m_pNames[seat], 1);
        connect(m_pNames[seat], &QLineEdit::textChanged, this, &CEditBoardDlg::EnableApply);
    }
    top->addLayout(players);

    // Auction, contract and declarer.
    auto* middle = new QGridLayout;
    m_pAuction = new QPlainTextEdit(this);
    m_pAuction->setObjectName(Id(IDC_AUCTION));
    m_pAuction->setToolTip(QStringLiteral("The calls from the dealer on, such as 1S Pass 2S Pass; =1= after a call refers to note 1"));
    m_pAuction->setTabChangesFocus(true);
    QPushButton* auctionNotes = button(IDC_AUCTION_NOTES, QStringLiteral("Notes..."),
                                       QStringLiteral("Edits the notes of the auction"));
    middle->addWidget(label(QStringLiteral("&Auction"), m_pAuction), 0, 0);
    middle->addWidget(auctionNotes, 0, 1, Qt::AlignRight);
    middle->addWidget(m_pAuction, 1, 0, 1, 2);
    m_pContract = lineEdit(IDC_CONTRACT, QStringLiteral("The contract, such as 4S, 3NTX or Pass"));
    m_pDeclarer = combo(IDC_DECLARER, {QStringLiteral("[Empty]"), QStringLiteral("North"), QStringLiteral("East"),
                                       QStringLiteral("South"), QStringLiteral("West")},
                        QStringLiteral("The declarer"));
    m_pAutoContract = button(IDC_AUTO_CONTRACT, QStringLiteral("Auto"),
                             QStringLiteral("Contract and declarer from the auction"));
    auto* contractRow = new QHBoxLayout;
    contractRow->addWidget(label(QStringLiteral("Co&ntract"), m_pContract));
    contractRow->addWidget(m_pContract);
    contractRow->addWidget(label(QStringLiteral("by"), m_pDeclarer));
    contractRow->addWidget(m_pDeclarer);
    contractRow->addWidget(m_pAutoContract);
    middle->addLayout(contractRow, 2, 0, 1, 2);

    // Play, result and score.
    m_pPlay = new QPlainTextEdit(this);
    m_pPlay->setObjectName(Id(IDC_PLAY));
    m_pPlay->setToolTip(QStringLiteral("The cards played, one trick a line, such as SA S2 S5 S9"));
    m_pPlay->setTabChangesFocus(true);
    QPushButton* playNotes = button(IDC_PLAY_NOTES, QStringLiteral("Notes..."),
                                    QStringLiteral("Edits the notes of the play"));
    middle->addWidget(label(QStringLiteral("&Play"), m_pPlay), 0, 2);
    middle->addWidget(playNotes, 0, 3, Qt::AlignRight);
    middle->addWidget(m_pPlay, 1, 2, 1, 2);
    // [Empty] takes index 0, so a number of tricks stands at that number plus one: 10 tricks are
    // index 11. LoadControls and OnAutoScore count on this.
    QStringList results{QStringLiteral("[Empty]")};
    for (int tricks = 0; tricks <= 13; ++tricks)
        results.append(QString::number(tricks));
    m_pResult = combo(IDC_RESULT, results, QStringLiteral("The tricks the declarer took"));
    m_pScore = lineEdit(IDC_SCORE, QStringLiteral("The score, such as NS 620 or EW -100"));
    m_pAutoScore = button(IDC_AUTO_SCORE, QStringLiteral("Auto"),
                          QStringLiteral("Result and score from the contract and the play"));
    auto* resultRow = new QHBoxLayout;
    resultRow->addWidget(label(QStringLiteral("Res&ult"), m_pResult));
    resultRow->addWidget(m_pResult);
    resultRow->addWidget(new QLabel(QStringLiteral("tricks"), this));
    resultRow->addWidget(label(QStringLiteral("Sc&ore"), m_pScore));
    resultRow->addWidget(m_pScore);
    resultRow->addWidget(m_pAutoScore);
    middle->addLayout(resultRow, 2, 2, 1, 2);
    top->addLayout(middle, 1);

    // Deal ID and description.
    m_pDealId = lineEdit(IDC_DEAL_ID, QStringLiteral("An identifier of the deal"));
    m_pDescription = lineEdit(IDC_DESCRIPTION, QStringLiteral("A description of the deal"));
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(label(QStringLiteral("Deal &ID"), m_pDealId));
    idRow->addWidget(m_pDealId);
    idRow->addWidget(label(QStringLiteral("Descr&iption"), m_pDescription));
    idRow->addWidget(m_pDescription, 1);
    top->addLayout(idRow);

    // Moving, new boards and the dialog's buttons.
    m_pPrevious = new CNavigateButton(this);
    m_pPrevious->setObjectName(Id(IDC_PREVIOUS));
    m_pPrevious->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    // Otherwise Enter would press this button while it has the focus; now it goes to OK, the
    // default button.
    m_pPrevious->setAutoDefault(false);
    m_pPrevious->setToolTip(QStringLiteral("Edit Previous Board (Shift+F6); with Ctrl, without storing this one"));
    m_pNext = new CNavigateButton(this);
    m_pNext->setObjectName(Id(IDC_NEXT));
    m_pNext->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    m_pNext->setAutoDefault(false);
    m_pNext->setToolTip(QStringLiteral("Edit Next Board (F6); with Ctrl, without storing this one"));

    auto* newGroup = new QGroupBox(QStringLiteral("Enter New Board"), this);
    newGroup->setObjectName(Id(IDC_NEW_GROUP));
    m_pNewGroup = newGroup;
    m_pNewNumber = new CNewBoardSpin([this](int target) { return SuggestNewBoardNumber(target); }, newGroup);
    m_pNewNumber->setObjectName(Id(IDC_NEW_NUMBER));
    m_pNewNumber->setToolTip(QStringLiteral("The number of the board to edit or add; the arrows find free numbers"));
    m_pNew = MakeDialogButton(*this, IDC_NEW, QStringLiteral("Ne&w"), {});
    // As a child of the group the button is hidden along with it, which the constructor uses
    // during validation.
    m_pNew->setParent(newGroup);
    m_pNew->setToolTip(QStringLiteral("Stores this board and edits the board of that number, adding it when there is none"));
    m_pNew->setEnabled(false);
    auto* newRow = new QHBoxLayout(newGroup);
    newRow->addWidget(m_pNewNumber);
    newRow->addWidget(m_pNew);

    QPushButton* ok = MakeDialogButton(*this, 1, QStringLiteral("OK"), {});
    ok->setDefault(true);
    QPushButton* cancel = MakeDialogButton(*this, 2, QStringLiteral("Cancel"), {});
    m_pApply = MakeDialogButton(*this, IDC_APPLY, QStringLiteral("&Apply"), {});
    m_pApply->setToolTip(QStringLiteral("Stores the changes and stays on this board"));
    m_pApply->setEnabled(false);
    QPushButton* help = MakeDialogButton(*this, ID_HELP, QStringLiteral("&Help"), {});
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_pPrevious);
    bottom->addWidget(m_pNext);
    bottom->addWidget(newGroup);
    bottom->addStretch(1);
    for (QPushButton* b : {ok, cancel, m_pApply, help})
        bottom->addWidget(b);
    top->addLayout(bottom);

    // Reactions.
    connect(m_pEvent, &QPlainTextEdit::textChanged, this, &CEditBoardDlg::EnableApply);
    connect(m_pBoard, &QLineEdit::textChanged, this, &CEditBoardDlg::ReadBoardNumber);
    m_pBoard->installEventFilter(this);
    connect(autoBoard, &QPushButton::clicked, this, &CEditBoardDlg::OnAutoBoardNumber);
    connect(m_pAutoDealerVul, &QPushButton::clicked, this, &CEditBoardDlg::OnAutoDealerVul);
    // The dealer decides who made which call, so the proposed contract has to be worked out again.
    // UpdateAutoContract ends by refreshing the score proposal, which is why that is not called
    // here.
    connect(m_pDealer, &QComboBox::currentIndexChanged, this, [this] {
        EnableApply();
        UpdateAutoContract();
    });
    connect(m_pVulnerable, &QComboBox::currentIndexChanged, this, [this] {
        EnableApply();
        UpdateAutoScore();
    });
    connect(clearDeal, &QPushButton::clicked, this, &CEditBoardDlg::OnClearDeal);
    connect(m_pRandom, &QPushButton::clicked, this, [this] { OnAutofill(false); });
    connect(m_pBalanced, &QPushButton::clicked, this, [this] { OnAutofill(true); });
    connect(m_pUndo, &QPushButton::clicked, this, &CEditBoardDlg::OnUndo);
    connect(m_pAuction, &QPlainTextEdit::textChanged, this, [this] {
        EnableApply();
        UpdateAutoContract();
    });
    connect(m_pContract, &QLineEdit::textChanged, this, [this] {
        EnableApply();
        UpdateAutoContract();
    });
    connect(m_pDeclarer, &QComboBox::currentIndexChanged, this, [this](int index) {
        // [Empty] leaves the list with no choice.
        if (index == 0) {
            // This sends the signal again with -1, and that second call goes on below, so clearing
            // the declarer also counts as a change.
            m_pDeclarer->setCurrentIndex(-1);
            return;
        }
        EnableApply();
        UpdateAutoContract();
    });
    connect(m_pAutoContract, &QPushButton::clicked, this, &CEditBoardDlg::OnAutoContract);
    connect(m_pPlay, &QPlainTextEdit::textChanged, this, [this] {
        EnableApply();
        UpdateAutoScore();
    });
    connect(m_pResult, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index == 0) {
            m_pResult->setCurrentIndex(-1);
            return;
        }
        EnableApply();
        UpdateAutoScore();
    });
    connect(m_pScore, &QLineEdit::textChanged, this, [this] {
        EnableApply();
        UpdateAutoScore();
    });
    connect(m_pAutoScore, &QPushButton::clicked, this, &CEditBoardDlg::OnAutoScore);
    connect(auctionNotes, &QPushButton::clicked, this, [this] { OnNotes(TAG_AUCTION); });
    connect(playNotes, &QPushButton::clicked, this, [this] { OnNotes(TAG_PLAY); });
    for (QLineEdit* edit : {m_pDealId, m_pDescription})
        connect(edit, &QLineEdit::textChanged, this, &CEditBoardDlg::EnableApply);
    connect(m_pPrevious, &QPushButton::clicked, this, [this] {
        // The cast holds because both buttons are created as CNavigateButton above. If that
        // changes, this has to change with it.
        OnNavigate(false, static_cast<CNavigateButton*>(m_pPrevious)->Modifiers() & Qt::ControlModifier);
    });
    connect(m_pNext, &QPushButton::clicked, this, [this] {
        OnNavigate(true, static_cast<CNavigateButton*>(m_pNext)->Modifiers() & Qt::ControlModifier);
    });
    connect(m_pNewNumber, &QSpinBox::valueChanged, this, &CEditBoardDlg::OnNewNumberChanged);
    connect(m_pNew, &QPushButton::clicked, this, &CEditBoardDlg::OnNew);
    connect(ok, &QPushButton::clicked, this, &CEditBoardDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CEditBoardDlg::reject);
    connect(m_pApply, &QPushButton::clicked, this, [this] { Apply(QStringLiteral("Apply")); });
    connect(help, &QPushButton::clicked, this, &CEditBoardDlg::OnHelp);

    // F6 and Shift+F6 press Next and Previous wherever the focus is; F1 shows
    // the focus control's help.
    auto* next = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(next, &QShortcut::activated, this, [this] {
        // A hidden button would still react to click(), so visibility is tested as well.
        if (m_pNext->isEnabled() && m_pNext->isVisible())
            m_pNext->click();
    });
    auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
    connect(previous, &QShortcut::activated, this, [this] {
        if (m_pPrevious->isEnabled() && m_pPrevious->isVisible())
            m_pPrevious->click();
    });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &CEditBoardDlg::OnHelp);
}

// ---- Loading and storing boards ------------------------------------------------

void CEditBoardDlg::LoadBoard(int flags, int n)
{
    const int current = m_doc.m_nCurGame;
    const int count = m_doc.GetGameCount();
    // Both flags describe only the board being loaded: whether something of it has been stored,
    // and whether the editor added it. Together they decide in CommitBoard if cancelling removes
    // the board.
    m_bCommitted = false;
    m_bAdded = false;

    // The undo step of this board. A board that may be added needs the whole
    // document to be taken back; otherwise the header and the board do.
    auto snapshot = std::make_unique<CTextStore>();
    const bool mayAdd = (flags & (LOAD_NEW | LOAD_NUMBERED)) != 0;

    CPBNGame* game = nullptr;
    bool created = false;
    QString title = QStringLiteral("Board Edit");
    if (!mayAdd) {
        int index = current;
        if (flags & LOAD_MOVE) {
            // After a move that removed the added board, the neighbours are
            // those of the place it stood in.
            if (m_nRemovedIndex >= 0)
                index = n > 0 ? m_nRemovedIndex : m_nRemovedIndex - 1;
            else
                index = current + n;
            index = std::clamp(index, 0, std::max(0, count - 1));
        }
        m_nRemovedIndex = -1;
        if (index >= 0 && index < count) {
            // The snapshot is taken before the current board changes and before anything is
            // edited. An index outside the document leaves it empty, and no undo step is then
            // kept.
            m_doc.MakeSnapshot(*snapshot, title, CQuorvelDoc::SNAP_BOARD, index);
            if (index != current)
                m_doc.SetCurrentBoard(index, SCB_SELECT, 0x40000);
        }
        game = m_doc.m_pCurGame;
    } else {
        m_nRemovedIndex = -1;
        // Taken before a board can be appended, so that going back to it also removes the added
        // board.
        m_doc.MakeSnapshot(*snapshot, title, CQuorvelDoc::SNAP_DOCUMENT, current);
        CPBNGame* only = count == 1 ? m_doc.GetGame(0) : nullptr;
        if (only && !(only->m_dwFlags & QVF_MODIFIED)) {
            // A document of one untouched board: that board is the new one.
            if (current != 0)
                m_doc.SetCurrentBoard(0, SCB_SELECT, 0x40000);
            // The board is reused and created stays false, so cancelling does not remove it.
            game = only;
        } else if (flags & LOAD_NUMBERED) {
            int made = 0;
            // The number may belong to a board that exists already. Only when one was made does it
            // count as added, to be removed on Cancel.
            game = m_doc.SelectOrAddBoard(n, &made);
            created = made != 0;
        } else {
            auto board = std::make_unique<CPBNGame>();
            m_doc.ParseGameFlags(*board, 4);
            // The new board gets a deal of four empty hands, each with its three dots between the
            // suits.
            board->SetTagValue(TAG_DEAL, kEmptyDeal, true);
            // The document takes over ownership here; from now on the editor holds a plain
            // pointer, found again through the index.
            const int index = m_doc.AppendGame(std::move(board));
            m_doc.SetCurrentBoard(index, SCB_SELECT, 0x40000);
            game = m_doc.GetGame(index);
            created = true;
        }
        m_bAdded = created;
        if (flags & LOAD_NEW)
            title = QStringLiteral("Board New");
        else if (created)
            title = QStringLiteral("Board New (%1)").arg(n);
    }

    m_strTitle = title;
    setWindowTitle(title);
    m_nLoadedIndex = m_doc.IndexOfGame(game);
    // A snapshot that holds nothing is not kept, so the tests on m_pPendingSnapshot also tell
    // whether there is something to undo.
    if (!snapshot->GetBuffer().isNull()) {
        snapshot->SetLabel(title);
        snapshot->SetBoardIndex(m_nLoadedIndex);
        m_values.m_pPendingSnapshot = std::move(snapshot);
    } else {
        m_values.m_pPendingSnapshot.reset();
    }

    m_values.m_pGame = game;
    m_doc.LoadBoardDialog(m_values);
    LoadControls();

    // Index 0 has no board before it and count - 1 none after it. The count is read again because
    // a board may have been added above. Without a loaded board the index is negative, and neither
    // button is enabled.
    m_pPrevious->setEnabled(m_nLoadedIndex > 0);
    m_pNext->setEnabled(m_nLoadedIndex >= 0 && m_nLoadedIndex < m_doc.GetGameCount() - 1);
    if ((flags & LOAD_NUMBERED) && game) {
        m_pHands[0]->setFocus();
        m_pHands[0]->selectAll();
    }
    AfterLoad();

    // The board that was current before this load, to which cancelling an added board returns.
    m_nPrevCurrent = current;
    m_nCountBefore = count;
}

// Brings everything that depends on the controls up to date in one go, since most reactions were
// silent while LoadControls ran. Called after each load and after Apply.
void CEditBoardDlg::AfterLoad()
{
    ReadBoardNumber();
    // Must come after ReadBoardNumber, which enables Apply as if the user had typed a number.
    m_pApply->setEnabled(false);
    if (!focusWidget())
        setFocus();
    UpdateAutofillButtons();
    UpdateCounts();
    UpdateAutoContract();
    UpdateAutoScore();
}

void CEditBoardDlg::ReloadFromBoard()
{
    m_doc.LoadBoardDialog(m_values);
    LoadControls();
}

// Stores or drops the loaded board before the editor closes or goes on to another one. False means
// that the user wants to stay, and callers must then neither close nor load. Bit 1 of the result
// says that something was stored, bit 2 that the validation found possible problems.
bool CEditBoardDlg::CommitBoard(int mode)
{
    int result = CQuorvelDoc::COMMIT_UNCHANGED;
    if (!(mode & COMMIT_CANCEL)) {
        if (!SaveControls())
            return false;
        // Discard was chosen in the alert: the controls go back to the stored board, and the step
        // still succeeds, so the editor closes or moves on.
        if (m_bDiscard) {
            ReloadFromBoard();
        } else {
            result = m_doc.CommitBoardDialog(m_values, m_strTitle, true);
            if (result & 1)
                m_bCommitted = true;
        }
        // Adding the board is a step of its own even when nothing in it was
        // stored.
        if (!m_bCommitted && m_bAdded && m_values.m_pPendingSnapshot) {
            m_doc.PushUndo(*m_values.m_pPendingSnapshot);
            m_doc.SetModifiedFlag();
            m_bCommitted = true;
        }
    } else if (!m_bCommitted && m_bAdded) {
        const int index = m_doc.IndexOfGame(m_values.m_pGame);
        if (index >= 0) {
            m_doc.RemoveGameAt(index);
            // LoadBoard uses this place to find the neighbours, as the index of the current board
            // no longer tells where the removed one stood.
            m_nRemovedIndex = index;
        }
        // The removed board must not be touched any more. With the pointer and the flag cleared, a
        // second cancel finds nothing to do.
        m_values.m_pGame = nullptr;
        m_bAdded = false;
        if (m_nPrevCurrent >= 0 && m_nPrevCurrent < m_doc.GetGameCount())
            m_doc.SetCurrentBoard(m_nPrevCurrent, SCB_SELECT, 0x40000);
    }
    m_values.m_pPendingSnapshot.reset();

    // Asked only when the editor goes on to another board, not on OK, which passes 0. The values
    // are already stored at this point; refusing merely keeps the editor on this board.
    if ((mode & (COMMIT_NEW | COMMIT_MOVE)) && (result & 2)) {
        CValReport report;
        report.Add(999, QStringLiteral("Board Validation reported some possible problems"), 1);
        return ShowEditorAlert(report, false) == ALERT_CONTINUE;
    }
    return true;
}

// Stores the board and stays on it, with the label naming the step. The values are read back
// afterwards, so that the controls show what the document made of them, and AfterLoad disables
// Apply again. After Discard nothing is stored, and the reading back drops the edits.
void CEditBoardDlg::Apply(const QString& label)
{
    if (!SaveControls())
        return;
    if (!m_bDiscard) {
        const int result = m_doc.CommitBoardDialog(m_values, label, true);
        if (result & 1) {
            m_bCommitted = true;
            // OnAutofill pushes its record without touching the button, and this is where the
            // button comes to life.
            if (!m_undo.empty())
                UpdateUndoButton(true);
        }
    }
    ReloadFromBoard();
    AfterLoad();
}

void CEditBoardDlg::accept()
{
    // A refused commit leaves the dialog open and m_bEnded unset.
    if (!CommitBoard(0))
        return;
    m_bEnded = true;
    QDialog::accept();
}

void CEditBoardDlg::reject()
{
    CommitBoard(COMMIT_CANCEL);
    // Tells Run that the cancelling has been done already.
    m_bEnded = true;
    QDialog::reject();
}

// ---- The values and the controls ------------------------------------------------

void CEditBoardDlg::LoadControls()
{
    m_bLoading = true;
    const CBoardEditorValues& v = m_values;
    m_pEvent->setPlainText(v.m_strEvent);
    m_pBoard->setText(v.m_strBoard);
    m_pDealer->setCurrentIndex(std::clamp(v.m_nDealer, 0, 3));
    m_pVulnerable->setCurrentIndex(std::clamp(v.m_nVulnerability, 0, 3));
    for (int seat = 0; seat < 4; ++seat) {
        m_pHands[seat]->setText(v.m_strHands[seat]);
        m_pNames[seat]->setText(v.m_strNames[seat]);
        m_pHide[seat]->setChecked(v.m_bHidden[seat]);
    }
    m_pAuction->setPlainText(ToShown(v.m_strAuction));
    m_pContract->setText(v.m_strContract);
    // The stored value is the index in the list, where 0 means no declarer. It is shown as -1, an
    // empty box, so the entry [Empty] never appears as the choice. The result below works the same
    // way with 1 to 14.
    m_pDeclarer->setCurrentIndex(v.m_nDeclarer >= 1 && v.m_nDeclarer <= 4 ? v.m_nDeclarer : -1);
    m_pPlay->setPlainText(ToShown(v.m_strPlay));
    m_pResult->setCurrentIndex(v.m_nResult >= 1 && v.m_nResult <= 14 ? v.m_nResult : -1);
    m_pScore->setText(v.m_strScore);
    m_pDealId->setText(v.m_strDealId);
    m_pDescription->setText(v.m_strDescription);
    m_bLoading = false;
}

// Copies the controls into m_values without checking them. The notes have no control here and keep
// the value that OnNotes gave them.
void CEditBoardDlg::ReadControls()
{
    CBoardEditorValues& v = m_values;
    v.m_strEvent = m_pEvent->toPlainText();
    v.m_strBoard = m_pBoard->text();
    v.m_nDealer = std::max(0, m_pDealer->currentIndex());
    v.m_nVulnerability = std::max(0, m_pVulnerable->currentIndex());
    for (int seat = 0; seat < 4; ++seat) {
        v.m_strHands[seat] = m_pHands[seat]->text();
        v.m_strNames[seat] = m_pNames[seat]->text();
        v.m_bHidden[seat] = m_pHide[seat]->isChecked();
    }
    v.m_strContract = m_pContract->text();
    // An empty box has index -1, which goes back to the stored 0.
    v.m_nDeclarer = std::max(0, m_pDeclarer->currentIndex());
    v.m_nResult = std::max(0, m_pResult->currentIndex());
    v.m_strScore = m_pScore->text();
    v.m_strDealId = m_pDealId->text();
    v.m_strDescription = m_pDescription->text();
    v.m_strAuction = FromShown(m_pAuction->toPlainText());
    v.m_strPlay = FromShown(m_pPlay->toPlainText());
}

// Reads the controls, tidies the text and checks the hands. It writes only to m_values; storing is
// left to the caller, who must look at m_bDiscard after a true result. Without a board there is
// nothing to save, and that counts as success.
bool CEditBoardDlg::SaveControls()
{
    if (!m_values.m_pGame)
        return true;
    m_bDiscard = false;
    ReadControls();
    CBoardEditorValues& v = m_values;

    // Empty hands are four voids.
    int empty = 0;
    for (QString& hand : v.m_strHands) {
        if (hand.isEmpty()) {
            hand = QStringLiteral("...");
            ++empty;
        }
    }
    // "1S=1=" is the call 1S with note 1.
    v.m_strAuction = BoardEditorRules::SeparateNoteReferences(v.m_strAuction);
    v.m_strPlay = BoardEditorRules::SeparateNoteReferences(v.m_strPlay);

    // A board without any cards is allowed and skips the checks. As soon as one hand has text, the
    // empty ones take part as voids and show up in the suits' totals.
    if (empty < 4) {
        for (QString& hand : v.m_strHands)
            BoardEditorRules::CompleteSuits(hand);
        CEditorReport report;
        const int focus = CheckHandsForSave(report);
        if (!report.IsEmpty()) {
            const int choice = ShowEditorAlert(report, true);
            if (choice == ALERT_DISCARD) {
                m_bDiscard = true;
            } else if (choice != ALERT_CONTINUE) {
                // Edit Again (or the alert closed): back to the first hand
                // with a problem.
                FocusAndSelect(focus ? focus : IDC_NORTH);
                return false;
            }
        }
    }
    return true;
}

int CEditBoardDlg::CheckHandsForSave(CEditorReport& report)
{
    // Each hand whole, then cards in two hands and, when nothing was found
    // yet, the suits' totals.
    CEditorDeal deal;
    bool parsed = true;
    // CheckHand stands before && parsed on purpose: each hand is checked and reported even after
    // an earlier one failed. The other way round, the first failure would skip the rest.
    for (int seat = 0; seat < 4; ++seat)
        parsed = deal.CheckHand(&report, seat, m_values.m_strHands[seat], false) && parsed;
    if (parsed) {
        deal.CheckDuplicateCards(&report);
        if (report.IsEmpty())
            deal.CheckDistribution(&report, false);
    }
    return report.m_nFocusControl;
}

// Checks the texts as they stand in the fields and keeps the hands in m_deal, where
// OnHandParameters reads them. Whatever is chosen in the alert, a problem returns false.
bool CEditBoardDlg::ValidateHands()
{
    QString texts[4];
    for (int seat = 0; seat < 4; ++seat)
        texts[seat] = m_pHands[seat]->text();
    CEditorReport report;
    if (m_deal.ValidateHands(texts, report))
        return true;
    FocusAndSelect(report.m_nFocusControl ? report.m_nFocusControl : IDC_NORTH);
    // ShowEditorAlert compares m_values with the stored board to choose its buttons, so the values
    // must match the controls first.
    ReadControls();
    ShowEditorAlert(report, true);
    return false;
}

// Deals the missing cards and stores the board at once under its own label. When the hands do not
// pass the check, nothing is dealt and the alert is shown; when no card was drawn, fields and
// document stay as they are.
void CEditBoardDlg::OnAutofill(bool balanced)
{
    QString texts[4];
    for (int seat = 0; seat < 4; ++seat)
        texts[seat] = m_pHands[seat]->text();
    CEditorReport report;
    const CAutofillResult result = m_deal.AutofillDeal(texts, balanced, report);
    if (!result.m_bChecked) {
        FocusAndSelect(report.m_nFocusControl ? report.m_nFocusControl : IDC_NORTH);
        ReadControls();
        ShowEditorAlert(report, true);
        UpdateAutofillButtons();
        return;
    }
    if (result.m_nDrawn > 0) {
        // Must come before the fields are overwritten, because the record takes its texts from
        // them.
        PushUndo(QStringLiteral("Autofill"));
        for (int seat = 0; seat < 4; ++seat)
            SetHandText(result.m_strHands[seat], seat);
        Apply(QStringLiteral("Autofill"));
    }
    UpdateAutofillButtons();
}

void CEditBoardDlg::OnHandParameters(int seat)
{
    // The parameter dialog works from m_deal.m_hands, which this check fills, so it must not open
    // after a failure.
    if (!ValidateHands())
        return;
    QString hand;
    if (RunHandParameters(m_deal.m_hands, seat, m_doc.m_pipFont, this, hand))
        SetHandText(hand, seat);
}

// Finds the field by its object name, which is the id as text. Only line edits are looked for;
// another id changes nothing.
void CEditBoardDlg::FocusAndSelect(int id)
{
    if (auto* edit = findChild<QLineEdit*>(Id(id))) {
        edit->setFocus();
        edit->selectAll();
    }
}

// Builds the set of buttons: Edit Again is there in each case, and Continue when no finding is an
// error. With askChanges, Discard is added when the values differ from the stored board; otherwise
// Continue is, so that an error in an unchanged board does not hold the user in the editor.
int CEditBoardDlg::ShowEditorAlert(const CValReport& report, bool askChanges)
{
    unsigned mask = CBEMessageDialog::MASK_EDIT_AGAIN;
    if (report.GetMaxSeverity() != CValReport::SeverityError)
        mask |= CBEMessageDialog::MASK_CONTINUE;
    if (askChanges) {
        // The last argument is false here and true where boards are stored: this call only asks
        // whether there would be a change.
        if (m_doc.CommitBoardDialog(m_values, m_strTitle, false) & 1)
            mask |= CBEMessageDialog::MASK_DISCARD;
        else
            mask |= CBEMessageDialog::MASK_CONTINUE;
    }
    QWidget* parent = m_pAlertParent ? m_pAlertParent.data() : this;
    return CBEMessageDialog::Run(report, mask, parent);
}

// ---- Board number, dealer and vulnerability -----------------------------------------

void CEditBoardDlg::ReadBoardNumber()
{
    // Runs during loading as well; only EnableApply at the end is held back then. A text without a
    // usable number leaves the dealer and vulnerability button disabled.
    m_nBoardNumber = BoardEditorRules::FirstNumber(m_pBoard->text());
    m_pAutoDealerVul->setEnabled(m_nBoardNumber > 0);
    // Board 7 proposes 8 as the next new board. The increment saturates, so a huge number typed
    // here cannot overflow, and a proposal above the limit leaves the box as it was.
    const int proposal = BoardEditorRules::SaturatingIncrement(m_nBoardNumber);
    if (proposal <= kMaxNewBoardNumber)
        m_pNewNumber->setValue(proposal);
    EnableApply();
}

// Only warns and changes nothing. It runs when the focus leaves the field and after automatic
// numbering.
void CEditBoardDlg::CheckBoardNumberInUse()
{
    const QString text = m_pBoard->text();
    if (text.isEmpty())
        return;
    for (int i = 0; i < m_doc.GetGameCount(); ++i) {
        CPBNGame* other = m_doc.GetGame(i);
        // The texts are compared, not the numbers, so "07" and "7" count as different. The board
        // being edited is passed over, or it would clash with itself.
        if (other == m_values.m_pGame || other->GetTagValue(TAG_BOARD) != text)
            continue;
        if (!m_pBalloon) {
            m_pBalloon = new CBalloon(this);
            m_pBalloon->SetDelay(5000);
        }
        m_pBalloon->SetAnchor(m_pBoard, QPoint(m_pBoard->width() / 2, m_pBoard->height()));
        m_pBalloon->Show(QStringLiteral("Board number already in use"));
        return;
    }
}

void CEditBoardDlg::OnAutoBoardNumber()
{
    // Stays 0 for the first board, which has no board before it to count on from.
    int previous = 0;
    const int loaded = m_doc.IndexOfGame(m_values.m_pGame);
    if (loaded > 0) {
        QString label;
        m_doc.GetBoardLabel(label, loaded - 1);
        previous = BoardEditorRules::BoardNumberFromLabel(label);
    }
    const CPBNGame* game = m_values.m_pGame;
    const bool partialOfUser = game && game->IsPartialDeal() && !(game->m_dwFlags & QVF_MADE_BY_COMMAND);
    m_pBoard->setText(QString::number(BoardEditorRules::ProposeBoardNumber(previous, partialOfUser)));
    EnableApply();
    CheckBoardNumberInUse();
}

void CEditBoardDlg::OnAutoDealerVul()
{
    if (m_nBoardNumber <= 0)
        return;
    const BoardEditorRules::CDealerVul proposal = BoardEditorRules::AutoDealerVul(m_nBoardNumber);
    m_pDealer->setCurrentIndex(proposal.dealer);
    m_pVulnerable->setCurrentIndex(proposal.vulnerability);
    EnableApply();
}

int CEditBoardDlg::SuggestNewBoardNumber(int target)
{
    // A blank box is stored as -1, and the search then starts from 1.
    const int stored = std::max(1, m_nNewBoardNumber);
    // The leading :: is needed: without it the name would find this member function, which takes a
    // single argument.
    return ::SuggestNewBoardNumber(GetDealtBoardNumbers(), m_nBoardNumber, stored, target);
}

std::vector<std::uint16_t> CEditBoardDlg::GetDealtBoardNumbers() const
{
    std::vector<std::uint16_t> numbers;
    m_doc.GetDealtBoardNumbers(numbers);
    return numbers;
}

// The text as typed, which may not be stored yet.
QString CEditBoardDlg::GetBoardText() const
{
    return m_pBoard->text();
}

QString CEditBoardDlg::GetHandText(int seat) const
{
    return seat >= 0 && seat < 4 ? m_pHands[seat]->text() : QString();
}

// Finishes the present board first. If the user chooses to stay, nothing is loaded and false is
// returned.
bool CEditBoardDlg::EnterNewBoard(int number)
{
    if (!CommitBoard(COMMIT_NEW))
        return false;
    LoadBoard(LOAD_NUMBERED, number);
    return true;
}

void CEditBoardDlg::OnNewNumberChanged()
{
    const int number = m_pNewNumber->value();
    // 0 is the blank box and is kept as -1, with New disabled; OnNew tests the number again.
    m_nNewBoardNumber = number < 1 ? -1 : number;
    m_pNew->setEnabled(number >= 1);
}

void CEditBoardDlg::OnNew()
{
    if (m_nNewBoardNumber < 1)
        return;
    EnterNewBoard(m_nNewBoardNumber);
}

void CEditBoardDlg::OnNavigate(bool next, bool control)
{
    // With Ctrl the edits are dropped, and a board added but never stored is removed. CommitBoard
    // notes its place in that case, and LoadBoard counts the move from there.
    if (CommitBoard(control ? COMMIT_MOVE | COMMIT_CANCEL : COMMIT_MOVE))
        LoadBoard(LOAD_MOVE, next ? 1 : -1);
}

// ---- Hands ---------------------------------------------------------------------------

void CEditBoardDlg::SetHandText(const QString& text, int seat)
{
    if (seat < 0 || seat > 3)
        return;
    // Setting the text runs OnHandChanged, which enables Apply and refreshes the counts and the
    // score proposal.
    m_pHands[seat]->setText(text);
    m_pHands[seat]->end(false);
    // The values are kept in step with the field for code that reads m_values before the next
    // ReadControls.
    m_values.m_strHands[seat] = text;
    UpdateAutofillButtons();
}

// Writes the deal from the dealer on round the table. With South dealing, seat 2, the hands come
// out as 2, 3, 0, 1: South, West, North, East.
QString CEditBoardDlg::GetDealText() const
{
    const int dealer = std::max(0, m_pDealer->currentIndex());
    QString deal = QChar(kSeatLetters[dealer]) + QLatin1Char(':');
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            deal += QLatin1Char(' ');
        deal += m_pHands[(dealer + i) % 4]->text();
    }
    return deal;
}

void CEditBoardDlg::OnHandChanged()
{
    // While a board is loaded the hands change one after the other, and half of them would still
    // be the old board's. AfterLoad does this work once when all are in place.
    if (m_bLoading)
        return;
    EnableApply();
    UpdateAutofillButtons();
    UpdateCounts();
    UpdateAutoScore();
}

void CEditBoardDlg::UpdateCounts()
{
    for (int seat = 0; seat < 4; ++seat) {
        CCards hand;
        // A partial parse, so that the count follows the typing while the hand is still
        // incomplete.
        hand.Parse(m_pHands[seat]->text(), CCards::ParseAllowPartial);
        m_pCounts[seat]->setText(QString::asprintf("%d", hand.m_nCards));
    }
}

void CEditBoardDlg::UpdateAutofillButtons()
{
    QString texts[4];
    for (int seat = 0; seat < 4; ++seat)
        texts[seat] = m_pHands[seat]->text();
    const bool enable = CEditorDeal::IsAutofillEnabled(texts);
    m_pRandom->setEnabled(enable);
    m_pBalanced->setEnabled(enable);
}

// An empty answer means that no hand could be made from the other three, and the field is left
// alone.
void CEditBoardDlg::FillLastHand(int seat)
{
    if (seat < 0 || seat > 3)
        return;
    QString texts[4];
    for (int other = 0; other < 4; ++other)
        texts[other] = m_pHands[other]->text();
    const QString hand = CEditorDeal::FillLastHand(texts, seat);
    if (!hand.isEmpty())
        SetHandText(hand, seat);
}

// Records the four fields as they are now, so it has to be called before they change. The button
// is not updated here: OnClearDeal does that itself, and after an autofill Apply does.
void CEditBoardDlg::PushUndo(const QString& label)
{
    CBEUndo record;
    for (int seat = 0; seat < 4; ++seat)
        record.hands[seat] = m_pHands[seat]->text();
    record.label = label;
    m_undo.push_back(std::move(record));
}

void CEditBoardDlg::UpdateUndoButton(bool enable)
{
    m_pUndo->setEnabled(enable);
    QString text = QStringLiteral("&Undo");
    if (enable && !m_undo.empty()) {
        const QString& label = m_undo.back().label;
        // The button reads "Undo Clear" after Clear Deal and "Undo Autofill" after an autofill.
        text += QLatin1Char(' ') + (label == QLatin1StringView("Clear Deal") ? QStringLiteral("Clear") : label);
    }
    m_pUndo->setText(text);
}

void CEditBoardDlg::OnUndo()
{
    if (m_undo.empty())
        return;
    // Copied, because the entry is popped below. The latest record goes first. The hands return to
    // the fields only, which enables Apply; the document changes when the board is next stored.
    const CBEUndo record = m_undo.back();
    for (int seat = 0; seat < 4; ++seat)
        SetHandText(record.hands[seat], seat);
    m_undo.pop_back();
    UpdateUndoButton(!m_undo.empty());
    UpdateAutofillButtons();
}

void CEditBoardDlg::OnClearDeal()
{
    // Fields that are all empty already leave no undo record. A field showing just the dots of
    // four voids counts as filled.
    const bool any = std::any_of(std::begin(m_pHands), std::end(m_pHands),
                                 [](const QLineEdit* edit) { return !edit->text().isEmpty(); });
    if (!any)
        return;
    PushUndo(QStringLiteral("Clear Deal"));
    for (int seat = 0; seat < 4; ++seat)
        SetHandText(QString(), seat);
    // Unlike an autofill, clearing is not applied at once, so the button has to be enabled here.
    UpdateUndoButton(true);
}

// ---- Contract, result and score proposals ------------------------------------------------

void CEditBoardDlg::ComputeAutoContract(QString& contract, QString& declarer)
{
    // The auction is parsed into a scratch board, so the document's board is not touched. The tag
    // holds the dealer's letter, "N" for North, and the calls are counted from that seat: after 1S
    // Pass 4S and three passes, North declares 4S, having named spades first.
    CPBNGame board;
    board.SetTagValue(TAG_AUCTION, m_pDealer->currentText().left(1), true);
    m_doc.ParsePbnFragment(TAG_AUCTION, &board, FromShown(m_pAuction->toPlainText()));
    contract = board.GetContractText(false);
    int seat = -1;
    board.ParseContract(nullptr, nullptr, nullptr, &seat, false);
    // A whole seat word, because it is compared with the text of the declarer list. It is empty
    // when the auction gives no declarer.
    declarer = seat >= 0 && seat <= 3 ? QString::fromLatin1(kSeatWords[seat]) : QString();
}

void CEditBoardDlg::UpdateAutoContract()
{
    if (m_bLoading)
        return;
    ComputeAutoContract(m_strAutoContract, m_strAutoDeclarer);
    // An auction without a contract proposes nothing, and the button then stays disabled whatever
    // the fields hold.
    const bool contractDiffers = !m_strAutoContract.isEmpty() && m_strAutoContract != m_pContract->text();
    const bool declarerDiffers = !m_strAutoContract.isEmpty() && !m_strAutoDeclarer.isEmpty()
        && m_strAutoDeclarer != m_pDeclarer->currentText();
    m_pAutoContract->setEnabled(contractDiffers || declarerDiffers);
    // AutoScore reads the contract and declarer just worked out, so it has to follow them.
    UpdateAutoScore();
}

void CEditBoardDlg::OnAutoContract()
{
    // Setting the text runs UpdateAutoContract, which works the proposal out again from the
    // auction. The auction has not changed, so the declarer used below is still the right one.
    m_pContract->setText(m_strAutoContract);
    const int seat = m_strAutoDeclarer.isEmpty() ? -1 : SeatIndexFromChar(m_strAutoDeclarer[0]);
    // [Empty] stands at index 0, so North, seat 0, is index 1. Without a seat the box is left
    // empty.
    m_pDeclarer->setCurrentIndex(seat >= 0 ? seat + 1 : -1);
    m_pAutoContract->setEnabled(false);
}

// Works out a result and a score, leaving either one empty when it cannot be told. The contract
// and declarer of the auction go before those in the fields. Contract, declarer and either some
// play or a chosen result are needed, or both stay empty.
void CEditBoardDlg::AutoScore(QString& result, QString& score)
{
    result.clear();
    score.clear();
    const QString contract = m_strAutoContract.isEmpty() ? m_pContract->text() : m_strAutoContract;
    const QString declarer = m_strAutoDeclarer.isEmpty() ? m_pDeclarer->currentText() : m_strAutoDeclarer;
    const QString playText = FromShown(m_pPlay->toPlainText());
    const QString resultText = m_pResult->currentIndex() > 0 ? m_pResult->currentText() : QString();
    const int seat = declarer.isEmpty() ? -1 : SeatIndexFromChar(declarer[0]);
    if (contract.isEmpty() || seat < 0 || (playText.trimmed().isEmpty() && resultText.isEmpty()))
        return;
    const int side = SideOfSeat(seat);

    if (!playText.trimmed().isEmpty()) {
        // Another scratch board, given the hands from the fields, so that cards not stored yet are
        // counted too.
        CPBNGame board;
        board.SetTagValue(TAG_DEAL, GetDealText(), true);
        board.SetTagValue(TAG_PLAY, QString(), true);
        m_doc.ParsePbnFragment(TAG_PLAY, &board, playText);
        // Only the first card matters: its holder made the opening lead, and the play tag names
        // the seat that leads. Tokens before it that are not cards are skipped. If no hand holds
        // the card, the tag stays as it is.
        for (int i = 0; i < board.GetTokenCount(TAG_PLAY); ++i) {
            const CPBNToken* token = board.GetToken(TAG_PLAY, i);
            if (!token || !IsPlayCardText(token->m_strText))
                continue;
            const int holder = board.FindCardHolderByText(token->m_strText);
            if (holder >= 0)
                board.SetTagValue(TAG_PLAY, QString(QChar(kSeatLetters[holder])), true);
            break;
        }
        board.SetTagValue(TAG_CONTRACT, contract, true);
        board.SetTagValue(TAG_DECLARER, QString(QChar(kSeatLetters[seat])), true);
        // The answer is ignored; the call is made for the play state that is read next.
        board.IsPlayValid();
        const CPlayState* play = board.GetPlayState();
        if (play) {
            const int won = play->m_nTricksWon[side];
            const int lost = play->m_nTricksWon[1 - side];
            const int stated = resultText.toInt();
            // With all 13 tricks played, the play itself fixes the result, even when none was
            // chosen.
            const bool complete = play->m_nCurrentTrick == 13;
            // The chosen result is compared with the tricks played. With 13 tricks played, 9 won
            // and 4 lost, a chosen 10 cannot stand, since 4 lost is more than 13 - 10 = 3, and 9
            // is proposed.
            if ((!resultText.isEmpty() || complete) && (stated < won || lost > 13 - stated))
                result = QString::asprintf("%d", won);
        }
    }

    const QString tricksText = result.isEmpty() ? resultText : result;
    bool ok = false;
    // An empty text fails to convert, so without a result no score is made.
    const int tricks = tricksText.toInt(&ok);
    CScore scoring;
    if (ok && tricks >= 0 && scoring.Parse(contract, false) == CScore::ParseOk) {
        // The list index serves as a bit mask: NS is 1 and EW is 2, so Both is 3 and None is 0.
        // With index 2, side 1 is vulnerable (2 & 2) and side 0 is not (2 & 1).
        const bool vulnerable = (std::max(0, m_pVulnerable->currentIndex()) & (1 << side)) != 0;
        // The sign is written out, as in "NS +620" for 4S made with ten tricks by a vulnerable
        // North or South.
        score = QString::asprintf("%s %+d", kSideNames[side], scoring.Compute(vulnerable, tricks));
    }
}

void CEditBoardDlg::UpdateAutoScore()
{
    if (m_bLoading)
        return;
    QString result;
    QString score;
    AutoScore(result, score);
    const QString resultShown = m_pResult->currentIndex() > 0 ? m_pResult->currentText() : QString();
    bool enable = !result.isEmpty() && result != resultShown;
    if (!score.isEmpty()) {
        const QString declarer = m_pDeclarer->currentIndex() > 0 ? m_pDeclarer->currentText() : m_strAutoDeclarer;
        const bool eastWest = !declarer.isEmpty() && SideOfSeat(SeatIndexFromChar(declarer[0])) == 1;
        // The scores are compared as parsed values, so a different spelling of the same score does
        // not enable the button. The side of the declarer goes along with both texts, so that they
        // are read alike.
        enable = enable
            || BoardEditorRules::ParseScoreValue(score, eastWest)
                != BoardEditorRules::ParseScoreValue(m_pScore->text(), eastWest);
    }
    m_pAutoScore->setEnabled(enable);
}

void CEditBoardDlg::OnAutoScore()
{
    QString result;
    QString score;
    // Both proposals are taken before a control is changed, since setting the result is itself an
    // input to the score.
    AutoScore(result, score);
    const QString tricks = result.isEmpty() ? (m_pResult->currentIndex() > 0 ? m_pResult->currentText() : QString())
                                            : result;
    bool ok = false;
    const int value = tricks.toInt(&ok);
    // Ten tricks are index 11, as [Empty] comes first.
    if (ok && value >= 0 && value <= 13)
        m_pResult->setCurrentIndex(value + 1);
    if (!score.isEmpty())
        m_pScore->setText(score);
    // Comes last, because the two changes above run UpdateAutoScore, which can enable the button
    // again.
    m_pAutoScore->setEnabled(false);
}

// ---- Other controls ---------------------------------------------------------------------

void CEditBoardDlg::EnableApply()
{
    if (!m_bLoading)
        m_pApply->setEnabled(true);
}

void CEditBoardDlg::OnNotes(int section)
{
    if (!m_values.m_pGame)
        return;
    // A reference, so the notes dialog writes straight into m_values. No control shows the notes
    // and no signal follows, which is why Apply is enabled here directly.
    QString& field = section == TAG_AUCTION ? m_values.m_strAuctionNotes : m_values.m_strPlayNotes;
    if (CEditNotes::Run(*m_values.m_pGame, section, field, this))
        m_pApply->setEnabled(true);
}

void CEditBoardDlg::OnHelp()
{
    QWidget* focus = focusWidget();
    if (!focus)
        focus = this;
    // The spin box's inner edit answers for the box.
    if (focus->objectName().isEmpty() && focus->parentWidget())
        focus = focus->parentWidget();
    Kit::ShowHelpPopup(*focus, QString::fromLatin1(kHelpTopics));
}

// Watches the focus of the board number and the four hands. The events are only observed and go on
// to the base class, so the fields still get them.
bool CEditBoardDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pBoard && event->type() == QEvent::FocusOut) {
        // Checked on leaving the field, not on each key: typing 12 would otherwise warn about
        // board 1 on the way.
        CheckBoardNumberInUse();
    } else if (event->type() == QEvent::FocusIn) {
        for (int seat = 0; seat < 4; ++seat) {
            // Only an empty hand is filled on entering it, so text already typed is not
            // overwritten.
            if (watched == m_pHands[seat] && m_pHands[seat]->text().isEmpty())
                FillLastHand(seat);
        }
    }
    return QDialog::eventFilter(watched, event);
}
