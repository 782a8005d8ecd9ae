/*
 * Runs the All Boards window: a modal frame with menus and a toolbar around a form that lists the
 * boards of a document as a table or as icons. Both views share one model and one selection, so
 * commands take the selected boards from the table whichever view shows. The icon view hands its
 * mouse and drag events to the table, which holds the drag state. Commands change the document,
 * whose update notice schedules a refill of the rows. A row carries its board's index, and after a
 * sort the two numbers differ, so rows must be translated before the document is asked.
 */
#include "app/dialogs/AllBoardsTool.h"

#include "app/dialogs/BoardPartDialogs.h"
#include "document/AppServices.h"
#include "document/CmdUI.h"
#include "document/DataSource.h"
#include "document/InsertBoards.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "platform/Format.h"
#include "widgets/Balloon.h"
#include "widgets/CommandIcons.h"
#include "widgets/DialogRunner.h"
#include "widgets/DropMenu.h"
#include "widgets/KitServices.h"
#include "widgets/QVToolBar.h"
#include "widgets/SizeBox.h"

#include <QtCore/QFileInfo>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QDrag>
#include <QtGui/QFontMetrics>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWhatsThis>

#include <algorithm>
#include <unordered_set>

namespace {

// The frame whose modal loop runs, null when there is none. DoModal sets it and puts the former
// value back.
CQVFrameWnd* g_pRunning = nullptr;

// The kind of list a View command shows.
int ViewKindOfCommand(int id)
{
    switch (id) {
    case CAllBoardsFormView::ID_VIEW_LARGE_ICONS:
        return CSizeBox::LIST_ICON;
    case CAllBoardsFormView::ID_VIEW_SMALL_ICONS:
        return CSizeBox::LIST_SMALL_ICON;
    case CAllBoardsFormView::ID_VIEW_LIST:
        return CSizeBox::LIST_LIST;
    // ID_VIEW_DETAILS ends here, as would an id that is no View command.
    default:
        return CSizeBox::LIST_DETAILS;
    }
}

// The small picture of a board: a card with a line of text on it.
QPixmap BoardPicture(int size, bool several)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // At size 16 a card is 10 wide and 14 high. With several boards each card is 2 lower, so the
    // back one, starting at y = 3, covers rows 3 to 14 and stays inside the picture.
    const int w = size * 5 / 8;
    const int h = size - 2;
    const auto card = [&](int x, int y) {
        painter.setPen(QColor(0x40, 0x40, 0x40));
        painter.setBrush(Qt::white);
        painter.drawRect(x, y, w - 1, h - 1 - (several ? 2 : 0));
        painter.setPen(QColor(0xC0, 0x00, 0x00));
        painter.drawLine(x + 2, y + 3, x + w - 4, y + 3);
        painter.setPen(QColor(0x40, 0x40, 0x40));
        // Text lines stand 3 pixels apart and stop short of the lower edge: at size 16 the front
        // card gets them at y = 6 and 9.
        for (int line = y + 6; line < y + h - 4; line += 3)
            painter.drawLine(x + 2, line, x + w - 4, line);
    };
    // The back card is drawn first, so that the front one covers part of it.
    if (several)
        card(size - w - 1, 3);
    card(1, 0);
    return picture;
}

// The drag image: the picture, a pixel of space, the text drawn without
// antialiasing in the list's font.
QPixmap DragImage(const QFont& listFont, const QString& text, bool several)
{
    QFont font(listFont);
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    const QPixmap picture = BoardPicture(16, several);
    const int width = picture.width() + 1 + metrics.horizontalAdvance(text);
    const int height = std::max(picture.height(), metrics.height());
    QPixmap image(width, height);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The picture is centred on the text's height: with a font 20 pixels high it starts at y = 2.
    painter.drawPixmap(0, (height - picture.height()) / 2, picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(picture.width() + 1, 0, width - picture.width() - 1, height),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

} // namespace

// ---- The model ----------------------------------------------------------------------

CAllBoardsModel::CAllBoardsModel(CQuorvelDoc& doc, QObject* parent) : QAbstractTableModel(parent), m_doc(doc)
{
}

// Reads the rows anew in document order. A model reset invalidates persistent indexes, so
// selection and current item are lost; a caller that wants them back must note the boards before
// and select them after.
void CAllBoardsModel::Refill()
{
    beginResetModel();
    m_rows = MakeAllBoardsRows(m_doc);
    m_nSortColumn = -1;
    m_bDescending = false;
    endResetModel();
}

void CAllBoardsModel::Sort(int column, bool descending)
{
    // A column out of range means document order, kept as -1 with no direction.
    if (column < 0 || column >= AB_COLUMN_COUNT) {
        column = -1;
        descending = false;
    }
    // This must come before the persistent indexes are read: views and selection models answer it
    // by storing what they need to carry across the change.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> boardsBefore;
    boardsBefore.reserve(static_cast<size_t>(before.size()));
    // The boards behind the indexes are noted before the sort, since a row number means a
    // different board afterwards.
    for (const QModelIndex& index : before)
        boardsBefore.push_back(BoardIndexOfRow(index.row()));
    SortAllBoardsRows(m_rows, column, descending);
    m_nSortColumn = column;
    m_bDescending = descending;
    // Persistent indexes (the selection, the current item) follow their boards.
    std::vector<int> rowOfBoard(m_rows.size(), -1);
    // Turns the sorted rows round into a table from board to row: if the rows now show boards 2,
    // 0, 1, it holds 1, 2, 0. An index that stood on board 0 then moves to row 1 without a search
    // for each index.
    for (size_t row = 0; row < m_rows.size(); ++row) {
        const int board = m_rows[row].index;
        if (board >= 0 && static_cast<size_t>(board) < rowOfBoard.size())
            rowOfBoard[static_cast<size_t>(board)] = static_cast<int>(row);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int board = boardsBefore[static_cast<size_t>(i)];
        const int row = board >= 0 && static_cast<size_t>(board) < rowOfBoard.size() ? rowOfBoard[static_cast<size_t>(board)] : -1;
        // A board without a row gets an invalid index, which keeps both lists equally long; the
        // call below pairs them by position.
        after.append(row >= 0 ? index(row, before[i].column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int CAllBoardsModel::BoardIndexOfRow(int row) const
{
    // A row out of range gives -1, so callers may pass -1 for "no current item" without a check of
    // their own.
    return row >= 0 && static_cast<size_t>(row) < m_rows.size() ? m_rows[static_cast<size_t>(row)].index : -1;
}

// Searches the rows one by one, because after a sort the position says nothing about the board.
// The result is -1 when no row shows it.
int CAllBoardsModel::RowOfBoardIndex(int index) const
{
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].index == index)
            return static_cast<int>(row);
    }
    return -1;
}

int CAllBoardsModel::rowCount(const QModelIndex& parent) const
{
    // Items of a table have no children, so a valid parent has no rows; the tree view asks this
    // for each item.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CAllBoardsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : AB_COLUMN_COUNT;
}

QVariant CAllBoardsModel::data(const QModelIndex& index, int role) const
{
    // A valid index has no negative row or column, so checking the upper bounds is enough before
    // the arrays are read.
    if (!index.isValid() || static_cast<size_t>(index.row()) >= m_rows.size() || index.column() >= AB_COLUMN_COUNT)
        return {};
    const CAllBoardsRow& row = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.texts[static_cast<size_t>(index.column())];
    case Qt::TextAlignmentRole:
        return int((AllBoardsColumns()[static_cast<size_t>(index.column())].rightAligned ? Qt::AlignRight : Qt::AlignLeft)
                   | Qt::AlignVCenter);
    case Qt::ToolTipRole: {
        QString tip = AllBoardsInfoTip(m_doc, row.index);
        // The tip shows lines, not CR LF pairs; no trailing empty line.
        tip.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (tip.endsWith(u'\n'))
            tip.chop(1);
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::DecorationRole:
        if (index.column() == AB_COL_BOARD) {
            // Drawn at 16 pixels for the table and the small kinds, 32 for
            // large icons.
            static const QIcon picture = [] {
                // Made at the first request and then shared by all cells. Pixmaps need a running
                // GUI application, which rules out a static at file level.
                QIcon icon;
                icon.addPixmap(BoardPicture(16, false));
                icon.addPixmap(BoardPicture(32, false));
                return icon;
            }();
            return picture;
        }
        return {};
    default:
        return {};
    }
}

QVariant CAllBoardsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= AB_COLUMN_COUNT)
        return {};
    const CAllBoardsColumn& column = AllBoardsColumns()[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(column.title);
    if (role == Qt::TextAlignmentRole)
        return int((column.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags CAllBoardsModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the empty area of the view; with this flag boards can be
    // dropped there as well.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

// ---- The list ---------------------------------------------------------------------------

CQVDragDropListView::CQVDragDropListView(CQuorvelDoc& doc, CAllBoardsModel& model, QWidget* parent)
    : QTreeView(parent), m_doc(doc), m_model(model)
{
    setObjectName(QString::number(IDC_LIST));
    setModel(&m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The list paints its own insertion bar in paintEvent, so Qt's indicator is off.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    // A click on a header section goes to the form, which calls Sort and sets the arrow. With Qt's
    // own sorting on, the view would also call the model's sort function.
    setSortingEnabled(false);
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(false);
    for (int column = 0; column < AB_COLUMN_COUNT; ++column)
        setColumnWidth(column, AllBoardsColumns()[static_cast<size_t>(column)].width);
    // The header lies above the first item: a drop there goes before it.
    for (QWidget* area : {static_cast<QWidget*>(header()), header()->viewport()}) {
        // Drag events reach the widget under the pointer, here the header or its viewport;
        // eventFilter passes them on to the list's handlers.
        area->setAcceptDrops(true);
        area->installEventFilter(this);
    }
}

bool CQVDragDropListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != header() && watched != header()->viewport())
        return QTreeView::eventFilter(watched, event);
    auto* area = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The same event at the point in the list's coordinates (above it).
        const QPointF point = viewport()->mapFromGlobal(area->mapToGlobal(drop->position()));
        if (event->type() == QEvent::Drop) {
            // An event's position is fixed, so a new event is made at the translated point. In a
            // header 24 pixels high, a point 10 pixels down becomes y = -14, which DropIndexAt
            // takes as above the rows. Action and acceptance are copied back, since the drag
            // source gets its answer from the original event.
            QDropEvent moved(point, drop->possibleActions(), drop->mimeData(), drop->buttons(), drop->modifiers());
            dropEvent(&moved);
            drop->setDropAction(moved.dropAction());
            drop->setAccepted(moved.isAccepted());
        } else {
            QDragMoveEvent moved(point.toPoint(), drop->possibleActions(), drop->mimeData(), drop->buttons(),
                                 drop->modifiers());
            if (event->type() == QEvent::DragEnter) {
                // Entering over the header goes straight to dragMoveEvent, so what dragEnterEvent
                // would do first is done here: activate the window and keep the buttons for the
                // drop.
                activateWindow();
                m_enterButtons = drop->buttons();
            }
            dragMoveEvent(&moved);
            drop->setDropAction(moved.dropAction());
            drop->setAccepted(moved.isAccepted());
        }
        return true;
    }
    case QEvent::DragLeave:
        SetDropIndex(DROP_NONE);
        return true;
    default:
        return false;
    }
}

// Gives the boards in the order the rows are shown, whatever order they were selected in. The
// vector is a member that the next call refills, so code that needs the list for longer takes a
// copy. BeginDrag and OnCommand also leave out null entries.
const std::vector<CPBNGame*>& CQVDragDropListView::GetSelectedBoards()
{
    m_selected.clear();
    QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : rows)
        m_selected.push_back(m_doc.GetGame(m_model.BoardIndexOfRow(row.row())));
    return m_selected;
}

