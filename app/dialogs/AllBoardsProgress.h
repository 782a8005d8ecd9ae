#pragma once
// The window of the All Boards progress dialog (Tools > Double Dummy All
// Boards): a progress bar, the board line, the solver's line and Cancel. It
// is modeless; while it shows, the main window takes no input, and it gives
// the main window back when it goes.

#include "engines/DDADialog.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <memory>

class CQVStatic;
class QLabel;
class QProgressBar;
class QPushButton;

class CAllBoardsProgressDialog : public QDialog, public CAllBoardsWindow
{
public:
    enum : int { IDD = 212, IDC_PROGRESS = 1249, IDC_STATUS = 1295, IDC_DETAIL = 1296, IDC_CANCEL = 2 };

    CAllBoardsProgressDialog(CAllBoardsDialog& controller, QWidget* owner);
    ~CAllBoardsProgressDialog() override;

    void Show() override;
    void SetRange(int low, int high) override;
    void SetPos(int position) override;
    void SetStatusText(const QString& text) override;
    void SetDetailText(const QString& text) override;
    void EnableCancel(bool enabled) override;

protected:
    void reject() override;

private:
    CAllBoardsDialog& m_controller;
    QPointer<QWidget> m_pOwner;
    bool m_bOwnerDisabled = false;
    QProgressBar* m_pProgress = nullptr;
    QLabel* m_pStatus = nullptr;
    CQVStatic* m_pDetail = nullptr;
    QPushButton* m_pCancel = nullptr;
};

namespace AllBoardsProgress {
// The owner of the windows made from now on (the main window).
void SetParent(QWidget* parent);
// A window for the controller; null without an owner (no user interface).
std::unique_ptr<CAllBoardsWindow> Create(CAllBoardsDialog& controller);
} // namespace AllBoardsProgress
