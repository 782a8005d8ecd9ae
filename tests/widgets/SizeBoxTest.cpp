// Resizable dialogs: the stretch rules, the smallest size they allow, and the
// rectangle and list columns a dialog keeps in the profile.

#include "platform/Profile.h"
#include "widgets/SizeBox.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSizeGrip>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr unsigned kFill = CSizeBox::SB_FILL;
constexpr unsigned kCentred = CSizeBox::SB_CENTRED;

// One call of the stretch rule: dx and dy are the change of the dialog's size, and the rectangle
// is given as left, top, right, bottom with right minus left as its width.
struct StretchCase
{
    unsigned flags;
    int dx, dy;
    CRect expected;
};

// The rectangle every case starts from: (100, 200) - (150, 220).
constexpr CRect kStart{100, 200, 150, 220};

// Takes the flags singly and then together, always from the same rectangle, 50 wide and 20 high.
// For a centred control with dx = 11 the left edge moves by 5 and the width grows by 1, giving 105
// to 156; with dx = -11 it moves by -5 and the width shrinks by 1, giving 95 to 144. The half is
// thus cut towards zero, and the odd pixel goes into the width.
TEST(SizeBoxStretch, EachBitMovesOrStretchesAsRuled)
{
    const StretchCase cases[] = {
        {0, 30, 40, kStart},
        {CSizeBox::SB_MOVE_X, 30, 40, {130, 200, 180, 220}},
        {CSizeBox::SB_STRETCH_X, 30, 40, {100, 200, 180, 220}},
        {CSizeBox::SB_MOVE_Y, 30, 40, {100, 240, 150, 260}},
        {CSizeBox::SB_STRETCH_Y, 30, 40, {100, 200, 150, 260}},
        {kFill, 30, 40, {100, 200, 180, 260}},
        // A centred row: an odd change moves by half and grows or shrinks by one.
        {kCentred, 11, 7, {105, 207, 156, 227}},
        {kCentred, -11, -7, {95, 193, 144, 213}},
        // Halving without the move does nothing; stretching after a move wins.
        {CSizeBox::SB_HALF_X | CSizeBox::SB_HALF_Y, 30, 40, kStart},
        {CSizeBox::SB_MOVE_X | CSizeBox::SB_STRETCH_X, 30, 0, {100, 200, 180, 220}},
        {CSizeBox::SB_MOVE_Y | CSizeBox::SB_HALF_Y, 0, 9, {100, 204, 150, 225}},
    };
    for (const StretchCase& c : cases) {
        // The flags are printed in hex so that single bits can be read off, then the stream goes
        // back to decimal for the changes.
        EXPECT_TRUE(CSizeBox::Stretch(kStart, c.flags, c.dx, c.dy) == c.expected)
            << "flags " << std::hex << c.flags << std::dec << " dx " << c.dx << " dy " << c.dy;
    }
}

// A dialog laid out as a template: a list that fills, a row of three buttons
// centred below it.
struct TemplateDialog
{
    // Owns the list and the buttons through Qt's parent link, so the raw pointers below are valid
    // only as long as this dialog.
    std::unique_ptr<QDialog> dialog = std::make_unique<QDialog>();
    QTreeWidget* list = nullptr;
    QPushButton* buttons[3] = {};

    TemplateDialog()
    {
        // The size all rules are measured from: a later width of 411 means a change of 111.
        dialog->resize(300, 200);
        list = new QTreeWidget(dialog.get());
        // The rules find a control by its object name read as a decimal id, so the name has to
        // match the id in Rules and be set before the box is made.
        list->setObjectName(QStringLiteral("1191"));
        list->setColumnCount(3);
        list->setGeometry(10, 10, 280, 140);
        // Otherwise the header would stretch the last column to fill the list, and its width would
        // not be the one a test sets.
        list->header()->setStretchLastSection(false);
        for (int i = 0; i < 3; ++i) {
            buttons[i] = new QPushButton(dialog.get());
            buttons[i]->setObjectName(QString::number(1 + i));
            // The buttons start at x 30, 115 and 200, so the row ends at 275, 25 pixels before the
            // dialog's edge.
            buttons[i]->setGeometry(30 + i * 85, 160, 75, 25);
        }
    }
    // The rules that fit the constructor's controls, with the extra ones of a test appended after
    // them.
    std::vector<CSizeBox::CRule> Rules(std::vector<CSizeBox::CRule> more = {}) const
    {
        std::vector<CSizeBox::CRule> rules{{1191, kFill}, {1, kCentred}, {2, kCentred}, {3, kCentred}};
        rules.insert(rules.end(), more.begin(), more.end());
        return rules;
    }
};

