#pragma once
// The board editor's alert: the messages of the check of the board being
// edited, with their severity, and the user's choice of what to do with the
// edit: Continue (keep it), Edit Again, or Discard Changes. The editor says
// which of the three it offers.

#include "model/ValReport.h"

#include <QtWidgets/QDialog>

class CReportList;
class QPushButton;
class QTreeWidget;

class CBEMessageDialog : public QDialog
{
public:
    enum : int {
        IDD = 253,
        IDC_LIST = 1191,
        IDC_EXPLAIN = 1286,
        ID_HELP = 57670,
        // The choices, also the dialog's results.
        IDCONTINUE = 1,
        IDEDITAGAIN = 2,
        IDDISCARD = 3,
    };
    // The button mask: bit (1 << choice) offers the choice.
    enum : unsigned { MASK_CONTINUE = 1u << IDCONTINUE, MASK_EDIT_AGAIN = 1u << IDEDITAGAIN, MASK_DISCARD = 1u << IDDISCARD };

    CBEMessageDialog(const CValReport& messages, unsigned mask, QWidget* parent);

    QTreeWidget& List() const;
    QPushButton* Button(int id) const;

    // Runs the alert through the modal runner; the choice made, 0 when the
    // window was closed without one.
    static int Run(const CValReport& messages, unsigned mask, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateButtons();

    CReportList* m_pList = nullptr;
    QPushButton* m_pExplain = nullptr;
};
