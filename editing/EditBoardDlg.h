#pragma once
// The board editor: one board's tags, hands, auction and play at a time,
// with moves to the previous and next board and to new boards without
// closing, a small undo of its own for the four hands, the completion of
// incomplete deals and proposals for the board number, dealer and
// vulnerability, contract and declarer, result and score. The document
// reads the board into the editor's values and stores them back; every
// stored change is one undo step of the document.

#include "document/BoardEditing.h"
#include "editing/EditorDeal.h"
#include "editing/EnterHandsDialog.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class CBalloon;
class CQuorvelDoc;
class CQVEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// What the editor asks of the application: the monospace face of the hand
// edits, and a word when an editor opens or closes (the validation report
// refreshes its buttons then). The application installs them at start-up.
struct CBoardEditorServices
{
    std::function<QString()> monospaceFace;
    std::function<void()> openChanged;
};

class CEditBoardDlg : public QDialog, private CEnterHandsHost
{
public:
    enum : int {
        IDD = 130,
        IDC_EVENT = 1224,
        IDC_BOARD = 1000,
        IDC_AUTO_BOARD = 1073,
        IDC_DEALER = 1005,
        IDC_AUTO_DEALER_VUL = 1072,
        IDC_VULNERABLE = 1006,
        IDC_ENTER_HANDS = 1278,
        IDC_CLEAR_DEAL = 1280,
        IDC_NORTH = 1008,           // 1008-1011: the hands of North, East, South, West
        IDC_COUNT_NORTH = 1383,     // 1383-1386: their card counts
        IDC_HIDE_NORTH = 1022,      // 1022-1025: their Hide boxes
        IDC_RANDOM_AUTOFILL = 1012,
        IDC_BALANCED_AUTOFILL = 1061,
        IDC_UNDO = 1075,
        IDC_NAME_NORTH = 1016,      // 1016-1019: the players
        IDC_AUCTION = 1228,
        IDC_AUCTION_NOTES = 1042,
        IDC_CONTRACT = 1013,
        IDC_DECLARER = 1015,
        IDC_AUTO_CONTRACT = 1419,
        IDC_PLAY = 1230,
        IDC_PLAY_NOTES = 1043,
        IDC_RESULT = 1026,
        IDC_SCORE = 1021,
        IDC_AUTO_SCORE = 1420,
        IDC_DEAL_ID = 1414,
        IDC_DESCRIPTION = 1238,
        IDC_PREVIOUS = 1376,
        IDC_NEXT = 1377,
        IDC_APPLY = 1074,
        ID_HELP = 57670,
        IDC_NEW_GROUP = 1353,
        IDC_NEW_NUMBER = 1350,
        IDC_NEW = 1351,
    };
    // The Hand Parameters buttons of North, East, South, West.
    static constexpr int kHandParameterIds[4] = {1125, 1105, 1106, 1107};

    // LoadBoard flags.
    enum : int { LOAD_CURRENT = 0, LOAD_NEW = 1, LOAD_NUMBERED = 2, LOAD_MOVE = 4 };
    // CommitBoard modes (0 is OK).
    enum : int { COMMIT_NEW = 2, COMMIT_MOVE = 4, COMMIT_CANCEL = 8 };
    // The alert's choices.
    enum : int { ALERT_CONTINUE = 1, ALERT_EDIT_AGAIN = 2, ALERT_DISCARD = 3 };

    // One step of the hand undo: the four hands (N, E, S, W) before it.
    struct CBEUndo
    {
        QString hands[4];
        QString label;
    };

    // An editor of the document's current board, or of a new board.
    CEditBoardDlg(CQuorvelDoc& doc, bool newBoard, QWidget* parent);
    ~CEditBoardDlg() override;

    // Runs the editor modally through the dialog runner; true when it ended
    // with OK. Whatever ends it, a board it added and never stored goes.
    static bool Run(CQuorvelDoc& doc, bool newBoard, QWidget* parent);
    // The editor open now, null when none.
    static CEditBoardDlg* GetOpenEditor();
    static void SetServices(CBoardEditorServices services);

    void LoadBoard(int flags, int n);
    bool CommitBoard(int mode);
    void Apply(const QString& label);
    void SetHandText(const QString& text, int seat) override;
    QString GetDealText() const;
    void PushUndo(const QString& label);
    void UpdateUndoButton(bool enable);
    void OnUndo();
    int ShowEditorAlert(const CValReport& report, bool askChanges);
    // The proposals of the two Auto buttons.
    void ComputeAutoContract(QString& contract, QString& declarer);
    void AutoScore(QString& result, QString& score);
    // The nearest free number from target for the Enter New Board box.
    int SuggestNewBoardNumber(int target);
    void FillLastHand(int seat);
    const CEditorDeal& Deal() const { return m_deal; }

