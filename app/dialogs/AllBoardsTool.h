#pragma once
// Tools > All Boards: a tool window, run application-modal, that lists every
// board of the document in one table and reorders, copies, cuts, pastes,
// deletes and clears boards in bulk, sets dealer and vulnerability from the
// board numbers and sorts by any column. Boards travel in and out of the
// list by drag and drop. Every change goes through the document, a labelled
// undo step each, and the list follows the document's updates.

#include "document/AllBoards.h"
#include "document/ViewHost.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QPointer>
#include <QtWidgets/QListView>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QTreeView>

#include <vector>

class CAllBoardsIconView;
class CBalloon;
class CCmdUI;
class CPBNGame;
class CQuorvelDoc;
class CQVFrameWnd;
class CQVToolBar;
class CSizeBox;
class QPushButton;

// The one model of the list: a row per board, with its column texts.
class CAllBoardsModel : public QAbstractTableModel
{
public:
    explicit CAllBoardsModel(CQuorvelDoc& doc, QObject* parent = nullptr);

    // The rows of the document's boards, in document order.
    void Refill();
    // Sorts by a column (-1: document order).
    void Sort(int column, bool descending);
    int GetSortColumn() const { return m_nSortColumn; }
    bool IsDescending() const { return m_bDescending; }
    // The board index of a row, -1 for none.
    int BoardIndexOfRow(int row) const;
    // The row of a board index, -1 when it has none.
    int RowOfBoardIndex(int index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    CQuorvelDoc& m_doc;
    std::vector<CAllBoardsRow> m_rows;
    int m_nSortColumn = -1;
    bool m_bDescending = false;
};

// The list: drags the selected boards out as the document's data source and
// takes boards and files dropped onto it, with a bar where they will go.
class CQVDragDropListView : public QTreeView
{
public:
    enum : int { IDC_LIST = 1127 };
    // The drop index: none, or the gap before the first item.
    enum : int { DROP_NONE = -1, DROP_BEFORE_FIRST = -2 };

    CQVDragDropListView(CQuorvelDoc& doc, CAllBoardsModel& model, QWidget* parent);

    // The boards of the selected items in list order (null for an item whose
    // board is gone).
    const std::vector<CPBNGame*>& GetSelectedBoards();
    // Starts a drag of the selected boards with the mouse buttons held.
    void BeginDrag(Qt::MouseButtons buttons);
    // Inserts dropped boards at the drop index with the effect (copy or
    // move); the number inserted.
    int DropBoards(const QMimeData& data, int effect, int dropIndex);

    // The drop index the point of a drag over the viewport gives.
    int DropIndexAt(const QPoint& point) const;
    // The effects a drop of the data at the index allows.
    int AllowedEffects(const QMimeData& data, int dropIndex) const;
    int GetDropIndex() const { return m_nDropIndex; }
    // The insertion bar's rectangle in the viewport with its serifs (empty
    // without one), and the top of the two-pixel bar (-1 without one).
    QRect InsertionMarkRect(int dropIndex) const;
    int InsertionBarTop(int dropIndex) const;

    // Read and cleared by the context menu: a right-button drag just ended
    // without a drop.
    bool TakeRightDragEnded();
    // Set while a popup menu of the window is up (the drop menu).
    void SetBusyHandler(std::function<void(bool)> busy) { m_busy = std::move(busy); }
    // The view of the icon kinds: while it is shown, drops are placed by its
    // items and its viewport shows the insertion bar.
    void SetIconView(CAllBoardsIconView* icons) { m_pIcons = icons; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class CAllBoardsIconView;
    // The icon view when it is the one shown, else null.
    CAllBoardsIconView* ShownIcons() const;
    QWidget* ShownViewport() const;
    // The mouse in either view. A press of either button on an item may
    // become a drag: the first move that goes the drag distance from it
    // drags the selection, however few moves the pointer reports on the way.
    // The left button selects as the view does; a right press selects the
    // item under it. Each returns true when it took the event from the view.
    bool ButtonPress(QAbstractItemView& view, QMouseEvent* event);
    bool ButtonMove(QAbstractItemView& view, QMouseEvent* event);
    bool ButtonRelease(QMouseEvent* event);
    void SetDropIndex(int index);
    int EffectFor(const QMimeData& data, Qt::KeyboardModifiers modifiers, int allowed) const;

    CQuorvelDoc& m_doc;
    CAllBoardsModel& m_model;
    std::vector<CPBNGame*> m_selected;
    int m_nDragStart = -1;          // board index of the item a drag from here started on
    int m_nDropIndex = DROP_NONE;
    Qt::MouseButtons m_enterButtons;
    int m_nLastEffect = 0;
    bool m_bDroppedHere = false;
    bool m_bRightDragEnded = false;
    QPoint m_pressPoint;
    Qt::MouseButton m_pressButton = Qt::NoButton;   // the button of a press that may become a drag
    bool m_bDragEndsPress = false;                  // a left drag ran: its release is no click
    std::function<void(bool)> m_busy;
    CAllBoardsIconView* m_pIcons = nullptr;
};

// The list as large icons, small icons or a list of names: a view of the
// same rows and the same selection, whose drags and drops the list runs.
class CAllBoardsIconView : public QListView
{
public:
    CAllBoardsIconView(CQVDragDropListView& list, CAllBoardsModel& model, QWidget* parent);