// Called at the start of a test as well as at its end: a failed assertion leaves the test early,
// and what it stored would otherwise reach the next run.
void ClearSection(const QString& section)
{
    CProfile::DeleteSection(section);
}

// Each new rectangle is worked out from the one at attachment and the whole change of size, not
// from the previous rectangle. Returning to 300 by 200 therefore gives the first rectangles
// exactly, although the halves were cut on the way.
TEST(SizeBox, ControlsFollowTheirRulesFromTheirFirstRectangles)
{
    TemplateDialog t;
    new CSizeBox(*t.dialog, t.Rules(), QString(), false);
    t.dialog->show();
    t.dialog->resize(411, 250);
    // The list fills: 280 + 111 wide and 140 + 50 high, with its corner in place.
    EXPECT_EQ(t.list->geometry(), QRect(10, 10, 391, 190));
    // dx = 111: each button moves 55 and grows by one.
    EXPECT_EQ(t.buttons[0]->geometry(), QRect(85, 210, 76, 25));
    EXPECT_EQ(t.buttons[2]->geometry(), QRect(255, 210, 76, 25));
    // Back and forth, through nothing at all: no error accumulates.
    t.dialog->resize(0, 0);
    t.dialog->resize(1, 1);
    t.dialog->resize(300, 200);
    EXPECT_EQ(t.list->geometry(), QRect(10, 10, 280, 140));
    EXPECT_EQ(t.buttons[1]->geometry(), QRect(115, 160, 75, 25));
}

TEST(SizeBox, TheSmallestSizeIsWhereControlsWouldCollideOrLeave)
{
    TemplateDialog t;
    const auto* box = new CSizeBox(*t.dialog, t.Rules(), QString(), false);
    // The buttons' row is 245 wide from x 30: they keep their spacing while
    // the halved moves bring them together; the list needs a height of 1.
    const QSize minimum = box->GetMinimumClientSize();
    // The last button's right edge leaves the dialog first: 275 - dx/2 <= 300.
    EXPECT_EQ(minimum.width(), 300 - 51);
    // The list gives up 139 of its 140 pixels of height. The buttons move up by the same 139, so
    // they stay below it.
    EXPECT_EQ(minimum.height(), 200 - 139);
    // The box also sets its result on the dialog, which makes Qt itself refuse smaller sizes.
    EXPECT_EQ(t.dialog->minimumSize(), minimum);
}

TEST(SizeBox, AMissingControlOrAFixedOneHoldsTheSize)
{
    {
        // A rule for a control the dialog lacks: no smaller than at attachment.
        TemplateDialog t;
        // No control is named 4242. Since the box cannot tell where that control would end up, the
        // size at attachment becomes the smallest one.
        const auto* box = new CSizeBox(*t.dialog, t.Rules({{4242, 0}}), QString(), false);
        EXPECT_EQ(box->GetMinimumClientSize(), QSize(300, 200));
        t.dialog->show();
        t.dialog->resize(400, 300);
        EXPECT_EQ(t.list->width(), 380);    // it still grows
    }
    {
        // A fixed control right of the list stops the list at its edge.
        TemplateDialog t;
        auto* fixed = new QPushButton(t.dialog.get());
        fixed->setObjectName(QStringLiteral("9"));
        fixed->setGeometry(292, 10, 6, 6);
        t.list->setGeometry(10, 10, 280, 140);
        const auto* box = new CSizeBox(*t.dialog, t.Rules({{9, 0}}), QString(), false);
        // The fixed button covers x 292 to 298, so the dialog can lose only 2 of its 300 pixels
        // before it would cut the button off.
        EXPECT_EQ(box->GetMinimumClientSize().width(), 298);
    }
}

