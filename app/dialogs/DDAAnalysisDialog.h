#pragma once
// The window of the Double Dummy Analysis dialog (Board > Double Dummy and
// GIB's double dummy): the column header, the grid of tricks, the par
// result, the solver's status line and the buttons Calculate, Clear, OK,
// Cancel and Help. It is modeless and blocks the main window, which keeps
// painting; its controller's own loop waits for a button. Escape and the
// close box take Cancel's path, and the window goes only when the
// controller lets it go, never from inside a button's command.

#include "engines/DDADialog.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>
#include <vector>

class CQVStatic;
class QLabel;
class QPushButton;

// What the windows need of the main window: the window they block, its hold
// (commands off; a request to close it calls the given stop and waits) and
// the program's fixed-pitch face.
struct CDDAWindowOwner
{
    QPointer<QWidget> window;
    std::function<void(std::function<void()> stop)> beginHold;
    std::function<void()> endHold;
    std::function<QString()> monospaceFace;
};

class CDDAAnalysisDialog : public QDialog, public CDDADialogWindow
{
public:
    enum : int {
        IDD = 168,
        IDC_ICON = 1102,
        IDC_HEADER = 1106,
        IDC_GRID = 1056,
        IDC_PAR = 1212,
        IDC_STATUS = 1395,
        IDC_HELP = 9,
        POINT_SIZE = 10,
    };

    CDDAAnalysisDialog(CDDADialog& controller, const CDDAWindowOwner& owner);
    ~CDDAAnalysisDialog() override;

    void SetEngineIcon(const QString& engineFolder) override;
    void SetGridText(const QString& text) override;
    void SetParText(const QString& text) override;
    void SetStatusLine(const QString& text) override;
    void EnableButton(int id, bool enabled) override;
    void SetWaitCursor(bool on) override;
    void Show() override;
    void Focus() override;

    QPushButton* Button(int id) const;
    // The column header: a title per column, each a CQVStatic.
    QWidget* Header() const { return m_pHeader; }
    CQVStatic* Grid() const { return m_pGrid; }
    // The grid's lines as shown, LF between them.
    QString GridLines() const { return m_strGrid; }
    CQVStatic* Par() const { return m_pPar; }
    CQVStatic* Status() const { return m_pStatus; }
    QLabel* Icon() const { return m_pIcon; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void HandToTestHook();

    CDDADialog& m_controller;
    CDDAWindowOwner m_owner;
    bool m_bHeld = false;
    bool m_bWaitCursor = false;
    QLabel* m_pIcon = nullptr;
    QWidget* m_pHeader = nullptr;
    std::vector<CQVStatic*> m_headerTitles;
    CQVStatic* m_pGrid = nullptr;
    QString m_strGrid;
    CQVStatic* m_pPar = nullptr;
    CQVStatic* m_pStatus = nullptr;
};

namespace DDAAnalysisWindows {
// The main window the dialogs made from now on belong to; an empty owner
// (no window) makes none.
void SetOwner(CDDAWindowOwner owner);
bool HasOwner();
// A window for the controller; null without an owner.
std::unique_ptr<CDDADialogWindow> Create(CDDADialog& controller);
} // namespace DDAAnalysisWindows