    // Shows the rows as a kind of CSizeBox::LIST_ICON, LIST_SMALL_ICON or
    // LIST_LIST.
    void SetKind(int kind);
    int GetKind() const { return m_nKind; }
    // The drop index (CQVDragDropListView's) of a point in the viewport:
    // after the item under it or the last item before it in reading order.
    int DropIndexAt(const QPoint& point) const;
    // The two-pixel insertion bar of a drop index in the viewport: beside
    // the item in the icon kinds, under it in the list; empty without one.
    QRect InsertionBar(int dropIndex) const;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Whether the items run in rows (the icon kinds) rather than columns.
    bool InRows() const { return flow() == QListView::LeftToRight; }

    CQVDragDropListView& m_list;
    CAllBoardsModel& m_model;
    int m_nKind = 0;
};

// The form of the window: the list, Close and Help; it runs the commands.
class CAllBoardsFormView : public QWidget, public CUpdateListener
{
public:
    enum : int { IDD = 246, IDC_CLOSE = 1, IDC_HELP = 1416 };
    // The commands of the window.
    enum : int {
        ID_EDIT_UNDO = 57643,
        ID_EDIT_REDO = 57644,
        ID_SELECT_ALL = 33158,
        ID_INVERT_SELECTION = 33166,
        ID_DOCUMENT_ORDER = 33163,
        ID_CUT = 33155,
        ID_COPY = 33156,
        ID_PASTE = 33162,
        ID_DELETE = 33157,
        ID_AUTO_DEALER_VUL = 33170,
        ID_CLEAR = 33165,
        ID_COPY_AS_PLAIN_TEXT = 33172,
        ID_COPY_AS_HTML_CODE = 33159,
        ID_RENUMBER_ALL = 33164,
        ID_HELP_TOPICS = 57667,
        ID_CONTEXT_HELP = 57669,
        // The view kinds of the list.
        ID_VIEW_SMALL_ICONS = 59408,
        ID_VIEW_LARGE_ICONS = 59409,
        ID_VIEW_LIST = 59410,
        ID_VIEW_DETAILS = 59411,
    };

    CAllBoardsFormView(CQuorvelDoc& doc, CQVFrameWnd& frame);
    ~CAllBoardsFormView() override;

    // Fills the list from the document now (a refill keeps the scroll
    // position and, after Clear, the selection).
    void FillList();
    // Refills when an update asked for it and it has not run yet.
    void RefillIfNeeded();
    // Runs a command, and whether it is enabled (and checked).
    void OnCommand(int id);
    void OnUpdateCommand(CCmdUI& cmdUI);
    // A click on a column header.
    void OnColumnClick(int column);

    CQVDragDropListView& List() const { return *m_pList; }
    CAllBoardsIconView& Icons() const { return *m_pIcons; }
    // Shows the list as a kind of view (CSizeBox::LIST_...): details is the
    // table, the other kinds the icon view; the selection stays.
    void SetViewKind(int kind);
    int GetViewKind() const { return m_nViewKind; }
    // The view the user sees now.
    QAbstractItemView& ShownView() const;
    CAllBoardsModel& Model() const { return *m_pModel; }
    void OnDocumentUpdate(CQuorvelDoc& doc, unsigned hint) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowContextMenu(const QPoint& globalPosition);
    void CopyAsText(int flags);
    void SelectBoards(const std::vector<int>& indexes);

    CQuorvelDoc& m_doc;
    CQVFrameWnd& m_frame;
    CAllBoardsModel* m_pModel = nullptr;
    CQVDragDropListView* m_pList = nullptr;
    CAllBoardsIconView* m_pIcons = nullptr;
    int m_nViewKind = 1;
    CSizeBox* m_pSizeBox = nullptr;
    bool m_bRefillNeeded = false;
    bool m_bKeepSelection = false;
};

// The frame of the window: menu, toolbar, the form, and its modal loop.
class CQVFrameWnd : public QMainWindow
{
public:
    enum : int { RESULT_FAILED = -1, RESULT_CLOSED = 1, RESULT_CANCELLED = 2, RESULT_RUNNING = 3 };
    static constexpr char kSection[] = "AllBoardsTool";

    explicit CQVFrameWnd(CQuorvelDoc& doc, QWidget* owner = nullptr);
    ~CQVFrameWnd() override;

    // Runs the window until it is closed; the result (RESULT_...).
    int DoModal();
    // Ends the loop with a result.
    void EndModalLoop(int result);
    bool IsRunning() const { return m_bRunning; }
    int GetModalResult() const { return m_nModalResult; }
    void SetBusy(bool busy) { m_bBusy = busy; }
    bool IsBusy() const { return m_bBusy; }

    // The hint balloon after Renumber All.
    void ShowHintBalloon();
    CBalloon* GetBalloon() const { return m_pBalloon; }

    CAllBoardsFormView& Form() const { return *m_pForm; }
    QAction* Action(int command) const;
    // Brings every command's enabled and checked state up to date.
    void UpdateCommands();
    // The window that runs its loop now, null when none.
    static CQVFrameWnd* Running();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildMenusAndToolBar();
    void PlaceWindow();

    CQuorvelDoc& m_doc;
    QPointer<QWidget> m_pOwner;
    CAllBoardsFormView* m_pForm = nullptr;
    CQVToolBar* m_pToolBar = nullptr;
    CBalloon* m_pBalloon = nullptr;
    std::vector<QAction*> m_actions;
    bool m_bRunning = false;
    bool m_bBusy = false;
    int m_nModalResult = RESULT_FAILED;
};

// Runs the All Boards window over the document (the dialog host's part).
int RunAllBoardsWindow(CQuorvelDoc& doc, QWidget* owner);