TEST(SizeBox, TheGripSitsInTheCornerAndMovesWithIt)
{
    TemplateDialog t;
    const auto* box = new CSizeBox(*t.dialog, t.Rules(), QString(), true);
    // Stops the test here if there is no grip, as the lines below dereference it.
    ASSERT_NE(box->GetGrip(), nullptr);
    t.dialog->show();
    EXPECT_EQ(box->GetGrip()->objectName(), QStringLiteral("1949"));
    // The grip has an entry of its own, put in front of those from the rules given.
    EXPECT_EQ(box->GetEntries().front().m_nId, CSizeBox::GRIP_ID);
    t.dialog->resize(500, 400);
    // Qt counts the bottom right corner as the last pixel inside, so a size of 500 by 400 ends at
    // (499, 399).
    EXPECT_EQ(box->GetGrip()->geometry().bottomRight(), QPoint(499, 399));
}

// The text holds edges and not sizes, with both horizontal ones first: "10:20:30:40" is x 10 to 20
// and y 30 to 40, so a rectangle at (10, 30) of 10 by 10.
TEST(SizeBoxRect, StoredRectanglesAreCheckedBeforeUse)
{
    struct Case
    {
        const char* text;
        std::optional<QRect> expected;
    };
    // A leading blank and negative edges are fine, as a window may lie on a screen left of or
    // above the main one. Refused are a wrong number of fields, trailing characters, an empty or
    // reversed width, and edges out of range. From -2147483648 to 0 the width alone would no
    // longer fit an int.
    const Case cases[] = {
        // left, right, top, bottom
        {"10:20:30:40", QRect(10, 30, 10, 10)},
        {" -50:350:-20:280", QRect(-50, -20, 400, 300)},
        {"10:20:30", std::nullopt},
        {"10:20:30:40:50", std::nullopt},
        {"a:b:c:d", std::nullopt},
        {"10:20:30:40x", std::nullopt},
        {"", std::nullopt},
        {"20:10:30:40", std::nullopt},       // right before left
        {"10:10:30:40", std::nullopt},       // no width
        {"0:2147483647:0:10", std::nullopt}, // beyond any screen
        {"-2147483648:0:0:10", std::nullopt},
        {"0:99999999999:0:10", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSizeBox::ParseWindowRect(QString::fromLatin1(c.text)), c.expected) << c.text;
}

// A rectangle that fits the screen keeps its size and is only moved. One already inside comes back
// unchanged.
TEST(SizeBoxRect, AFarAwayRectangleComesBackOnTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect work = screen->availableGeometry();
    const QRect inside(work.left() + 20, work.top() + 30, 200, 100);
    EXPECT_EQ(CSizeBox::ClampToWorkArea(inside), inside);
    const QRect farRight(work.right() + 5000, work.bottom() + 5000, 200, 100);
    const QRect back = CSizeBox::ClampToWorkArea(farRight);
    EXPECT_EQ(back.size(), farRight.size());
    // The left and top edges may go no further than 100 pixels before the work area's end. Of the
    // 200 wide window the left half stays visible, and all of its height of 100.
    EXPECT_EQ(back.left(), work.left() + work.width() - 100);
    EXPECT_EQ(back.top(), work.top() + work.height() - 100);
    const QRect farLeft(work.left() - 90000, work.top() - 90000, 200, 100);
    // On the near sides there is no such allowance: the corner is brought to the work area's own
    // corner.
    EXPECT_EQ(CSizeBox::ClampToWorkArea(farLeft).topLeft(), work.topLeft());
}

// Each axis is treated by itself: one that is too long is cut to the work area and starts at its
// edge, while the other keeps its place and length. A rectangle exactly as large as the work area
// is left alone.
TEST(SizeBoxRect, ASizeLargerThanTheScreenIsCutToItsWorkArea)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        QRect stored;
        QRect expected;
    };
    // The first case counts on a screen smaller than 8990 by 6990; on a larger one nothing would
    // be cut.
    const Case cases[] = {
        // 10:9000:10:7000 as a carried settings file holds it
        {QRect(work.left() + 10, work.top() + 10, 8990, 6990), work},
        {QRect(work.left() + 30, work.top() + 20, work.width() + 1, 100), QRect(work.left(), work.top() + 20, work.width(), 100)},
        {QRect(work.left() + 5, work.top() + 40, 100, work.height() * 3), QRect(work.left() + 5, work.top(), 100, work.height())},
        {QRect(work.left(), work.top(), work.width(), work.height()), QRect(work.left(), work.top(), work.width(), work.height())},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSizeBox::ClampToWorkArea(c.stored), c.expected) << c.stored.width() << "x" << c.stored.height();
}