    // What Enter Hands reads and changes; it is the parent of the editor's
    // alerts while it runs.
    QString GetBoardText() const override;
    QString GetHandText(int seat) const override;
    bool EnterNewBoard(int number) override;
    std::vector<std::uint16_t> GetDealtBoardNumbers() const override;
    void SetEnterHandsWindow(QWidget* dialog) override { m_pAlertParent = dialog; }

    const CBoardEditorValues& Values() const { return m_values; }
    CPBNGame* GetGame() const { return m_values.m_pGame; }
    const std::vector<CBEUndo>& UndoStack() const { return m_undo; }
    int GetBoardNumber() const { return m_nBoardNumber; }
    int GetNewBoardNumber() const { return m_nNewBoardNumber; }
    QString GetTitle() const { return m_strTitle; }
    bool IsCommitted() const { return m_bCommitted; }
    CBalloon* GetBalloon() const { return m_pBalloon; }

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // Moves the values into the controls, or reads them back with the
    // checks of a save; false when the user chose to edit again.
    void LoadControls();
    bool SaveControls();
    void ReloadFromBoard();
    void AfterLoad();
    void ReadBoardNumber();
    void CheckBoardNumberInUse();
    void OnAutoBoardNumber();
    void OnAutoDealerVul();
    void OnClearDeal();
    void OnHandChanged();
    void UpdateCounts();
    void UpdateAutofillButtons();
    void UpdateAutoContract();
    void UpdateAutoScore();
    void OnAutoContract();
    void OnAutoScore();
    void OnNavigate(bool next, bool control);
    void OnNew();
    void OnNewNumberChanged();
    void OnNotes(int section);
    void OnHelp();
    void EnableApply();
    // The checks of the hands when they are stored; the control id of the
    // first hand with a problem, 0 when none.
    int CheckHandsForSave(CEditorReport& report);
    // Reads every control into the values, without checks.
    void ReadControls();
    // Checks the hands as typed; on a problem takes the user to the hand
    // and shows the alert. True when they may be completed.
    bool ValidateHands();
    void OnAutofill(bool balanced);
    void OnHandParameters(int seat);
    void FocusAndSelect(int id);
    bool EndedByButtons() const { return m_bEnded; }

    CQuorvelDoc& m_doc;
    CBoardEditorValues m_values;
    bool m_bNewBoard = false;
    int m_nNewBoardNumber = -1;
    QPointer<QWidget> m_pAlertParent;
    bool m_bDiscard = false;
    int m_nPrevCurrent = -1;
    int m_nLoadedIndex = -1;
    int m_nCountBefore = 0;
    // The loaded board was added by LoadBoard.
    bool m_bAdded = false;
    // Where an added board stood when a move without storing removed it.
    int m_nRemovedIndex = -1;
    int m_nBoardNumber = 0;
    QString m_strTitle;
    // Apply or a commit stored changes of the loaded board.
    bool m_bCommitted = false;
    bool m_bLoading = false;
    bool m_bEnded = false;
    // The hands as last parsed and the cards no hand holds.
    CEditorDeal m_deal;
    std::vector<CBEUndo> m_undo;
    CBalloon* m_pBalloon = nullptr;
    QString m_strAutoContract;
    QString m_strAutoDeclarer;

    CQVEdit* m_pEvent = nullptr;
    QLineEdit* m_pBoard = nullptr;
    QComboBox* m_pDealer = nullptr;
    QComboBox* m_pVulnerable = nullptr;
    QLineEdit* m_pHands[4] = {};
    QLabel* m_pCounts[4] = {};
    QCheckBox* m_pHide[4] = {};
    QLineEdit* m_pNames[4] = {};
    QPlainTextEdit* m_pAuction = nullptr;
    QLineEdit* m_pContract = nullptr;
    QComboBox* m_pDeclarer = nullptr;
    QPlainTextEdit* m_pPlay = nullptr;
    QComboBox* m_pResult = nullptr;
    QLineEdit* m_pScore = nullptr;
    QLineEdit* m_pDealId = nullptr;
    QLineEdit* m_pDescription = nullptr;
    QPushButton* m_pPrevious = nullptr;
    QPushButton* m_pNext = nullptr;
    QPushButton* m_pApply = nullptr;
    QPushButton* m_pUndo = nullptr;
    QPushButton* m_pAutoDealerVul = nullptr;
    QPushButton* m_pAutoContract = nullptr;
    QPushButton* m_pAutoScore = nullptr;
    QPushButton* m_pRandom = nullptr;
    QPushButton* m_pBalanced = nullptr;
    QPushButton* m_pNew = nullptr;
    QSpinBox* m_pNewNumber = nullptr;
    QWidget* m_pNewGroup = nullptr;
};