// Reads the flag and clears it, so that one right drag suppresses one context menu.
bool CQVDragDropListView::TakeRightDragEnded()
{
    const bool ended = m_bRightDragEnded;
    m_bRightDragEnded = false;
    return ended;
}

void CQVDragDropListView::startDrag(Qt::DropActions /*supportedActions*/)
{
    // The view gives no button when it starts a drag itself, so the mouse state at this moment
    // decides.
    BeginDrag(QGuiApplication::mouseButtons() & Qt::RightButton ? Qt::RightButton : Qt::LeftButton);
}

// Notes where and with which button a press began, for ButtonMove to judge. Both views call it
// with themselves as the view. A result of true means the press is dealt with and the view's own
// handler must not see it.
bool CQVDragDropListView::ButtonPress(QAbstractItemView& view, QMouseEvent* event)
{
    // A new press ends the hold of an earlier drag, even if the release of that drag did not
    // arrive here.
    m_bDragEndsPress = false;
    m_pressPoint = event->position().toPoint();
    const QModelIndex index = view.indexAt(m_pressPoint);
    // It stays so for a left press on the empty area; ButtonMove then leaves the moves to the
    // view, which can draw its selection band.
    m_pressButton = Qt::NoButton;
    if (event->button() == Qt::LeftButton) {
        // The view selects as it always does; only a press on an item drags.
        if (index.isValid())
            m_pressButton = Qt::LeftButton;
        return false;
    }
    if (event->button() != Qt::RightButton)
        return false;
    // Kept even when the press is not on an item; ButtonMove looks for the item before it drags. A
    // press on an item already selected leaves the whole selection, so that several boards can be
    // dragged.
    m_pressButton = Qt::RightButton;
    // A right press on an unselected item selects it, as a left one would.
    if (index.isValid() && !view.selectionModel()->isRowSelected(index.row(), QModelIndex()))
        view.setCurrentIndex(index);
    event->accept();
    return true;
}

// Starts a drag once the pointer has gone far enough with the noted button held. A result of true
// keeps the move from the view.
bool CQVDragDropListView::ButtonMove(QAbstractItemView& view, QMouseEvent* event)
{
    // The view itself would wait for a second move before it dragged: a
    // quick hand or a busy moment gives a single one before the release.
    // Moves left over from a drag that has ended belong to it.
    if (m_bDragEndsPress)
        return true;
    // The distance is the sum of both directions: with a start distance of 10, a move of 6 across
    // and 4 down starts a drag and one of 6 and 3 does not.
    const Qt::MouseButton button = m_pressButton;
    if (button == Qt::NoButton || !(event->buttons() & button)
        || (event->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return false;
    // Cleared before the drag, because BeginDrag returns when the drag is over; moves that arrive
    // meanwhile or later cannot start a second one.
    m_pressButton = Qt::NoButton;
    if (button == Qt::RightButton) {
        // With the right button the drop asks what to do.
        if (view.indexAt(m_pressPoint).isValid())
            BeginDrag(Qt::RightButton);
        return true;
    }
    // A press with Ctrl may have taken the item out of the selection, which leaves nothing to
    // drag.
    if (!view.selectionModel()->hasSelection())
        return false;
    BeginDrag(Qt::LeftButton);
    // From here until the release or the next press, moves are swallowed; passed on, they would
    // change the selection.
    m_bDragEndsPress = true;
    event->accept();
    return true;
}

bool CQVDragDropListView::ButtonRelease(QMouseEvent* event)
{
    m_pressButton = Qt::NoButton;
    // The flag is set by left drags alone. Other releases go on to the view, which needs them to
    // finish a click or a selection band.
    if (!m_bDragEndsPress || event->button() != Qt::LeftButton)
        return false;
    // The release of a drag's button is the drag's, not a click on the item
    // under it.
    m_bDragEndsPress = false;
    event->accept();
    return true;
}

void CQVDragDropListView::mousePressEvent(QMouseEvent* event)
{
    if (!ButtonPress(*this, event))
        QTreeView::mousePressEvent(event);
}

void CQVDragDropListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!ButtonMove(*this, event))
        QTreeView::mouseMoveEvent(event);
}

void CQVDragDropListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!ButtonRelease(event))
        QTreeView::mouseReleaseEvent(event);
}

// Runs a whole drag, from collecting the selected boards to removing the originals after a move,
// and returns when the drop is done or given up. The drop handlers of this same list may run in
// between, while RunDrag waits, and they use the members set here.
void CQVDragDropListView::BeginDrag(Qt::MouseButtons buttons)
{
    // A copy, because the returned reference is to a member that another call would refill during
    // the drag.
    const std::vector<CPBNGame*> boards = GetSelectedBoards();
    std::vector<CPBNGame*> dragged;
    std::copy_if(boards.begin(), boards.end(), std::back_inserter(dragged), [](CPBNGame* game) { return game; });
    if (dragged.empty())
        return;
    // The board the drag began at: the current one, or else the first dragged. A value of 0 or
    // more also tells AllowedEffects that the boards come from this list.
    m_nDragStart = m_model.BoardIndexOfRow(currentIndex().isValid() ? currentIndex().row() : -1);
    if (m_nDragStart < 0)
        m_nDragStart = m_doc.IndexOfGame(dragged.front());
    std::unique_ptr<CQVDataSource> source = m_doc.CreateDataSource(dragged, true);
    // Boards can be copied or moved; a link is offered for a single board.
    int allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    if (dragged.size() == 1)
        allowed |= DROPEFFECT_LINK;

    const int count = static_cast<int>(dragged.size());
    QString text;
    if (count == 1)
        m_doc.GetBoardLabel(text, m_doc.IndexOfGame(dragged.front()));
    else
        text = FormatString("[%d boards]", count);

    auto* drag = new QDrag(this);
    drag->setMimeData(source.release());
    if (UseCustomDragCursors())
        drag->setPixmap(DragImage(font(), text, count > 1));
    // DropBoards sets this if the drop lands in this list, which happens before RunDrag returns.
    m_bDroppedHere = false;
    const Qt::DropAction action = RunDrag(*drag, ActionsOfEffects(allowed), Qt::MoveAction);
    drag->deleteLater();
    const int effect = EffectOfAction(action);
    // The target has inserted copies, so the originals are removed here. They are held as pointers
    // because indexes shift: when one board is inserted ahead of board 5, the original stands at
    // 6.
    if (effect == DROPEFFECT_MOVE) {
        // A move within this list already took its snapshot: one undo step.
        m_doc.DeleteBoards(dragged, m_bDroppedHere ? QString() : QStringLiteral("Move"));
    } else if (effect == DROPEFFECT_NONE && (buttons & Qt::RightButton)) {
        // After a right drag with no result, the release could still open the context menu; the
        // form reads this flag to prevent it.
        m_bRightDragEnded = true;
    }
    m_bDroppedHere = false;
    // With -1, boards that later come from elsewhere are not measured against an old starting
    // place.
    m_nDragStart = -1;
}

CAllBoardsIconView* CQVDragDropListView::ShownIcons() const
{
    // isHidden tells whether the view itself was hidden, so the answer holds even before the frame
    // is on the screen, when isVisible would be false for both views.
    return m_pIcons && !m_pIcons->isHidden() ? m_pIcons : nullptr;
}

QWidget* CQVDragDropListView::ShownViewport() const
{
    CAllBoardsIconView* icons = ShownIcons();
    return icons ? icons->viewport() : viewport();
}

// Finds the row after which a drop would insert, or DROP_BEFORE_FIRST. The point is in the
// coordinates of the view that shows, so the icon view answers when it is the one.
int CQVDragDropListView::DropIndexAt(const QPoint& point) const
{
    if (const CAllBoardsIconView* icons = ShownIcons())
        return icons->DropIndexAt(point);
    if (m_model.rowCount() == 0)
        return DROP_BEFORE_FIRST;
    // Above the first item (over the header): the gap before it. The list
    // itself would take a point just above it for the first row.
    const QRect first = visualRect(m_model.index(0, 0));
    // With the list at its top, first.top() is 0 and a point at y = -14 comes before the first
    // row. Scrolled down by 40 pixels it is -40, and the same point is left to indexAt.
    if (point.y() < std::min(first.top(), 0))
        return DROP_BEFORE_FIRST;
    const QModelIndex index = indexAt(point);
    if (index.isValid())
        return index.row();
    if (point.y() < first.top())
        return DROP_BEFORE_FIRST;
    // Below the last item: after it.
    return m_model.rowCount() - 1;
}

int CQVDragDropListView::AllowedEffects(const QMimeData& data, int dropIndex) const
{
    if (data.hasFormat(QString::fromUtf16(kPbnMimeType))) {
        // The target is the board index after which the drop would go. For a drag of board 3,
        // targets 3 and 2 are the gaps on either side of it, so a move is not offered there. For
        // board 0 before the first row the target is -1, which the second test catches.
        if (m_nDragStart >= 0) {
            // Dropping boards dragged from here right where they are changes nothing.
            const int target = dropIndex == DROP_BEFORE_FIRST ? m_model.BoardIndexOfRow(0) - 1
                                                              : m_model.BoardIndexOfRow(dropIndex);
            if (m_nDragStart == target || m_nDragStart == target + 1)
                return DROPEFFECT_COPY;
        }
        return DROPEFFECT_COPY | DROPEFFECT_MOVE;
    }
    // Files are offered as a copy, so that their source does not remove them.
    if (!DroppedFilesOfData(data).isEmpty())
        return DROPEFFECT_COPY;
    return DROPEFFECT_NONE;
}

// Chooses one effect out of those allowed: Ctrl asks for a copy, a right drag prefers a move,
// boards move and files are copied. If the choice is not allowed, the result is DROPEFFECT_NONE.
int CQVDragDropListView::EffectFor(const QMimeData& data, Qt::KeyboardModifiers modifiers, int allowed) const
{
    if (modifiers & Qt::ControlModifier)
        return allowed & DROPEFFECT_COPY;
    // For a right drag this is the effect shown on the way; the menu at the drop can change it.
    if (m_enterButtons & Qt::RightButton) {
        if (allowed & DROPEFFECT_MOVE)
            return DROPEFFECT_MOVE;
        return allowed & DROPEFFECT_COPY;
    }
    // In the gaps beside the dragged board a move is not allowed, so without Ctrl the result is
    // none and the drop is refused, while with Ctrl the board is duplicated there.
    if (data.hasFormat(QString::fromUtf16(kPbnMimeType)))
        return allowed & DROPEFFECT_MOVE;
    return allowed & DROPEFFECT_COPY;
}

void CQVDragDropListView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !DataOffersBoards(*data)) {
        event->ignore();
        return;
    }
    activateWindow();
    // Kept from the entry, because at the drop the button has been released and the event no
    // longer tells which one it was.
    m_enterButtons = event->buttons();
    // An enter event is also a move event, so the same code sets the bar and the answer for the
    // first point.
    dragMoveEvent(event);
}

void CQVDragDropListView::dragMoveEvent(QDragMoveEvent* event)
{
    const QMimeData* data = event->mimeData();
    const int dropIndex = data ? DropIndexAt(event->position().toPoint()) : DROP_NONE;
    // Only what the source offers, too.
    const int allowed = data && DataOffersBoards(*data)
                            ? AllowedEffects(*data, dropIndex) & EffectsOfActions(event->possibleActions())
                            : DROPEFFECT_NONE;
    const int effect = data ? EffectFor(*data, event->modifiers(), allowed) : DROPEFFECT_NONE;
    // dropEvent starts from this value, so that the drop does what was last shown to the user.
    m_nLastEffect = effect;
    if (effect == DROPEFFECT_NONE) {
        SetDropIndex(DROP_NONE);
        event->ignore();
        return;
    }
    SetDropIndex(dropIndex);
    event->setDropAction(ActionOfEffect(effect));
    event->accept();
}

void CQVDragDropListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    SetDropIndex(DROP_NONE);
    event->accept();
}

