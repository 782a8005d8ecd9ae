/*
 * Builds two dialogs of check boxes from static tables, placing each widget by computed
 * coordinates. The constructors ask the boards what they hold and enable only the matching boxes.
 * From then on a toggled box leads to that dialog's UpdateButtons, which keeps the confirming
 * button off while nothing is checked. Its accept override reads the boxes once more and stores
 * the choice, as a list of tags or as a new partial board, before QDialog::accept closes the
 * dialog. The source boards are only read here.
 */
#include "app/dialogs/BoardPartDialogs.h"

#include "document/PartialBoard.h"
#include "model/PBNGame.h"
#include "widgets/KitServices.h"
#include "widgets/SizeBox.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

#include <algorithm>

namespace {

// The rows of the Clear dialog: a tag's check box, or the end of a group
// with its caption, the end of the first column, an empty row.
struct CClearRow
{
    // A tag number when 0 or more, else one of the negative ROW_ codes; the layout loop tells them
    // apart by sign.
    int code;
    const char* caption;
};
// The order here sets the layout, the object names and the order of GetTags. An end row follows
// the rows it encloses, because its box is sized from rows already placed. A tag inserted in the
// middle shifts the ids of the boxes after it.
const CClearRow kClearRows[] = {
    {TAG_EVENT, nullptr}, {TAG_SITE, nullptr}, {TAG_DATE, nullptr},
    {CClearTagsDialog::ROW_END_GROUP, "Titles"},
    {TAG_NORTH, nullptr}, {TAG_EAST, nullptr}, {TAG_SOUTH, nullptr}, {TAG_WEST, nullptr},
    {CClearTagsDialog::ROW_END_GROUP, "Player Names"},
    {TAG_DOUBLEDUMMYTRICKS, nullptr}, {TAG_OPTIMUMRESULTTABLE, nullptr}, {TAG_OPTIMUMSCORE, nullptr},
    {CClearTagsDialog::ROW_END_COLUMN, "Double Dummy"},
    {TAG_AUCTION, nullptr}, {TAG_CONTRACT, nullptr}, {TAG_DECLARER, nullptr},
    {CClearTagsDialog::ROW_END_GROUP, "Auction"},
    {TAG_PLAY, nullptr}, {TAG_RESULT, nullptr}, {TAG_SCORE, nullptr},
    {CClearTagsDialog::ROW_EMPTY, nullptr},
    {CClearTagsDialog::ROW_END_GROUP, "Play"},
    {TAG_DEALID, nullptr}, {TAG_DESCRIPTION, nullptr}, {TAG_SCORETABLE, nullptr},
    {CClearTagsDialog::ROW_END_GROUP, "Other"},
};

// A tag holds something: a value, tokens, notes, or for the tags after the
// first fifteen the mark that it is present.
bool TagHasContent(const CPBNGame& board, int tag)
{
    // For tag 3 the content test alone decides; for tag 20 mere presence is enough too.
    return board.HasTagContent(tag) || (tag >= 15 && board.IsTagPresent(tag));
}

// The dialog is the parent and so deletes the button; the caller still has to place and connect
// it.
QPushButton* MakeButton(QDialog& dialog, int id, const QString& text)
{
    auto* button = new QPushButton(text, &dialog);
    button->setObjectName(QString::number(id));
    return button;
}

} // namespace

// ---- Clear ---------------------------------------------------------------------------

