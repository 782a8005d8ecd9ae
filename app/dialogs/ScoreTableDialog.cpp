/*
 * Puts Qt windows on three dialog objects that hold the data and the rules: the score table, one
 * row of it, and the prompt for a wireless database that could not be read. CWindowScoreDialogHost
 * builds each window on the stack, runs it modally and copies typed text back only when it is
 * accepted. The table's list holds no cells of its own: its model asks the table object each time,
 * so every change there must be followed by Reload or RowChanged. While the table window is open
 * the host keeps a pointer to it, so that a row dialog can select its row and sit on top.
 */
#include "app/dialogs/ScoreTableDialog.h"

#include "document/DialogHost.h"
#include "document/LayoutFiles.h"
#include "platform/Reporter.h"
#include "widgets/EditBrowseCtrl.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"
#include "widgets/SizeBox.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionHeader>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

// The database path: its browse button opens a file dialog for .bws files.
class CWirelessPath : public CQVEditBrowseCtrl
{
public:
    CWirelessPath(CWirelessDialog& dialog, QWidget* parent) : CQVEditBrowseCtrl(parent), m_dialog(dialog) {}

protected:
    // An empty result means nothing was chosen, both for a refused name and for a cancelled file
    // dialog. The focus returns to the edit in either case.
    std::optional<QString> OnBrowse() override
    {
        CFileDialogRequest request;
        if (!m_dialog.MakeBrowseRequest(GetText(), request)) {
            // A name no file can have: back to the edit to mend it.
            Edit().setFocus();
            return std::nullopt;
        }
        const CFileDialogResult result = CDialogHost::Current().RunFileDialog(request);
        Edit().setFocus();
        if (!result.m_bOk)
            return std::nullopt;
        return result.m_strPath;
    }
    // The typed text is stored first because the dialog object may not have seen it yet, and
    // ApplyBrowseResult should judge the new path against what the edit shows. The edit changes
    // only if that call returns true.
    void OnChosen(const QString& path) override
    {
        // The same file again leaves the edit as it was, unmodified.
        m_dialog.m_strPath = GetText();
        if (m_dialog.ApplyBrowseResult(path))
            CQVEditBrowseCtrl::OnChosen(path);
    }

private:
    CWirelessDialog& m_dialog;
};

// A row of push buttons named by their control ids, none taking Enter by
// itself; centred or from the left.
QHBoxLayout* ButtonRow(QWidget& owner, std::initializer_list<std::pair<int, const char*>> buttons, bool centred)
{
    auto* row = new QHBoxLayout;
    // Stretches on both sides centre the row; the one at the end alone pushes the buttons to the
    // left.
    if (centred)
        row->addStretch(1);
    for (const auto& [id, text] : buttons) {
        // The owner must be the direct parent, and the name the plain id, because FindButton looks
        // buttons up by exactly these two.
        auto* push = new QPushButton(QString::fromLatin1(text), &owner);
        push->setObjectName(QString::number(id));
        push->setAutoDefault(false);
        row->addWidget(push);
    }
    row->addStretch(1);
    return row;
}