// Carries out a drop with the effect last shown or, after a right drag, the one chosen from the
// menu, and reports back what was done. The source acts on that answer: after a move it deletes
// its boards.
void CQVDragDropListView::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const int dropIndex = data ? DropIndexAt(event->position().toPoint()) : DROP_NONE;
    int effect = m_nLastEffect;
    if (data && (m_enterButtons & Qt::RightButton)) {
        const int allowed = AllowedEffects(*data, dropIndex) & EffectsOfActions(event->possibleActions());
        // While the menu is open the frame counts as busy, so Escape does not end its modal loop
        // and no context menu opens.
        if (m_busy)
            m_busy(true);
        const int chosen = TrackDropMenu(m_enterButtons, data, effect, allowed,
                                         ShownViewport()->mapToGlobal(event->position().toPoint()));
        if (m_busy)
            m_busy(false);
        // A negative result leaves the effect as it was; DROPEFFECT_NONE counts as a choice and
        // stops the insertion below.
        if (chosen >= 0)
            effect = chosen;
    }
    // The bar goes before the boards are inserted, because the rows it refers to may change then.
    SetDropIndex(DROP_NONE);
    int inserted = 0;
    if (data && (effect == DROPEFFECT_COPY || effect == DROPEFFECT_MOVE))
        inserted = DropBoards(*data, effect, dropIndex);
    m_enterButtons = {};
    // A drop that inserted nothing had no effect: the source must keep its boards.
    if (inserted <= 0) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(ActionOfEffect(effect));
    event->accept();
}

// Inserts the data at the gap as one undo step and returns how many boards came in, 0 when the
// effect or the gap allows none.
int CQVDragDropListView::DropBoards(const QMimeData& data, int effect, int dropIndex)
{
    if (effect != DROPEFFECT_COPY && effect != DROPEFFECT_MOVE)
        return 0;
    // The gap is turned into a place in the document, also when the list is sorted: below a row
    // that shows board 7, the boards go after board 7. Before a first row that shows board 4 they
    // go after board 3, and in document order that value is -1.
    int after = -1;
    if (dropIndex == DROP_BEFORE_FIRST)
        after = m_model.rowCount() > 0 ? m_model.BoardIndexOfRow(0) - 1 : -1;
    else if (dropIndex >= 0)
        after = m_model.BoardIndexOfRow(dropIndex);
    else
        return 0;
    const int inserted = m_doc.InsertBoards(after, &data, QStringList(),
                                            effect == DROPEFFECT_MOVE ? QStringLiteral("Move") : QStringLiteral("Copy"));
    if (inserted > 0)
        m_bDroppedHere = true;
    SetDropIndex(DROP_NONE);
    return inserted;
}

// The y coordinate at which the bar starts, or -1 when there is no bar to draw.
int CQVDragDropListView::InsertionBarTop(int dropIndex) const
{
    if (dropIndex == DROP_NONE)
        return -1;
    int y = 0;
    if (dropIndex == DROP_BEFORE_FIRST || m_model.rowCount() == 0) {
        y = m_model.rowCount() > 0 ? visualRect(m_model.index(0, 0)).top() : 0;
    } else {
        const QRect item = visualRect(m_model.index(dropIndex, 0));
        // A row that the model no longer has gives an invalid rectangle, and with it no bar.
        if (!item.isValid())
            return -1;
        // The first pixel below the item. An item that ends at y = 57 gives 58, and the bar then
        // covers 57 and 58, one pixel on each side of the gap.
        y = item.bottom() + 1;
    }
    // Two pixels across the gap, kept inside the list.
    return std::max(0, y - 1);
}

QRect CQVDragDropListView::InsertionMarkRect(int dropIndex) const
{
    const int bar = InsertionBarTop(dropIndex);
    if (bar < 0)
        return {};
    // The bar reaches to the end of the columns or of the viewport, whichever comes first: columns
    // 500 wide, scrolled by 100, in a viewport of 300 give min(300, 400) = 300.
    const int width = std::min(viewport()->width(), std::max(0, header()->length() - horizontalOffset()));
    // The bar with its serifs, six pixels high, at both ends.
    const int top = std::max(0, bar - 2);
    // A bar at 57 gives rows 55 to 60. At the upper edge the part above is cut off: a bar at 0
    // gives rows 0 to 3. At least 8 pixels of width leave room for both serifs.
    return QRect(0, top, std::max(width, 8), bar + 4 - top);
}

void CQVDragDropListView::SetDropIndex(int index)
{
    // Drag moves arrive in quick succession, mostly over the same gap; an unchanged index costs no
    // painting.
    if (index == m_nDropIndex)
        return;
    if (CAllBoardsIconView* icons = ShownIcons()) {
        // The bar and a margin around it, where it was and where it goes.
        icons->viewport()->update(icons->InsertionBar(m_nDropIndex).adjusted(-2, -2, 2, 2));
        m_nDropIndex = index;
        icons->viewport()->update(icons->InsertionBar(m_nDropIndex).adjusted(-2, -2, 2, 2));
        return;
    }
    // The old mark must be worked out before the index changes, or the bar would remain on the
    // screen at its former place.
    const QRect old = InsertionMarkRect(m_nDropIndex);
    m_nDropIndex = index;
    viewport()->update(old);
    viewport()->update(InsertionMarkRect(m_nDropIndex));
}

// ---- The icon kinds ---------------------------------------------------------------------

namespace {

// Names centred under their pictures in large icons: the table's columns
// are aligned left, which the icon grid would take as its own.
class CIconItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // A list view puts the picture on top in icon mode. In the other kinds the picture is beside
    // the name, and the model's alignment stays.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->decorationPosition == QStyleOptionViewItem::Top)
            option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
    }
};

} // namespace