CClearTagsDialog::CClearTagsDialog(std::vector<CPBNGame*> boards, QWidget* parent)
    : QDialog(parent), m_boards(std::move(boards))
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Clear"));
    // The row height: the height of a menu bar.
    const int r = std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) - 2, fontMetrics().height() + 6);
    // Each half holds a left margin of 2r, a box 200 wide and a right margin of r. With r = 20
    // that is 260 a half and 520 in all.
    const int width = 2 * (2 * r + 200 + r);
    const int half = width / 2;

    int y = 0;
    int column = 0;
    int groupTop = r / 2;
    int tallest = 0;
    int id = FIRST_CHECK_ID;
    bool firstInGroup = true;
    for (const CClearRow& row : kClearRows) {
        if (row.code >= 0 || row.code == ROW_EMPTY) {
            if (firstInGroup) {
                // The first row sits one row height below the group's top, which leaves room for
                // the caption. With r = 20 the first group starts at 10, its three rows at 30, 50
                // and 70, its bottom is 95 and the next group starts at 105.
                y = groupTop + r;
                firstInGroup = false;
            }
            if (row.code >= 0) {
                auto* box = new QCheckBox(QString::fromLatin1(g_pbnTagNames[row.code]), this);
                // Only tag rows use up an id, so the names run without gaps from FIRST_CHECK_ID.
                box->setObjectName(QString::number(id++));
                box->setGeometry(column == 0 ? 2 * r : 2 * r + half, y, 200, r);
                // One board with the tag is enough; null entries are skipped, and an empty list
                // leaves every box disabled.
                const bool present = std::any_of(m_boards.begin(), m_boards.end(), [&row](const CPBNGame* board) {
                    return board && TagHasContent(*board, row.code);
                });
                box->setEnabled(present);
                // UpdateButtons uses m_pOk and m_pCancel, which are still null here, so no box may
                // be checked before both are made.
                connect(box, &QCheckBox::toggled, this, &CClearTagsDialog::UpdateButtons);
                m_buttons.push_back(CButtonData{box, row.code});
            }
            y += r;
            continue;
        }
        // The end of a group: its box round the rows since its top.
        auto* group = new QGroupBox(QString::fromLatin1(row.caption), this);
        const int left = column == 0 ? r / 2 : half + r / 4;
        const int right = column == 0 ? half - r / 4 : width - r / 2;
        const int bottom = y + r / 4;
        group->setGeometry(left, groupTop, right - left, bottom - groupTop);
        // The group box is created after its check boxes and would otherwise lie over them and
        // take their mouse clicks.
        group->lower();
        // The columns may end at different heights; the buttons go below the lower end.
        tallest = std::max(tallest, bottom);
        firstInGroup = true;
        // This code closes its group like the others, then sends the following rows to the top of
        // the second column.
        if (row.code == ROW_END_COLUMN) {
            column = 1;
            groupTop = r / 2;
        } else {
            groupTop = bottom + r / 2;
        }
    }

    // OK, Cancel and Help below the grid.
    const int buttonsTop = tallest + r / 2;
    m_pOk = MakeButton(*this, 1, QStringLiteral("OK"));
    m_pCancel = MakeButton(*this, 2, QStringLiteral("Cancel"));
    QPushButton* help = MakeButton(*this, ID_HELP, QStringLiteral("&Help"));
    const int buttonWidth = 85;
    const int gap = 10;
    int x = (width - 3 * buttonWidth - 2 * gap) / 2;
    for (QPushButton* button : {m_pOk, m_pCancel, help}) {
        button->setGeometry(x, buttonsTop, buttonWidth, 25);
        x += buttonWidth + gap;
    }
    resize(width, buttonsTop + 25 + r / 2);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });

    new CSizeBox(*this, {}, QStringLiteral("ClearTags"), false);
    // Nothing is checked yet, so this turns OK off and makes Cancel the default.
    UpdateButtons();
}

// Gives null for a tag that has no row in the table.
QCheckBox* CClearTagsDialog::ButtonForTag(int tag) const
{
    for (const CButtonData& data : m_buttons) {
        if (data.code == tag)
            return data.button;
    }
    return nullptr;
}

// The default moves with the state: Enter confirms once a box is checked and cancels while none
// is.
void CClearTagsDialog::UpdateButtons()
{
    const bool any = std::any_of(m_buttons.begin(), m_buttons.end(),
                                 [](const CButtonData& data) { return data.button->isChecked(); });
    m_pOk->setEnabled(any);
    m_pOk->setDefault(any);
    m_pCancel->setDefault(!any);
}

void CClearTagsDialog::accept()
{
    // Rebuilt from scratch, so tags of an earlier call don't linger. With none checked the dialog
    // stays open.
    m_tags.clear();
    for (const CButtonData& data : m_buttons) {
        if (data.button->isChecked())
            m_tags.push_back(data.code);
    }
    if (m_tags.empty())
        return;
    QDialog::accept();
}

// ---- Board Copy Partial -----------------------------------------------------------------

namespace {

struct CPartBox
{
    unsigned part;
    const char* text;
};
// The row order gives the object names, from IDC_FIRST_PART up. The Makeable Contracts row must
// stay, since OnDiagramToggled uses its box without a null test.
const CPartBox kPartBoxes[] = {
    {PART_EVENT, "&Event"},
    {PART_EVENT_COMMENTARY, "Event &Commentary"},
    {PART_LABELS, "&Labels"},
    {PART_DIAGRAM, "&Diagram"},
    {PART_DIAGRAM_COMMENTARY, "Diagram C&ommentary"},
    {PART_MAKEABLE_CONTRACTS, "&Makeable Contracts"},
    {PART_AUCTION, "&Auction"},
    {PART_AUCTION_COMMENTARY, "Auction Comme&ntary"},
    {PART_PLAY, "&Play"},
    {PART_RESULTS, "&Results"},
    {PART_FINAL_COMMENTARY, "&Final Commentary"},
};

} // namespace