// Looks among direct children only. A row dialog opened over the table window is its child and has
// buttons with the same names, such as "1" for OK, which a deep search could return instead. The
// result is null for an unknown id, and the callers use it unchecked, so the row of buttons must
// be built first.
QPushButton* FindButton(const QWidget& owner, int id)
{
    return owner.findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// OK, Cancel and Help in a row at the bottom, centred.
QHBoxLayout* BottomButtons(QDialog& dialog, int helpId, int helpContext)
{
    QHBoxLayout* row = ButtonRow(dialog, {{1, "OK"}, {2, "Cancel"}, {helpId, "&Help"}}, true);
    // Enter anywhere the focused control does not take it is OK.
    FindButton(dialog, 1)->setDefault(true);
    QObject::connect(FindButton(dialog, 1), &QPushButton::clicked, &dialog, &QDialog::accept);
    // The signal reaches the virtual reject, so the table window's own version, which can refuse
    // to close, also runs for this button.
    QObject::connect(FindButton(dialog, 2), &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(FindButton(dialog, helpId), &QPushButton::clicked, &dialog, [helpContext] { Kit::ShowHelp(helpContext); });
    return row;
}

// The list's header. The sorted column shows an arrow beside its name that
// points up for an ascending order and down for a descending one. The name
// keeps its place whether or not its column is sorted, and every section has
// room for the arrow as well as the name, so neither covers the other.
class CSortHeader : public QHeaderView
{
public:
    explicit CSortHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        // The section's face from the style, without its label or arrow.
        QStyleOptionHeader option;
        // Fills in the section's state and palette; the text, icon and arrow are then cleared so
        // that the style paints the bare face and the code below places the label.
        initStyleOptionForIndex(&option, logicalIndex);
        option.rect = rect;
        option.text.clear();
        option.icon = QIcon();
        option.sortIndicator = QStyleOptionHeader::None;
        painter->save();
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
        painter->restore();

        const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
        const bool right = (model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole).toInt()
                            & Qt::AlignRight) != 0;
        const QFontMetrics metrics = fontMetrics();
        const QRect label = rect.adjusted(Margin(), 0, -Margin(), 0);
        // Room for the arrow is taken off even when the column is not sorted, which keeps the name
        // still when sorting changes. A section 100 wide with margins of 4 and an arrow of 9
        // leaves 92 - 9 - 5 = 78 for the name.
        const int room = std::max(0, label.width() - ArrowWidth() - kGap);
        // Cut short only when it does not fit: the eliding measure runs a
        // fraction of a pixel wider than the section's own.
        const QString full = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        const QString name = metrics.horizontalAdvance(full) <= room ? full : metrics.elidedText(full, Qt::ElideRight, room);
        painter->save();
        painter->setClipRect(rect);
        painter->setFont(font());
        painter->setPen(option.palette.color(QPalette::ButtonText));
        painter->drawText(label, Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft), name);
        if (sorted) {
            // Beside the name: after a name on the left, before one on the right.
            const int nameWidth = metrics.horizontalAdvance(name);
            // With a label from 4 to 95 and a name 50 wide, a left-aligned name puts the arrow at
            // 4 + 50 + 5 = 59. A right-aligned name begins at 46, so the arrow starts at 96 - 50 -
            // 5 - 9 = 32 and ends at 40, five pixels short of it.
            const int x = right ? label.right() + 1 - nameWidth - kGap - ArrowWidth() : label.left() + nameWidth + kGap;
            const int w = ArrowWidth();
            // Half the width rounded up gives even slopes: a width of 9 makes a height of 5, so
            // each side moves 4 across and 4 down.
            const int h = (w + 1) / 2;
            const int y = rect.top() + (rect.height() - h) / 2;
            const bool up = sortIndicatorOrder() == Qt::AscendingOrder;
            const QPolygon arrow = up ? QPolygon({QPoint(x, y + h - 1), QPoint(x + w - 1, y + h - 1), QPoint(x + w / 2, y)})
                                      : QPolygon({QPoint(x, y), QPoint(x + w - 1, y), QPoint(x + w / 2, y + h - 1)});
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setBrush(option.palette.color(QPalette::ButtonText));
            painter->drawPolygon(arrow);
        }
        painter->restore();
    }
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        // The name, the gap and the arrow, whichever column is sorted.
        QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        const QString name = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        // This must mirror the arithmetic in paintSection. For a name 50 wide, margins of 4 and an
        // arrow of 9 it gives 72, from which painting takes back 8 and 14 and has exactly 50 left,
        // so the name is not cut.
        size.setWidth(2 * Margin() + fontMetrics().horizontalAdvance(name) + kGap + ArrowWidth());
        return size;
    }

private:
    static constexpr int kGap = 5;
    int Margin() const { return style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this); }
    // An odd width, so that the arrow's point sits in its middle.
    int ArrowWidth() const { return std::max(7, fontMetrics().height() / 2) | 1; }
};

} // namespace

