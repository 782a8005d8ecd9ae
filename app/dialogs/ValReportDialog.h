#pragma once
// The board validation report: a modeless window that lists the messages of
// a board's check with their severity, opens a message's help topic, jumps
// to the board editor, and during Validate All Boards moves on to the next
// board on OK. One exists at a time; the frame host shows reports through
// the functions below.

#include "model/ValReport.h"

#include <QtWidgets/QDialog>

#include <functional>

class CPBNGame;
class CQuorvelDoc;
class CReportList;
class CSizeBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CValReportDialog : public QDialog
{
public:
    enum : int { IDD = 214, IDC_LIST = 1191, IDC_EXPLAIN = 1286, IDC_EDIT_BOARD = 1285, ID_HELP = 57670 };
    enum : int { ID_BOARD_EDIT = 32777 };

    CValReportDialog(CQuorvelDoc& doc, QWidget* parent);

    // Lists a copy of the report (nothing for null), shows the window and
    // brings it to the front.
    void ShowReport(const CValReport* report);
    void UpdateButtons();
    const CValReport& GetReport() const;
    QTreeWidget& List() const;

    // Explain, or a double click on a row: the help topic of its message.
    void OnExplain();
    void OnEditBoard();

    // What Edit Board does when no board editor is open: run Board > Edit.
    static void SetCommandPoster(std::function<void(int command)> post);

protected:
    void accept() override;
    void reject() override;

private:
    void ExplainItem(QTreeWidgetItem* item);
    // Ends the window and with it Validate All Boards.
    void Finish();

    CQuorvelDoc& m_doc;
    CReportList* m_pList = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pExplain = nullptr;
    CSizeBox* m_pSizeBox = nullptr;
};

// The one report window of the program.
namespace ValidationReport {
// Shows a board's report, making the window when needed (beside the parent
// set with SetParent); false when it cannot be made.
bool Show(CQuorvelDoc& doc, CPBNGame& game, const CValReport& report);
bool Exists();
// Closes it (the current board changed, Validate All Boards ended).
void Close();
// Whether it is open and lists no message.
bool IsEmpty();
CValReportDialog* Window();
void SetParent(QWidget* parent);
} // namespace ValidationReport