// A null source gives no available parts, so each box starts unchecked and disabled.
CCopyPartialDialog::CCopyPartialDialog(const CPBNGame* source, QWidget* parent)
    : QDialog(parent), m_pSource(source), m_nAvailable(source ? GetBoardParts(*source) : 0)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Board Copy Partial"));
    int y = 10;
    int id = IDC_FIRST_PART;
    for (const CPartBox& part : kPartBoxes) {
        auto* box = new QCheckBox(QString::fromLatin1(part.text), this);
        box->setObjectName(QString::number(id++));
        box->setGeometry(16, y, 200, 20);
        const bool available = (m_nAvailable & part.part) != 0;
        // Set before the signal is connected; otherwise the slots would run while m_pCopy is still
        // null.
        box->setChecked(available);
        box->setEnabled(available);
        m_boxes.emplace_back(part.part, box);
        y += 22;
        if (part.part == PART_DIAGRAM)
            connect(box, &QCheckBox::toggled, this, &CCopyPartialDialog::OnDiagramToggled);
        else
            connect(box, &QCheckBox::toggled, this, &CCopyPartialDialog::UpdateButtons);
    }
    m_pCopy = MakeButton(*this, 1, QStringLiteral("&Copy"));
    m_pCopy->setDefault(true);
    QPushButton* cancel = MakeButton(*this, 2, QStringLiteral("Cancel"));
    QPushButton* help = MakeButton(*this, ID_HELP, QStringLiteral("&Help"));
    int x = 230;
    int top = 10;
    for (QPushButton* button : {m_pCopy, cancel, help}) {
        button->setGeometry(x, top, 85, 25);
        top += 32;
    }
    resize(x + 85 + 14, y + 8);
    connect(m_pCopy, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });

    new CSizeBox(*this, {}, QStringLiteral("CopyPartialDialog"), false);
    UpdateButtons();
}

// Defined here, where CPBNGame is a complete type; the header only declares it, and the unique_ptr
// must be able to delete it.
CCopyPartialDialog::~CCopyPartialDialog() = default;

// Matches one whole part value; a combination of several bits finds nothing and gives null.
QCheckBox* CCopyPartialDialog::PartBox(unsigned part) const
{
    for (const auto& [bit, box] : m_boxes) {
        if (bit == part)
            return box;
    }
    return nullptr;
}

unsigned CCopyPartialDialog::CheckedParts() const
{
    unsigned parts = 0;
    for (const auto& [bit, box] : m_boxes) {
        if (box->isChecked())
            parts |= bit;
    }
    return parts;
}

// Switching Diagram off remembers the Makeable Contracts state, and switching it on brings that
// back: a box the user had unchecked returns unchecked.
void CCopyPartialDialog::OnDiagramToggled(bool checked)
{
    // Makeable contracts go with the diagram.
    QCheckBox* makeable = PartBox(PART_MAKEABLE_CONTRACTS);
    if (checked) {
        const bool available = (m_nAvailable & PART_MAKEABLE_CONTRACTS) != 0;
        makeable->setEnabled(available);
        makeable->setChecked(available && m_bMakeableChecked);
    } else {
        // Must be read before the box is cleared in the next step, or the remembered state would
        // be false each time.
        m_bMakeableChecked = makeable->isChecked();
        makeable->setChecked(false);
        makeable->setEnabled(false);
    }
    // Needed even though setChecked may already have triggered it: no signal comes when the
    // makeable box keeps its state.
    UpdateButtons();
}

void CCopyPartialDialog::UpdateButtons()
{
    m_pCopy->setEnabled(CheckedParts() != 0);
}

void CCopyPartialDialog::accept()
{
    // Repeats the button's condition, so a call that doesn't come from the Copy button can't
    // produce a board without parts.
    if (!m_pSource || CheckedParts() == 0)
        return;
    // Made before the dialog closes, so GetResult is ready when the caller regains control.
    m_pResult = MakePartialBoard(*m_pSource, CheckedParts());
    QDialog::accept();
}
