#pragma once
// The Score Table editor (Board > Score Table) and its row dialog, as
// windows over their controllers: the list reads the rows from the
// controller, keys typed in it go to the controller's keyboard entry, a
// header click sorts, and a double click or Enter opens the row dialog. The
// dialog host the application installs runs them (and the score import's
// wireless database prompt) through the modal runner.

#include "engines/ScoreDialogs.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <vector>

class CQVEditBrowseCtrl;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTreeView;

// The rows of the controller as a table model; it holds nothing itself.
class CScoreTableModel : public QAbstractTableModel
{
public:
    explicit CScoreTableModel(CScoreTableDialog& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The controller's rows changed: all of them, or one.
    void Reload();
    void RowChanged(int row);

private:
    CScoreTableDialog& m_table;
};

class CScoreTableWindow : public QDialog
{
public:
    enum : int { IDD = 221, IDC_LIST = 1191, IDC_ADD_ROW = 1331, IDC_EDIT_ROW = 1333, IDC_DELETE_ROW = 1334, IDC_HELP = 9 };

    CScoreTableWindow(CScoreTableDialog& table, QWidget* parent);

    QTreeView* List() const { return m_pList; }
    CScoreTableModel& Model() { return *m_pModel; }
    QPushButton* Button(int id) const;
    // The selected row, -1 when none.
    int SelectedRow() const;
    void SelectRow(int row);

    void OnAddRow();
    void OnEditRow();
    void OnDeleteRow();

    // Cancel, Escape and the close box: asks first when something changed.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A key typed in the list, given to the keyboard entry; true when taken.
    bool OnListKey(class QKeyEvent& event);
    void UpdateButtons();
    void OnHeaderClick(int column);

    CScoreTableDialog& m_table;
    CScoreTableModel* m_pModel = nullptr;
    QTreeView* m_pList = nullptr;
};

// One labelled edit per column of a row, in a scroll area that keeps the
// dialog within the screen however many columns the table has.
class CScoreTableRowWindow : public QDialog
{
public:
    enum : int { IDD = 226, IDC_FIRST_EDIT = 1949, IDC_HELP = 9, ROW_HEIGHT = 26 };

    CScoreTableRowWindow(CScoreTableRowDialog& row, QWidget* parent);

    QLineEdit* Edit(int column) const;
    QScrollArea* ScrollArea() const { return m_pScroll; }
    // The edits' texts into the controller's edits.
    void TakeEdits();

private:
    CScoreTableRowDialog& m_row;
    std::vector<QLineEdit*> m_edits;
    QScrollArea* m_pScroll = nullptr;
};

// "Import Score Data" when a wireless database cannot be opened: the error,
// the path with its browse button, "Try Again" and "Omit Data".
class CWirelessWindow : public QDialog
{
public:
    enum : int { IDD = 217, IDC_ICON = 1240, IDC_MESSAGE = 1212, IDC_PATH = 1301, IDC_DO_NOT_SHOW = 1302, IDC_HELP = 9 };

    CWirelessWindow(CWirelessDialog& dialog, QWidget* parent);

    QLabel* Icon() const { return m_pIcon; }
    QLabel* Message() const { return m_pMessage; }
    CQVEditBrowseCtrl* Path() const { return m_pPath; }
    QPushButton* Button(int id) const;

private:
    CWirelessDialog& m_dialog;
    QLabel* m_pIcon = nullptr;
    QLabel* m_pMessage = nullptr;
    CQVEditBrowseCtrl* m_pPath = nullptr;
};

// The windows of the score dialogs over the main window.
class CWindowScoreDialogHost : public CScoreDialogHost
{
public:
    explicit CWindowScoreDialogHost(QWidget* parent) : m_pParent(parent) {}

    int RunWirelessDialog(CWirelessDialog& dialog) override;
    int RunScoreTableDialog(CScoreTableDialog& dialog) override;
    int RunScoreTableRowDialog(CScoreTableRowDialog& dialog) override;
    bool HasScoreTableDialog() override { return true; }
    void Beep() override;

private:
    QPointer<QWidget> m_pParent;
    QPointer<CScoreTableWindow> m_pTableWindow;   // the editor while it runs: the row dialog's owner
};