CAllBoardsIconView::CAllBoardsIconView(CQVDragDropListView& list, CAllBoardsModel& model, QWidget* parent)
    : QListView(parent), m_list(list), m_model(model)
{
    setObjectName(QStringLiteral("Icons"));
    setItemDelegate(new CIconItemDelegate(this));
    // This must precede setSelectionModel: setModel gives the view a selection model of its own,
    // which would replace the shared one.
    setModel(&model);
    // A list view shows a single column of the model.
    setModelColumn(AB_COL_BOARD);
    // One selection for both views: what is selected here is selected in
    // the table, whole rows, and the commands take it from there.
    setSelectionModel(list.selectionModel());
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Items stay where the kind puts them: moving boards is a drop.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setUniformItemSizes(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    SetKind(CSizeBox::LIST_ICON);
}

void CAllBoardsIconView::SetKind(int kind)
{
    // A kind other than small icons or list, the table included, falls back to large icons.
    m_nKind = kind == CSizeBox::LIST_SMALL_ICON || kind == CSizeBox::LIST_LIST ? kind : int(CSizeBox::LIST_ICON);
    if (m_nKind == CSizeBox::LIST_ICON) {
        // Large icons: a grid of pictures with the name below each.
        setViewMode(QListView::IconMode);
        setIconSize(QSize(32, 32));
        setGridSize(QSize(76, 56));
        setWordWrap(true);
    } else {
        // Small icons run in rows, the list in columns; the name beside.
        setViewMode(QListView::ListMode);
        setIconSize(QSize(16, 16));
        // An empty size turns the grid off, so that items take the room their picture and name
        // need.
        setGridSize(QSize());
        setWordWrap(false);
        setFlow(m_nKind == CSizeBox::LIST_SMALL_ICON ? QListView::LeftToRight : QListView::TopToBottom);
        setSpacing(m_nKind == CSizeBox::LIST_SMALL_ICON ? 4 : 1);
    }
    // The view mode resets these; they are the same in every kind.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setDragEnabled(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The layout is done once, after all settings above have been made.
    scheduleDelayedItemsLayout();
}

// Gives the same kind of answer as the table's function of this name: the row after which to
// insert, or DROP_BEFORE_FIRST.
int CAllBoardsIconView::DropIndexAt(const QPoint& point) const
{
    const int rows = m_model.rowCount();
    if (rows == 0)
        return CQVDragDropListView::DROP_BEFORE_FIRST;
    const QModelIndex under = indexAt(point);
    if (under.isValid())
        return under.row();
    // Between items: after the last one that comes before the point, line
    // by line (rows of icons, columns of the list).
    const bool inRows = InRows();
    int found = CQVDragDropListView::DROP_BEFORE_FIRST;
    for (int row = 0; row < rows; ++row) {
        const QRect item = visualRect(m_model.index(row, AB_COL_BOARD));
        const int lineStart = inRows ? item.top() : item.left();
        const int lineEnd = inRows ? item.bottom() : item.right();
        const int across = inRows ? point.y() : point.x();
        const int along = inRows ? point.x() : point.y();
        // An item comes before the point if its line ends before the point's line, or if it shares
        // that line and starts no later. Take items 0 to 2 in the first row and 3 to 5 in the
        // second, with the point between 4 and 5: 0 to 2 lie in an earlier line, 3 and 4 start
        // left of it, 5 does not, so the result is 4.
        const bool before = lineEnd < across || (lineStart <= across && (inRows ? item.left() : item.top()) <= along);
        if (before)
            found = row;
    }
    return found;
}

QRect CAllBoardsIconView::InsertionBar(int dropIndex) const
{
    if (dropIndex == CQVDragDropListView::DROP_NONE || m_model.rowCount() == 0)
        return {};
    const bool first = dropIndex == CQVDragDropListView::DROP_BEFORE_FIRST;
    // Before the first item the bar belongs to row 0 but lies on its leading side. An item from x
    // = 76 to 151 has its bar at 152 and 153; a first item at x = 0 has it at 0, as it may not
    // leave the view.
    const QRect item = visualRect(m_model.index(first ? 0 : dropIndex, AB_COL_BOARD));
    if (!item.isValid())
        return {};
    // In rows the bar stands beside the item, in columns it lies below it.
    if (InRows())
        return QRect(first ? std::max(0, item.left() - 2) : item.right() + 1, item.top(), 2, item.height());
    return QRect(item.left(), first ? std::max(0, item.top() - 2) : item.bottom() + 1, item.width(), 2);
}

void CAllBoardsIconView::startDrag(Qt::DropActions /*supportedActions*/)
{
    // The table runs the drag for both views, so the place it started and the note of a drop
    // within the window are kept in one spot.
    m_list.BeginDrag(QGuiApplication::mouseButtons() & Qt::RightButton ? Qt::RightButton : Qt::LeftButton);
}

void CAllBoardsIconView::mousePressEvent(QMouseEvent* event)
{
    // The buttons as in the table: a right press selects, and a drag with
    // it asks what to do at the drop.
    if (!m_list.ButtonPress(*this, event))
        QListView::mousePressEvent(event);
}

void CAllBoardsIconView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_list.ButtonMove(*this, event))
        QListView::mouseMoveEvent(event);
}

void CAllBoardsIconView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_list.ButtonRelease(event))
        QListView::mouseReleaseEvent(event);
}

void CAllBoardsIconView::dragEnterEvent(QDragEnterEvent* event)
{
    m_list.dragEnterEvent(event);
}

void CAllBoardsIconView::dragMoveEvent(QDragMoveEvent* event)
{
    // The point stays in this view's coordinates: the table's DropIndexAt sees that the icons show
    // and asks this view back.
    m_list.dragMoveEvent(event);
}

void CAllBoardsIconView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_list.dragLeaveEvent(event);
}

void CAllBoardsIconView::dropEvent(QDropEvent* event)
{
    m_list.dropEvent(event);
}

void CAllBoardsIconView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    // Painted after the items, so that they do not cover the bar.
    const QRect bar = InsertionBar(m_list.GetDropIndex());
    if (bar.isEmpty())
        return;
    QPainter painter(viewport());
    painter.fillRect(bar, Qt::black);
}

void CQVDragDropListView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    const QRect mark = InsertionMarkRect(m_nDropIndex);
    if (mark.isEmpty())
        return;
    QPainter painter(viewport());
    painter.fillRect(QRect(mark.left(), InsertionBarTop(m_nDropIndex), mark.width(), 2), Qt::black);
    painter.fillRect(QRect(mark.left(), mark.top(), 2, mark.height()), Qt::black);
    // right() is the last pixel inside the rectangle, so one less starts a serif two pixels wide:
    // in a mark of width 100 it takes columns 98 and 99.
    painter.fillRect(QRect(mark.right() - 1, mark.top(), 2, mark.height()), Qt::black);
}

// ---- The form ---------------------------------------------------------------------------

CAllBoardsFormView::CAllBoardsFormView(CQuorvelDoc& doc, CQVFrameWnd& frame)
    : QWidget(&frame), m_doc(doc), m_frame(frame)
{
    setObjectName(QString::number(IDD));
    m_pModel = new CAllBoardsModel(doc, this);
    // The table comes before the icon view, which takes over its selection model.
    m_pList = new CQVDragDropListView(doc, *m_pModel, this);
    m_pList->SetBusyHandler([this](bool busy) { m_frame.SetBusy(busy); });
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QString::number(IDC_CLOSE));
    close->setAutoDefault(false);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QString::number(IDC_HELP));
    help->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(help);
    buttons->addStretch(1);
    // The icon kinds show the same rows in a view of their own, hidden
    // while the table shows.
    m_pIcons = new CAllBoardsIconView(*m_pList, *m_pModel, this);
    m_pIcons->hide();
    m_pList->SetIconView(m_pIcons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_pList, 1);
    layout->addWidget(m_pIcons, 1);
    layout->addLayout(buttons);

    // The button does not close the window; it ends the modal loop, and DoModal then stores the
    // layout and hides the frame.
    connect(close, &QPushButton::clicked, this, [this] { m_frame.EndModalLoop(CQVFrameWnd::RESULT_CLOSED); });
    connect(help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_pList), static_cast<QAbstractItemView*>(m_pIcons)}) {
        // A double click in either view makes the first selected board, in the order shown, the
        // document's current one.
        connect(view, &QAbstractItemView::doubleClicked, this, [this] {
            const std::vector<CPBNGame*>& boards = m_pList->GetSelectedBoards();
            if (!boards.empty() && boards.front())
                m_doc.SetCurrentBoard(m_doc.IndexOfGame(boards.front()), SCB_SELECT);
        });
        // The viewport receives the mouse and the view itself the keyboard, so both are watched
        // for what opens the context menu.
        view->viewport()->installEventFilter(this);
        view->installEventFilter(this);
    }
    connect(m_pList->header(), &QHeaderView::sectionClicked, this, &CAllBoardsFormView::OnColumnClick);
    // One connection serves both views, as they share the selection model. It depends on the model
    // having been set on the table already.
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, &m_frame, &CQVFrameWnd::UpdateCommands);

    // Only the list's columns and kind are remembered: the frame keeps its
    // own place.
    const QString section = QString::fromLatin1(CQVFrameWnd::kSection);
    m_pSizeBox = new CSizeBox(*this, {}, section, false);
    CSizeBox::LoadListColumns(section, *m_pList);
    const int kind = CSizeBox::LoadListType(section);
    // This calls UpdateCommands on a frame that does not hold its form yet. The frame's list of
    // actions is still empty then, so the form is not asked; the form must therefore be made
    // before the menus.
    FillList();
    // A negative kind means that none was stored, and the table is shown.
    SetViewKind(kind < 0 ? int(CSizeBox::LIST_DETAILS) : kind);
    ShownView().setFocus();
}

QAbstractItemView& CAllBoardsFormView::ShownView() const
{
    if (m_nViewKind == CSizeBox::LIST_DETAILS)
        return *m_pList;
    return *m_pIcons;
}

