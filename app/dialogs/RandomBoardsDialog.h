#pragma once
// Tools > Generate Random Boards: the window that asks how many boards to
// deal and how, with the hand-record titles, and then stays up showing the
// progress while the command deals. It behaves as a modal dialog (the main
// window takes no input) while the program's idle work goes on; its Cancel
// stops the dealing after the current board.

#include "engines/RandomBoards.h"

#include <QtWidgets/QDialog>

class CQuorvelDoc;
class CQVEdit;
class CQVStatic;
class QCheckBox;
class CDatePicker;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CRandomBoardsWindow : public QDialog, public CRandomBoardsDialog
{
public:
    enum : int {
        IDD = 210,
        IDC_PROGRESS = 1249,
        IDC_GENERATOR = 1212,
        IDC_NUM_BOARDS = 1288,
        IDC_FIRST_BOARD = 1290,
        IDC_GENERATE_DDA = 1234,
        IDC_GENERATE_SET_ID = 1437,
        IDC_HR_LAYOUT = 1330,
        IDC_SHOW_EACH_BOARD = 1117,
        IDC_SET_CLOAKED = 1448,
        IDC_BOARD_PROGRESS = 1291,
        IDC_SITE = 1323,
        IDC_EVENT = 1224,
        IDC_DATE = 1344,
        IDC_SET_ID_PREFIX = 1325,
        IDC_TITLES = 1326,
        ID_HELP = 57670,
    };
    enum : int { RESULT_WAITING = -1, RESULT_GENERATE = 1, RESULT_CANCEL = 2 };
    static constexpr int kMaxBoards = 20000;

    // The titles start from the document's (or the remembered ones when it
    // has none), the first board number from the command.
    CRandomBoardsWindow(CQuorvelDoc& doc, QWidget* owner);
    ~CRandomBoardsWindow() override;

    // ---- What the command asks of its dialog ----
    int RunModeless(const QString& generatorLine) override;
    void SetStatus(const QString& text) override;
    void SetProgressRange(int count) override;
    void StepProgress() override;
    void Finish() override;
    void SetGeneratorText(const QString& text) override;

    // Generate: reads and checks the controls, remembers the choices and
    // leaves only Cancel usable; false (with the message shown) when a
    // field is refused.
    bool OnGenerate();
    // Cancel: stops the waiting, or the dealing after the current board.
    void OnCancel();
    int GetResult() const { return m_nResult; }

    QLineEdit& NumBoardsEdit() const { return *m_pNumBoards; }
    QLineEdit& FirstBoardEdit() const { return *m_pFirstBoard; }
    CDatePicker& DatePicker() const { return *m_pDate; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // Writes the members into the controls.
    void WriteControls();
    // The settings the dialog remembers, read before it opens.
    void LoadSettings();
    void SaveSettings() const;

    CQuorvelDoc& m_doc;
    QWidget* m_pOwner = nullptr;
    int m_nResult = RESULT_WAITING;
    bool m_bQuitSeen = false;

    QProgressBar* m_pProgress = nullptr;
    CQVStatic* m_pGenerator = nullptr;
    QLabel* m_pBoardProgress = nullptr;
    QLineEdit* m_pNumBoards = nullptr;
    QLineEdit* m_pFirstBoard = nullptr;
    QCheckBox* m_pGenerateDDA = nullptr;
    QCheckBox* m_pGenerateSetId = nullptr;
    QCheckBox* m_pHRLayout = nullptr;
    QCheckBox* m_pShowEachBoard = nullptr;
    QCheckBox* m_pSetCloaked = nullptr;
    QLineEdit* m_pSite = nullptr;
    CQVEdit* m_pEvent = nullptr;
    CDatePicker* m_pDate = nullptr;
    QLineEdit* m_pSetIdPrefix = nullptr;
    QPushButton* m_pGenerate = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pHelp = nullptr;
};