TEST(SizeBoxRect, AStoredDialogSizeLargerThanTheScreenKeepsItsButtonsReachable)
{
    const QString section = QStringLiteral("KitTestHugeRect");
    ClearSection(section);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Written as left, right, top, bottom, which makes 8990 by 6990 pixels starting 10 pixels
    // inside the work area.
    CProfile::WriteString(section, QStringLiteral("WindowRect"),
                          QStringLiteral("%1:%2:%3:%4").arg(work.left() + 10).arg(work.left() + 9000).arg(work.top() + 10).arg(work.top() + 7000));
    // Loading both parses the text and fits it to the screen, so a caller gets a rectangle it can
    // use as it is.
    const std::optional<QRect> rect = CSizeBox::LoadWindowRect(section, QStringLiteral("WindowRect"));
    ASSERT_TRUE(rect.has_value());
    EXPECT_TRUE(work.contains(*rect)) << rect->width() << "x" << rect->height();
    ClearSection(section);
}

// One dialog stores its rectangle, then two new ones read it, first with a grip and then without.
// The grip decides whether the stored size is used or only the place.
TEST(SizeBoxRect, ADialogComesBackWhereItWasLeft)
{
    const QString section = QStringLiteral("KitTestRect");
    ClearSection(section);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Lies far enough inside the screen to come back unmoved, and is larger than the smallest size
    // the rules allow, so neither limit alters it.
    const QRect placed(work.left() + 40, work.top() + 50, 420, 330);
    {
        TemplateDialog t;
        new CSizeBox(*t.dialog, t.Rules(), section, true);
        t.dialog->show();
        // The dialog is placed after it is shown and then hidden, so the stored rectangle has to
        // be the one it was left with, not the one it opened with.
        t.dialog->setGeometry(placed);
        t.dialog->hide();
    }
    const QRect stored = *CSizeBox::ParseWindowRect(CProfile::GetString(section, QStringLiteral("WindowRect")));
    EXPECT_EQ(stored, placed);
    {
        // With a grip: the place and the size.
        TemplateDialog t;
        new CSizeBox(*t.dialog, t.Rules(), section, true);
        EXPECT_EQ(t.dialog->geometry(), placed);
        // The stored width of 420 is 120 more than the template's 300, and the list takes it all.
        // The rules are thus measured from the template's size, before the stored one is applied.
        EXPECT_EQ(t.list->width(), 280 + 120);
    }
    {
        // Without one: the place, at the dialog's own size.
        TemplateDialog t;
        new CSizeBox(*t.dialog, t.Rules(), section, false);
        EXPECT_EQ(t.dialog->geometry(), QRect(placed.topLeft(), QSize(300, 200)));
    }
    ClearSection(section);
}

TEST(SizeBoxRect, NoSectionOrAChildWindowKeepsNoRectangle)
{
    const QString section = QStringLiteral("KitTestChild");
    ClearSection(section);
    {
        TemplateDialog t;
        new CSizeBox(*t.dialog, t.Rules(), QString(), true);
        t.dialog->show();
        t.dialog->hide();
    }
    {
        // A form view: only its list's columns are kept.
        QWidget parent;
        // Having a parent makes this widget no window of its own, so its rectangle belongs to the
        // parent's layout and is not stored.
        auto* child = new QWidget(&parent);
        child->resize(300, 200);
        auto* list = new QTreeWidget(child);
        list->setColumnCount(2);
        list->setGeometry(0, 0, 300, 200);
        new CSizeBox(*child, {{0, 0}}, section, false);
        parent.show();
        // Hiding the child is what has to save the columns here, in the same way as for a dialog.
        child->hide();
    }
    EXPECT_TRUE(CProfile::GetString(section, QStringLiteral("WindowRect")).isEmpty());
    EXPECT_FALSE(CProfile::GetString(section, QStringLiteral("Width")).isEmpty());
    ClearSection(section);
}