void CAllBoardsFormView::SetViewKind(int kind)
{
    // The test relies on LIST_ICON being the lowest and LIST_LIST the highest of the kinds.
    if (kind < CSizeBox::LIST_ICON || kind > CSizeBox::LIST_LIST)
        return;
    // Read before the views change places, because hiding a widget takes the focus from it.
    const bool focused = ShownView().hasFocus();
    const QModelIndex current = m_pList->currentIndex();
    m_nViewKind = kind;
    // The table is stored as the kind shown.
    CSizeBox::SetListType(*m_pList, kind);
    if (kind == CSizeBox::LIST_DETAILS) {
        m_pIcons->hide();
        m_pList->show();
    } else {
        m_pIcons->SetKind(kind);
        m_pList->hide();
        m_pIcons->show();
    }
    // The item the user was at stays in sight.
    if (current.isValid())
        ShownView().scrollTo(current);
    if (focused)
        ShownView().setFocus();
    m_frame.UpdateCommands();
}

CAllBoardsFormView::~CAllBoardsFormView() = default;

void CAllBoardsFormView::OnDocumentUpdate(CQuorvelDoc& doc, unsigned hint)
{
    // Handles updates of this document with a hint of 0 or with the bit 0x8000 set; others leave
    // the rows as they are.
    if (&doc != &m_doc || !(hint == 0 || (hint & 0x8000)))
        return;
    if (m_bRefillNeeded)
        return;
    // Once the command that changed the document is over: a command may
    // update the views once per board it changes.
    m_bRefillNeeded = true;
    // A command that updates the views ten times leads to one refill. With the form as the timer's
    // context, the call is dropped if the form is destroyed first.
    QTimer::singleShot(0, this, [this] { RefillIfNeeded(); });
}

// Called by the timer and at the start of each command. Whichever comes first fills the list, and
// the other finds the flag clear.
void CAllBoardsFormView::RefillIfNeeded()
{
    if (m_bRefillNeeded)
        FillList();
}

void CAllBoardsFormView::FillList()
{
    m_bRefillNeeded = false;
    // The document's name first, as the main window shows it.
    const QString path = m_doc.GetPathName();
    const QString name = path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path).fileName();
    m_frame.setWindowTitle(name + QStringLiteral(" - All Boards - Quorvel"));
    QAbstractItemView& shown = ShownView();
    // The reset below can move the scroll bars, so their positions are noted and set again after
    // it.
    const int horizontal = shown.horizontalScrollBar()->value();
    const int vertical = shown.verticalScrollBar()->value();
    std::vector<int> keep;
    // The selection has to be read while the old rows are still there. It is carried over as board
    // indexes, which suits a change that leaves number and order of the boards alone, such as
    // clearing their tags.
    if (m_bKeepSelection) {
        for (CPBNGame* game : m_pList->GetSelectedBoards())
            keep.push_back(m_doc.IndexOfGame(game));
        m_bKeepSelection = false;
    }
    // Refill returns to document order, so an arrow would no longer be true.
    m_pList->header()->setSortIndicatorShown(false);
    m_pModel->Refill();
    // The icons are laid out at once: the scroll bars' range depends on it, and a position beyond
    // an old range would be cut down.
    if (&shown == m_pIcons)
        m_pIcons->doItemsLayout();
    shown.horizontalScrollBar()->setValue(horizontal);
    shown.verticalScrollBar()->setValue(vertical);
    SelectBoards(keep);
    m_frame.UpdateCommands();
}