// ---- The list's model --------------------------------------------------------

CScoreTableModel::CScoreTableModel(CScoreTableDialog& table, QObject* parent) : QAbstractTableModel(parent), m_table(table)
{
}

int CScoreTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a cell has no children, and the tree view must be told so when it asks
    // about a valid parent.
    return parent.isValid() ? 0 : m_table.GetRowCount();
}

int CScoreTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.GetColumnCount();
}

QVariant CScoreTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The tip shows a cell the column is too narrow for in full.
        return m_table.GetCell(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int((m_table.IsColumnRight(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CScoreTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return m_table.GetColumnName(section);
    if (role == Qt::TextAlignmentRole)
        return int((m_table.IsColumnRight(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

// A reset makes the view read everything again, but it also drops the selection and the current
// row. Callers that want a row selected must select it afterwards.
void CScoreTableModel::Reload()
{
    beginResetModel();
    endResetModel();
}

// Refreshes one row and leaves selection and scrolling alone, so it suits edits that keep the
// number and order of rows. A row out of range is ignored.
void CScoreTableModel::RowChanged(int row)
{
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// ---- Score Table ----------------------------------------------------------------

CScoreTableWindow::CScoreTableWindow(CScoreTableDialog& table, QWidget* parent) : QDialog(parent), m_table(table)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Score Table"));
    m_pModel = new CScoreTableModel(table, this);
    m_pList = new QTreeView(this);
    m_pList->setObjectName(QString::number(IDC_LIST));
    m_pList->setRootIsDecorated(false);
    m_pList->setItemsExpandable(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The header goes in before the settings below, which would otherwise be made on the header it
    // replaces.
    m_pList->setHeader(new CSortHeader(m_pList));
    m_pList->setModel(m_pModel);
    m_pList->header()->setSectionsMovable(false);
    m_pList->header()->setSectionsClickable(true);
    m_pList->header()->setStretchLastSection(false);
    m_pList->header()->setSortIndicatorShown(false);
    for (int c = 0; c < m_pModel->columnCount(); ++c) {
        m_pList->setColumnWidth(c, 40);
        m_pList->resizeColumnToContents(c);
    }
    m_pList->installEventFilter(this);

    QHBoxLayout* rowButtons =
        ButtonRow(*this, {{IDC_ADD_ROW, "&Add Row"}, {IDC_EDIT_ROW, "&Edit Row"}, {IDC_DELETE_ROW, "&Delete Row"}}, false);
    connect(Button(IDC_ADD_ROW), &QPushButton::clicked, this, [this] { OnAddRow(); });
    connect(Button(IDC_EDIT_ROW), &QPushButton::clicked, this, [this] { OnEditRow(); });
    connect(Button(IDC_DELETE_ROW), &QPushButton::clicked, this, [this] { OnDeleteRow(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addLayout(rowButtons);
    layout->addLayout(BottomButtons(*this, IDC_HELP, 0x20000 + IDD));
    // The window follows the total column width within limits: columns of 300 in all give 420, and
    // columns of 1000 give 900.
    resize(std::clamp(m_pList->header()->length() + 40, 420, 900), 360);

    connect(m_pList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // OnEditRow works on the selected row, so the clicked one is selected first.
        SelectRow(index.row());
        OnEditRow();
    });
    connect(m_pList->header(), &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderClick(column); });
    // Setting the model gives the view a new selection model, so this connection has to come after
    // setModel.
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });
    // A model reset clears the selection without sending selectionChanged, so the buttons need
    // this second trigger.
    connect(m_pModel, &QAbstractItemModel::modelReset, this, [this] { UpdateButtons(); });
    new CSizeBox(*this, {}, QStringLiteral("ScoreTableDialog"), true);

    if (m_pModel->rowCount() > 0) {
        SelectRow(0);
        m_pList->setFocus();
    }
    UpdateButtons();
}

QPushButton* CScoreTableWindow::Button(int id) const
{
    return FindButton(*this, id);
}

// Returns -1 when nothing is selected; the callers test for that before they touch the table.
int CScoreTableWindow::SelectedRow() const
{
    const QModelIndexList rows = m_pList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CScoreTableWindow::SelectRow(int row)
{
    // A row out of range clears the selection. This lets callers pass count - 1 for an empty
    // table, which is -1.
    if (row < 0 || row >= m_pModel->rowCount()) {
        m_pList->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_pModel->index(row, 0);
    m_pList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_pList->scrollTo(index);
}

void CScoreTableWindow::UpdateButtons()
{
    const bool selected = SelectedRow() >= 0;
    Button(IDC_EDIT_ROW)->setEnabled(selected);
    Button(IDC_DELETE_ROW)->setEnabled(selected);
}

void CScoreTableWindow::OnAddRow()
{
    // The host shows the new row selected while its dialog is open.
    m_table.OnAddRow();
    // The outcome of the row dialog is not known here, so the list is reloaded either way and
    // whatever row is now last is selected.
    m_pModel->Reload();
    SelectRow(m_pModel->rowCount() - 1);
}

void CScoreTableWindow::OnEditRow()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    m_table.OnEditRow(row);
    m_pModel->RowChanged(row);
}

void CScoreTableWindow::OnDeleteRow()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    m_table.OnDeleteRow(row);
    m_pModel->Reload();
    // The row that moved up into the gap is selected. Deleting row 1 of five selects the new row
    // 1, deleting row 4 selects row 3, and deleting the only row passes -1 and clears the
    // selection.
    SelectRow(std::min(row, m_pModel->rowCount() - 1));
}

void CScoreTableWindow::OnHeaderClick(int column)
{
    // The table does the ordering; the view's own sorting is not turned on, so setting the
    // indicator below only changes the arrow. A negative sort column hides it.
    m_table.OnHeaderClick(column);
    m_pModel->Reload();
    QHeaderView* header = m_pList->header();
    header->setSortIndicatorShown(m_table.GetSortColumn() >= 0);
    header->setSortIndicator(m_table.GetSortColumn(), m_table.IsSortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Cancel, Escape and the close box all arrive here, and the window stays open if the table's
// OnCancel returns false.
void CScoreTableWindow::reject()
{
    if (m_table.OnCancel())
        QDialog::reject();
}

bool CScoreTableWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pList && event->type() == QEvent::KeyPress) {
        auto& key = static_cast<QKeyEvent&>(*event);
        // Enter on a selected row opens the row dialog: the list keeps it
        // from the default button, which takes it when no row is selected.
        if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
            // With Ctrl, Alt or Meta held, or with no row selected, the key goes on to the list.
            // Shift with Enter still edits the row.
            if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) || SelectedRow() < 0)
                return false;
            OnEditRow();
            return true;
        }
        // True keeps the key from the list; false lets the list use it, for instance to move the
        // selection.
        return OnListKey(key);
    }
    return QDialog::eventFilter(watched, event);
}

bool CScoreTableWindow::OnListKey(QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Ctrl, Alt and Meta combinations are the list's own.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int row = SelectedRow();
    if (row < 0)
        return false;
    bool shift = (modifiers & Qt::ShiftModifier) != 0;
    int key = 0;
    if (event.key() == Qt::Key_Backspace) {
        // Backspace is taken by key code because its text is a control character, which the
        // printable test below would turn away.
        key = Qt::Key_Backspace;
    } else {
        const QString text = event.text();
        // Arrows, function keys and the like give no single printable character and stay with the
        // list.
        if (text.size() != 1 || !text.front().isPrint())
            return false;
        key = text.front().unicode();
        // "*", "+" and "_" need Shift on most keyboards; they count as typed
        // plainly, as do the keypad's keys.
        if (key == u'*' || key == u'+' || key == u'_' || (modifiers & Qt::KeypadModifier))
            shift = false;
        // Letters are passed as capitals with Shift told separately: a plain "a" is 97 - 32 = 65
        // without Shift, and Shift with A is 65 with it.
        if (key >= u'a' && key <= u'z')
            key -= 32;
    }
    if (!m_table.OnKey(row, key, shift, false, false))
        return false;
    m_pModel->RowChanged(row);
    return true;
}

// ---- Score Table Row --------------------------------------------------------------

CScoreTableRowWindow::CScoreTableRowWindow(CScoreTableRowDialog& row, QWidget* parent) : QDialog(parent), m_row(row)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Score Table Row"));
    // Made without a parent because the scroll area takes ownership of it in setWidget.
    auto* fields = new QWidget;
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setVerticalSpacing(4);
    grid->setColumnMinimumWidth(0, 100);
    grid->setColumnStretch(1, 1);
    for (int c = 0; c < row.GetColumnCount(); ++c) {
        auto* label = new QLabel(row.GetLabel(c), fields);
        // Column names come from the file: shown as they stand.
        label->setTextFormat(Qt::PlainText);
        auto* edit = new QLineEdit(row.m_edits.value(c), fields);
        edit->setObjectName(QString::number(IDC_FIRST_EDIT + c));
        edit->setMinimumWidth(160);
        label->setBuddy(edit);
        grid->addWidget(label, c, 0);
        grid->addWidget(edit, c, 1);
        // The position in this list is the column number, which Edit and TakeEdits both rely on.
        m_edits.push_back(edit);
    }
    m_pScroll = new QScrollArea(this);
    m_pScroll->setWidget(fields);
    m_pScroll->setWidgetResizable(true);
    m_pScroll->setFrameShape(QFrame::NoFrame);
    m_pScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pScroll, 1);
    layout->addLayout(BottomButtons(*this, IDC_HELP, 0x20000 + IDD));

    // As tall as the edits need, but never taller than the work area: the
    // buttons stay on the screen and the edits scroll.
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int workHeight = screen ? screen->availableGeometry().height() : 768;
    // The button row is not laid out yet, so a temporary button supplies its height.
    const int wanted = fields->sizeHint().height() + 2 + layout->contentsMargins().top()
        + layout->contentsMargins().bottom() + layout->spacing() + QPushButton().sizeHint().height();
    // On a work area 1040 high the limit is 960: a wish for 1500 gives 960 and a scroll bar, while
    // 300 stays 300.
    const int height = std::min(wanted, workHeight - 80);
    // Horizontal scrolling is off, so the width allows for the vertical bar, which would otherwise
    // cover or squeeze the edits.
    const int width = fields->sizeHint().width() + m_pScroll->verticalScrollBar()->sizeHint().width() + 24;
    resize(std::max(width, 320), std::max(height, 120));

    if (!m_edits.empty()) {
        m_edits.front()->setFocus();
        m_edits.front()->selectAll();
    }
}

QLineEdit* CScoreTableRowWindow::Edit(int column) const
{
    return column >= 0 && column < int(m_edits.size()) ? m_edits[std::size_t(column)] : nullptr;
}

// Copies the edits into the row object by column. The host calls it only after OK, so a cancelled
// dialog leaves the row's texts as they were.
void CScoreTableRowWindow::TakeEdits()
{
    for (std::size_t c = 0; c < m_edits.size(); ++c)
        m_row.m_edits[int(c)] = m_edits[c]->text();
}

// ---- Import Score Data: the wireless database ---------------------------------------------

CWirelessWindow::CWirelessWindow(CWirelessDialog& dialog, QWidget* parent) : QDialog(parent), m_dialog(dialog)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Import Score Data"));
    m_pIcon = new QLabel(this);
    m_pIcon->setObjectName(QString::number(IDC_ICON));
    const QStyle::StandardPixmap icon = dialog.GetIconKind() == CWirelessDialog::ICON_EXCLAMATION
        ? QStyle::SP_MessageBoxWarning
        : QStyle::SP_MessageBoxCritical;
    m_pIcon->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    m_pIcon->setProperty("iconKind", int(dialog.GetIconKind()));
    // The message names the file and the reader's error: shown as it stands.
    m_pMessage = new QLabel(dialog.m_strMessage, this);
    m_pMessage->setObjectName(QString::number(IDC_MESSAGE));
    m_pMessage->setTextFormat(Qt::PlainText);
    m_pMessage->setWordWrap(true);
    m_pMessage->setMinimumWidth(360);
    m_pPath = new CWirelessPath(dialog, this);
    m_pPath->setObjectName(QString::number(IDC_PATH));
    m_pPath->SetText(dialog.m_strPath);
    auto* doNotShow = new QCheckBox(QStringLiteral("Do Not Show This Message Again"), this);
    doNotShow->setObjectName(QString::number(IDC_DO_NOT_SHOW));
    // The choice reaches the dialog object at the click, so it counts whichever button then closes
    // the window.
    connect(doNotShow, &QCheckBox::clicked, this, [this](bool checked) { m_dialog.OnDoNotShowClicked(checked); });

    auto* top = new QHBoxLayout;
    top->addWidget(m_pIcon, 0, Qt::AlignTop);
    top->addWidget(m_pMessage, 1);
    QHBoxLayout* buttons = ButtonRow(*this, {{1, "Try Again"}, {2, "Omit Data"}, {IDC_HELP, "&Help"}}, true);
    // Enter means Try Again, which accepts; Omit Data rejects, as do Escape and the close box.
    Button(1)->setDefault(true);
    connect(Button(1), &QPushButton::clicked, this, &QDialog::accept);
    connect(Button(2), &QPushButton::clicked, this, &QDialog::reject);
    connect(Button(IDC_HELP), &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pPath);
    layout->addWidget(doNotShow);
    layout->addLayout(buttons);
}

QPushButton* CWirelessWindow::Button(int id) const
{
    return FindButton(*this, id);
}

// ---- The host ------------------------------------------------------------------------

int CWindowScoreDialogHost::RunWirelessDialog(CWirelessDialog& dialog)
{
    CWirelessWindow window(dialog, m_pParent);
    // The sound of the icon it shows: one beep of the desktop.
    Kit::Beep();
    // The typed path is not copied back on this way out.
    if (RunModalDialog(window) != QDialog::Accepted)
        return IDCANCEL;
    // Try Again opens the path as typed.
    dialog.m_strPath = window.Path()->GetText();
    return IDOK;
}

int CWindowScoreDialogHost::RunScoreTableDialog(CScoreTableDialog& dialog)
{
    CScoreTableWindow window(dialog, m_pParent);
    m_pTableWindow = &window;
    const int result = RunModalDialog(window);
    // Cleared before either return, because the window is destroyed on leaving and a later row
    // dialog would otherwise use a dead pointer.
    m_pTableWindow = nullptr;
    if (result != QDialog::Accepted)
        return IDCANCEL;
    // Reached only on acceptance; for a cancel the window's reject has already called the table's
    // OnCancel.
    dialog.OnOK();
    return IDOK;
}

int CWindowScoreDialogHost::RunScoreTableRowDialog(CScoreTableRowDialog& dialog)
{
    QWidget* owner = m_pParent;
    // Without an open table window the row dialog belongs to the host's own parent and no list is
    // touched.
    if (m_pTableWindow) {
        // A row just added shows in the list, selected, under its dialog.
        if (dialog.m_nRow >= m_pTableWindow->Model().rowCount())
            m_pTableWindow->Model().Reload();
        m_pTableWindow->SelectRow(dialog.m_nRow);
        owner = m_pTableWindow;
    }
    CScoreTableRowWindow window(dialog, owner);
    if (RunModalDialog(window) != QDialog::Accepted)
        return IDCANCEL;
    // The texts must be taken while the window still exists, since its edits go with it on return.
    window.TakeEdits();
    return IDOK;
}

void CWindowScoreDialogHost::Beep()
{
    Kit::Beep();
}