// Numbers follow C's prefixes, so 0x1f is 31 and 017 is octal 15; comma, semicolon and blank all
// separate. The first field that is empty, not a number or too large ends the list, and the
// numbers before it are kept.
TEST(SizeBoxColumns, NumberListsReadAsCReadsThem)
{
    struct Case
    {
        const char* text;
        // The elements are wider than the numbers accepted: 99999999999 would fit a long long but
        // is still refused.
        std::vector<long long> expected;
    };
    const Case cases[] = {
        {"12,40,7", {12, 40, 7}},
        {"0x1f,017,9", {31, 15, 9}},
        {"5;6 7", {5, 6, 7}},
        {"3,,4", {3}},                 // an empty field ends the list
        {"1,2,x,3", {1, 2}},
        {"-4,8", {-4, 8}},
        {"1,99999999999,2", {1}},      // a number that does not fit ends it
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSizeBox::ParseNumberList(QString::fromLatin1(c.text)), c.expected) << c.text;
}

// Saves the columns of one list and checks the texts, then loads good and bad texts into new
// dialogs. Bad widths are refused one by one, a bad order as a whole.
TEST(SizeBoxColumns, WidthsOrderAndKindComeBackAndBadOnesAreRefused)
{
    const QString section = QStringLiteral("KitTestColumns");
    ClearSection(section);
    {
        TemplateDialog t;
        t.list->header()->resizeSection(0, 61);
        t.list->header()->resizeSection(1, 72);
        t.list->header()->resizeSection(2, 83);
        // Puts the third column in front. The widths are still stored by column and not by place,
        // while the order stores the place of each column: the first now stands at 1, the second
        // at 2 and the third at 0, hence "1,2,0".
        t.list->header()->moveSection(2, 0);
        CSizeBox::SaveListColumns(section, *t.list);
    }
    EXPECT_EQ(CProfile::GetString(section, QStringLiteral("Width")), QStringLiteral("61,72,83"));
    EXPECT_EQ(CProfile::GetString(section, QStringLiteral("Order")), QStringLiteral("1,2,0"));
    EXPECT_EQ(CProfile::GetString(section, QStringLiteral("Type")), QStringLiteral("1"));

    struct Case
    {
        const char* width;
        const char* order;
        int widths[3];
        int visual[3];
    };
    // "0x40" gives the first column 64 and leaves the others at 100. In "50,-3,999999" only the 50
    // is usable. An order must name each place from 0 to 2 once: "0,0,1" repeats one, "0,1" lacks
    // one and 7 does not exist, so the columns stay as they were.
    const Case cases[] = {
        {"61,72,83", "1,2,0", {61, 72, 83}, {1, 2, 0}},
        {"0x40", "2,1,0", {64, 100, 100}, {2, 1, 0}},
        {"50,-3,999999", "0,0,1", {50, 100, 100}, {0, 1, 2}},   // a repeated place: no order at all
        {"50,51,52", "0,1", {50, 51, 52}, {0, 1, 2}},           // too short to be an order
        {"50,51,52", "0,1,7", {50, 51, 52}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        CProfile::WriteString(section, QStringLiteral("Width"), QString::fromLatin1(c.width));
        CProfile::WriteString(section, QStringLiteral("Order"), QString::fromLatin1(c.order));
        TemplateDialog t;
        // Sets a width that no case stores, so that 100 afterwards means the stored width was
        // refused. It has to come before the box, which loads the columns as it is made.
        for (int i = 0; i < 3; ++i)
            t.list->header()->resizeSection(i, 100);
        new CSizeBox(*t.dialog, t.Rules(), section, false);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(t.list->header()->sectionSize(i), c.widths[i]) << c.width << " column " << i;
            EXPECT_EQ(t.list->header()->visualIndex(i), c.visual[i]) << c.order << " column " << i;
        }
    }
    {
        // A plain list keeps its kind.
        QDialog dialog;
        auto* list = new QListView(&dialog);
        list->setViewMode(QListView::IconMode);
        CSizeBox::SaveListColumns(section, *list);
        EXPECT_EQ(CProfile::GetString(section, QStringLiteral("Type")), QStringLiteral("0"));
        // Stores another kind than the one the list has, so the change to list mode can only come
        // from loading.
        CProfile::WriteString(section, QStringLiteral("Type"), QStringLiteral("3"));
        CSizeBox::LoadListColumns(section, *list);
        EXPECT_EQ(list->viewMode(), QListView::ListMode);
        // An unknown kind is ignored, so the view keeps the list mode from the load before.
        CProfile::WriteString(section, QStringLiteral("Type"), QStringLiteral("77"));
        CSizeBox::LoadListColumns(section, *list);
        EXPECT_EQ(list->viewMode(), QListView::ListMode);
    }
    ClearSection(section);
}

} // namespace