void CAllBoardsFormView::SelectBoards(const std::vector<int>& indexes)
{
    // With nothing to keep, the selection stays empty, as the reset left it.
    if (indexes.empty())
        return;
    // All rows are gathered into one selection and set in a single step, so that the commands are
    // brought up to date once and not for each board.
    QItemSelection selection;
    for (int index : indexes) {
        const int row = m_pModel->RowOfBoardIndex(index);
        if (row >= 0)
            selection.select(m_pModel->index(row, 0), m_pModel->index(row, AB_COLUMN_COUNT - 1));
    }
    m_pList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void CAllBoardsFormView::OnColumnClick(int column)
{
    // A second click on the same column turns the direction round, and another column starts
    // ascending. In document order the sort column is -1, so the first click is ascending too.
    const bool descending = column == m_pModel->GetSortColumn() ? !m_pModel->IsDescending() : false;
    m_pModel->Sort(column, descending);
    QHeaderView* header = m_pList->header();
    header->setSortIndicatorShown(true);
    // An up arrow for ascending: Qt draws it for what it calls descending.
    header->setSortIndicator(column, descending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_frame.UpdateCommands();
}

void CAllBoardsFormView::CopyAsText(int flags)
{
    const std::vector<CPBNGame*>& boards = m_pList->GetSelectedBoards();
    m_doc.CopyBoardsAsText(&boards, flags);
}

// Carries out a command on the boards selected in the table, whichever view shows. Most commands
// just change the document, and its update brings the new rows later.
void CAllBoardsFormView::OnCommand(int id)
{
    // A refill still waiting is done first, so that the rows and the selection match the document
    // the command works on.
    RefillIfNeeded();
    // A copy without null entries. It stays usable while the command changes the document, which
    // the table's own vector need not.
    const auto selected = [this] {
        std::vector<CPBNGame*> boards = m_pList->GetSelectedBoards();
        boards.erase(std::remove(boards.begin(), boards.end(), nullptr), boards.end());
        return boards;
    };
    switch (id) {
    case ID_EDIT_UNDO:
        m_doc.OnEditUndo();
        break;
    case ID_EDIT_REDO:
        m_doc.OnEditRedo();
        break;
    case ID_SELECT_ALL:
        m_pList->selectAll();
        break;
    case ID_INVERT_SELECTION: {
        QItemSelection all(m_pModel->index(0, 0),
                           m_pModel->index(m_pModel->rowCount() - 1, AB_COLUMN_COUNT - 1));
        // One range over all rows is toggled. The command is enabled when something is selected,
        // so there is at least one row for the range.
        m_pList->selectionModel()->select(all, QItemSelectionModel::Toggle);
        break;
    }
    case ID_DOCUMENT_ORDER:
        m_pModel->Sort(-1, false);
        m_pList->header()->setSortIndicatorShown(false);
        break;
    case ID_CUT: {
        const std::vector<CPBNGame*> boards = selected();
        if (boards.empty())
            break;
        std::unique_ptr<CQVDataSource> source = m_doc.CreateDataSource(boards, false);
        // The data is produced while the boards are still in the document, as they are deleted
        // below.
        source->RenderAll();
        // Without a format there is nothing to paste later, so the boards are left in place.
        if (source->formats().isEmpty())
            break;
        CAppServices::Current().SetClipboardData(std::move(source));
        m_doc.DeleteBoards(boards, QStringLiteral("Cut"));
        break;
    }
    case ID_COPY:
        m_doc.CopyBoardsToClipboard(selected());
        break;
    case ID_PASTE: {
        const QMimeData* data = CAppServices::Current().GetClipboardData();
        if (!data)
            break;
        const std::vector<CPBNGame*> boards = selected();
        // Boards go after the last selected one in the order shown. Without a selection the value
        // is -1, the same that a drop before board 0 passes.
        const int after = boards.empty() ? -1 : m_doc.IndexOfGame(boards.back());
        m_doc.InsertBoards(after, data, QStringList(), QStringLiteral("Paste"));
        break;
    }
    case ID_DELETE:
        m_doc.DeleteBoards(selected(), QStringLiteral("Delete"));
        break;
    case ID_AUTO_DEALER_VUL:
        m_doc.AutoDealerVul(selected());
        break;
    case ID_CLEAR: {
        const std::vector<CPBNGame*> boards = selected();
        if (boards.empty())
            break;
        CClearTagsDialog dialog(boards, &m_frame);
        if (RunModalDialog(dialog) != QDialog::Accepted)
            break;
        // The selection survives the refill the change brings.
        if (m_doc.ClearBoardItems(boards, dialog.GetTags()))
            m_bKeepSelection = true;
        break;
    }
    case ID_COPY_AS_PLAIN_TEXT:
        CopyAsText(RFF_PLAIN_TEXT);
        break;
    case ID_COPY_AS_HTML_CODE:
        CopyAsText(0);
        break;
    case ID_RENUMBER_ALL:
        m_doc.OnRenumberAll();
        break;
    case ID_HELP_TOPICS:
        Kit::ShowHelp(0);
        break;
    case ID_CONTEXT_HELP:
        QWhatsThis::enterWhatsThisMode();
        break;
    case ID_VIEW_LARGE_ICONS:
    case ID_VIEW_SMALL_ICONS:
    case ID_VIEW_LIST:
    case ID_VIEW_DETAILS:
        SetViewKind(ViewKindOfCommand(id));
        break;
    default:
        break;
    }
    m_frame.UpdateCommands();
}

// Tells whether a command can run now and whether it is checked. The frame uses it twice: to set
// the state of its actions, and again when one is triggered.
void CAllBoardsFormView::OnUpdateCommand(CCmdUI& cmdUI)
{
    const bool hasSelection = m_pList->selectionModel() && m_pList->selectionModel()->hasSelection();
    switch (cmdUI.m_nID) {
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
        m_doc.OnUpdateEditUndoRedo(cmdUI);
        break;
    case ID_INVERT_SELECTION:
    case ID_CUT:
    case ID_COPY:
    case ID_DELETE:
    case ID_AUTO_DEALER_VUL:
    case ID_CLEAR:
    case ID_COPY_AS_PLAIN_TEXT:
    case ID_COPY_AS_HTML_CODE:
        cmdUI.Enable(hasSelection);
        break;
    case ID_DOCUMENT_ORDER:
        // There is an order to go back to when a column is sorted; otherwise the item is checked
        // and disabled.
        cmdUI.Enable(m_pModel->GetSortColumn() >= 0);
        cmdUI.SetCheck(m_pModel->GetSortColumn() < 0 ? 1 : 0);
        break;
    case ID_PASTE:
        cmdUI.Enable(CAppServices::Current().ClipboardOffersBoards());
        break;
    case ID_RENUMBER_ALL:
        cmdUI.Enable(m_doc.GetGameCount() > 0);
        break;
    case ID_VIEW_LARGE_ICONS:
    case ID_VIEW_SMALL_ICONS:
    case ID_VIEW_LIST:
    case ID_VIEW_DETAILS:
        cmdUI.Enable(true);
        cmdUI.SetCheck(ViewKindOfCommand(cmdUI.m_nID) == m_nViewKind ? 1 : 0);
        break;
    default:
        cmdUI.Enable(true);
        break;
    }
}

bool CAllBoardsFormView::eventFilter(QObject* watched, QEvent* event)
{
    // The context menu opens on the right button's release, and from the
    // keyboard's menu key.
    if ((watched == m_pList->viewport() || watched == m_pIcons->viewport())
        && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // The flag is asked first, so that it is cleared even when the held left button
            // prevents the menu.
            if (!m_pList->TakeRightDragEnded() && !(mouse->buttons() & Qt::LeftButton))
                ShowContextMenu(mouse->globalPosition().toPoint());
            return true;
        }
    }
    if (event->type() == QEvent::ContextMenu) {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        // Context menu events caused by the mouse are consumed without a menu, as the release
        // above already opens it; otherwise it could appear twice.
        if (menu->reason() == QContextMenuEvent::Keyboard) {
            QAbstractItemView& shown = ShownView();
            const QRect item = shown.visualRect(m_pList->currentIndex());
            // From the keyboard the menu opens at the middle of the current item or, when there is
            // none, near the upper left corner.
            ShowContextMenu(shown.viewport()->mapToGlobal(item.isValid() ? item.center() : QPoint(8, 8)));
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CAllBoardsFormView::ShowContextMenu(const QPoint& globalPosition)
{
    // No menu opens on top of another or while the frame is busy with one.
    if (m_frame.IsBusy() || QApplication::activePopupWidget())
        return;
    QMenu menu;
    // The menu gets copies of the frame's actions. The frame's own action would run its command as
    // soon as it was triggered, and the id returned below would run it a second time.
    const auto add = [&](int id) {
        QAction* own = m_frame.Action(id);
        if (!own)
            return;
        // Brings the states up to date before they are copied, since the copy does not follow
        // later changes.
        m_frame.UpdateCommands();
        QAction* action = menu.addAction(own->text());
        action->setData(id);
        action->setObjectName(QString::number(id));
        action->setEnabled(own->isEnabled());
    };
    add(ID_EDIT_UNDO);
    add(ID_EDIT_REDO);
    menu.addSeparator();
    for (int id : {ID_CUT, ID_COPY, ID_PASTE, ID_DELETE})
        add(id);
    menu.addSeparator();
    add(ID_SELECT_ALL);
    add(ID_INVERT_SELECTION);
    // While busy, Escape belongs to the menu and does not end the frame's loop.
    m_frame.SetBusy(true);
    const int chosen = RunPopupMenu(menu, globalPosition);
    m_frame.SetBusy(false);
    if (chosen > 0) {
        // As a posted command: once the menu has gone.
        QTimer::singleShot(0, this, [this, chosen] { OnCommand(chosen); });
    }
}

// ---- The frame ---------------------------------------------------------------------------

CQVFrameWnd::CQVFrameWnd(CQuorvelDoc& doc, QWidget* owner) : QMainWindow(nullptr, Qt::Window), m_doc(doc), m_pOwner(owner)
{
    setObjectName(QString::fromLatin1(kSection));
    // The frame is a local variable of RunAllBoardsWindow, so Qt must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_pForm = new CAllBoardsFormView(doc, *this);
    setCentralWidget(m_pForm);
    BuildMenusAndToolBar();
    PlaceWindow();
    UpdateCommands();
}

CQVFrameWnd::~CQVFrameWnd()
{
    // Keeps Running from returning a frame that has been destroyed.
    if (g_pRunning == this)
        g_pRunning = nullptr;
}

CQVFrameWnd* CQVFrameWnd::Running()
{
    return g_pRunning;
}

void CQVFrameWnd::BuildMenusAndToolBar()
{
    using Form = CAllBoardsFormView;
    // Makes an action that carries its command id as data, for Action and UpdateCommands to find,
    // and adds it to the list they both go through.
    const auto make = [this](int id, const QString& text, const QKeySequence& keys = {}) {
        auto* action = new QAction(text, this);
        action->setData(id);
        action->setObjectName(QString::number(id));
        if (!keys.isEmpty()) {
            action->setShortcut(keys);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        connect(action, &QAction::triggered, this, [this, id] {
            // The state is asked again at this moment, because it may have changed since the last
            // update, for example when another program has filled the clipboard.
            CCmdUI state(id);
            m_pForm->OnUpdateCommand(state);
            if (state.m_bEnabled)
                m_pForm->OnCommand(id);
        });
        m_actions.push_back(action);
        return action;
    };
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(make(Form::ID_EDIT_UNDO, QStringLiteral("&Undo\tCtrl+Z"), QKeySequence(QStringLiteral("Ctrl+Z"))));
    edit->addAction(make(Form::ID_EDIT_REDO, QStringLiteral("&Redo\tCtrl+Y"), QKeySequence(QStringLiteral("Ctrl+Y"))));
    edit->addSeparator();
    edit->addAction(make(Form::ID_CUT, QStringLiteral("Cu&t\tCtrl+X"), QKeySequence(QStringLiteral("Ctrl+X"))));
    edit->addAction(make(Form::ID_COPY, QStringLiteral("&Copy\tCtrl+C"), QKeySequence(QStringLiteral("Ctrl+C"))));
    edit->addAction(make(Form::ID_PASTE, QStringLiteral("&Paste\tCtrl+V"), QKeySequence(QStringLiteral("Ctrl+V"))));
    edit->addAction(make(Form::ID_DELETE, QStringLiteral("&Delete\tDel"), QKeySequence(Qt::Key_Delete)));
    edit->addSeparator();
    edit->addAction(make(Form::ID_SELECT_ALL, QStringLiteral("Select &All\tCtrl+A"), QKeySequence(QStringLiteral("Ctrl+A"))));
    edit->addAction(make(Form::ID_INVERT_SELECTION, QStringLiteral("&Invert Selection")));
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    // The list's kinds, one of them checked.
    for (const auto& [id, text] : {std::pair{int(Form::ID_VIEW_LARGE_ICONS), "L&arge Icons"},
                                   std::pair{int(Form::ID_VIEW_SMALL_ICONS), "&Small Icons"},
                                   std::pair{int(Form::ID_VIEW_LIST), "&List"},
                                   std::pair{int(Form::ID_VIEW_DETAILS), "&Details"}}) {
        QAction* kind = make(id, QString::fromLatin1(text));
        kind->setCheckable(true);
        view->addAction(kind);
    }
    view->addSeparator();
    QAction* order = make(Form::ID_DOCUMENT_ORDER, QStringLiteral("&In Document Order"));
    order->setCheckable(true);
    view->addAction(order);
    QMenu* board = menuBar()->addMenu(QStringLiteral("&Board"));
    board->addAction(make(Form::ID_AUTO_DEALER_VUL, QStringLiteral("Auto Dealer/Vul")));
    board->addAction(make(Form::ID_CLEAR, QStringLiteral("Clear...")));
    board->addSeparator();
    board->addAction(make(Form::ID_COPY_AS_PLAIN_TEXT, QStringLiteral("Copy As Plain Text")));
    board->addAction(make(Form::ID_COPY_AS_HTML_CODE, QStringLiteral("Copy As &HTML Code")));
    board->addSeparator();
    board->addAction(make(Form::ID_RENUMBER_ALL, QStringLiteral("&Renumber All")));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(make(Form::ID_HELP_TOPICS, QStringLiteral("&Help Topics")));
    // It stands in no menu, and a shortcut works when its action belongs to a widget, so it is
    // added to the frame itself.
    addAction(make(Form::ID_CONTEXT_HELP, QStringLiteral("Context Help\tShift+F1"), QKeySequence(QStringLiteral("Shift+F1"))));

    m_pToolBar = new CQVToolBar(QStringLiteral("All Boards"), this);
    m_pToolBar->setObjectName(QString::number(Form::IDD));
    // Pictures on the buttons; the commands' names are their tips.
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_pToolBar->setIconSize(QSize(16, 16));
    m_pToolBar->SetLabelSource([this](int command) { return m_doc.GetUndoRedoLabel(command); });
    // An id of 0 stands for a separator. The other ids must have been made for the menus above,
    // since the buttons share those actions.
    const std::pair<int, const char*> buttons[] = {
        {Form::ID_EDIT_UNDO, "edit-undo"}, {Form::ID_EDIT_REDO, "edit-redo"}, {0, nullptr},
        {Form::ID_CUT, "edit-cut"},        {Form::ID_COPY, "edit-copy"},      {Form::ID_PASTE, "edit-paste"},
        {Form::ID_DELETE, "edit-delete"},
    };
    for (const auto& [id, image] : buttons) {
        if (id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        QAction* action = Action(id);
        // Takes the shortcut and the mnemonic mark out of the menu text: "Cu&t\tCtrl+X" becomes
        // "Cut".
        const QString name = action->text().section(u'\t', 0, 0).remove(u'&');
        action->setIconText(name);
        action->setToolTip(name);
        action->setIcon(StandardIcon(image));
        m_pToolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
}

QAction* CQVFrameWnd::Action(int command) const
{
    for (QAction* action : m_actions) {
        if (action->data().toInt() == command)
            return action;
    }
    return nullptr;
}

void CQVFrameWnd::UpdateCommands()
{
    for (QAction* action : m_actions) {
        CCmdUI state(action->data().toInt());
        m_pForm->OnUpdateCommand(state);
        action->setEnabled(state.m_bEnabled);
        // setChecked does not emit triggered, so bringing the marks up to date does not run the
        // command.
        if (action->isCheckable())
            action->setChecked(state.m_nCheck != 0);
    }
}

void CQVFrameWnd::PlaceWindow()
{
    if (const std::optional<QRect> rect = CSizeBox::LoadWindowRect(QString::fromLatin1(kSection), QStringLiteral("FrameRect"))) {
        setGeometry(*rect);
        return;
    }
    // One inch right of and below the main window's corner, 7 by 5 inches.
    const QScreen* screen = m_pOwner ? m_pOwner->screen() : QGuiApplication::primaryScreen();
    // At 96 dots per inch the window is moved by 96 pixels each way and measures 672 by 480,
    // before it is fitted to the work area.
    const int dpi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
    const QPoint corner = m_pOwner ? m_pOwner->frameGeometry().topLeft() : QPoint(0, 0);
    setGeometry(CSizeBox::ClampToWorkArea(QRect(corner + QPoint(dpi, dpi), QSize(7 * dpi, 5 * dpi))));
}

// Shows the window and returns when its loop has ended, with the result given to EndModalLoop or
// RESULT_FAILED. Place and columns are stored however it ended.
int CQVFrameWnd::DoModal()
{
    m_nModalResult = RESULT_RUNNING;
    m_bRunning = true;
    // The former frame is put back afterwards, so that loops may be nested.
    CQVFrameWnd* const previous = g_pRunning;
    g_pRunning = this;
    try {
        // The loop runs as long as the first function returns true, and the second supplies the
        // result once it is over.
        const int result = RunModalLoop(*this, [this] { return m_bRunning; }, [this] { return m_nModalResult; });
        m_nModalResult = result;
    } catch (...) {
        // An exception ends here as a result, so that the steps below still restore the running
        // frame, hide this one and return to the owner.
        m_nModalResult = RESULT_FAILED;
    }
    m_bRunning = false;
    g_pRunning = previous;
    CSizeBox::SaveWindowRect(*this, QString::fromLatin1(kSection), QStringLiteral("FrameRect"));
    CSizeBox::SaveListColumns(QString::fromLatin1(kSection), m_pForm->List());
    hide();
    if (m_pOwner)
        m_pOwner->activateWindow();
    return m_nModalResult;
}

// Sets the result and lets the loop's condition fail. It does not hide the window; DoModal does
// that after the loop.
void CQVFrameWnd::EndModalLoop(int result)
{
    m_nModalResult = result;
    m_bRunning = false;
}

void CQVFrameWnd::closeEvent(QCloseEvent* event)
{
    // The window goes when the loop is over; its close box ends the loop.
    event->ignore();
    // The close box reports RESULT_CANCELLED, unlike the Close button, which reports
    // RESULT_CLOSED.
    if (m_bRunning)
        EndModalLoop(RESULT_CANCELLED);
}

void CQVFrameWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape ends the loop unless a menu is open or the frame is busy. It is accepted in
        // either case and goes no further.
        if (!m_bBusy && !QApplication::activePopupWidget() && m_bRunning)
            EndModalLoop(RESULT_CANCELLED);
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void CQVFrameWnd::ShowHintBalloon()
{
    // Made at the first call and used again later. Each call sets the anchor anew, at the middle
    // of the upper edge for the width the list has then.
    if (!m_pBalloon) {
        m_pBalloon = new CBalloon(this);
        m_pBalloon->SetDelay(5000);
    }
    QWidget* anchor = m_pForm->List().viewport();
    m_pBalloon->SetAnchor(anchor, QPoint(anchor->width() / 2, 0));
    m_pBalloon->Show(QStringLiteral("You may now wish to use \"Auto Dealer/Vul\" (Board menu)"));
}

int RunAllBoardsWindow(CQuorvelDoc& doc, QWidget* owner)
{
    // Form, model and views go with the frame when this returns; the document is held by reference
    // and has to live until then.
    CQVFrameWnd frame(doc, owner);
    return frame.DoModal();
}
