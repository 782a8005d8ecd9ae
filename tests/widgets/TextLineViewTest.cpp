// The line view: its line index, selection by keys and mouse, copying, and
// what it paints, over small texts and one of half a million lines.

#include "widgets/TextLineView.h"

#include <QtGui/QClipboard>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

namespace {

TEST(TextLineView, LinesAreFoundFromTheirLineFeeds)
{
    struct Case {
        const char* text;
        int lines;
        std::vector<std::pair<int, int>> bounds; // start, end of each line
    };
    const Case cases[] = {
        {"", 1, {{0, 0}}},
        {"abc", 1, {{0, 3}}},
        {"ab\n\ncd", 3, {{0, 2}, {3, 3}, {4, 6}}},
        {"ab\n", 2, {{0, 2}, {3, 3}}},
        {"\n\n", 3, {{0, 0}, {1, 1}, {2, 2}}},
        // A file's text as it stands: CR LF and a lone CR end lines too.
        {"ab\r\ncd", 2, {{0, 2}, {4, 6}}},
        {"\r\n\r\n", 3, {{0, 0}, {2, 2}, {4, 4}}},
        {"a\rb\r", 3, {{0, 1}, {2, 3}, {4, 4}}},
        {"a\r\r\nb", 3, {{0, 1}, {2, 2}, {4, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CTextLineView view;
        view.SetText(QString::fromLatin1(c.text));
        ASSERT_EQ(view.LineCount(), c.lines);
        for (int line = 0; line < c.lines; ++line) {
            const auto [start, end] = c.bounds[std::size_t(line)];
            EXPECT_EQ(view.LineStart(line), start) << line;
            EXPECT_EQ(view.LineEnd(line), end) << line;
            // Every position of the line, its LF included, belongs to it.
            for (int position = start; position <= end; ++position)
                EXPECT_EQ(view.LineOf(position), line) << position;
        }
    }
}

TEST(TextLineView, KeysMoveAndExtendTheSelectionAndCopyIt)
{
    CTextLineView view;
    // Up and Down keep the caret's x: in a fixed-pitch font, its column.
    view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view.resize(300, 200);
    view.show();
    view.SetText(QStringLiteral("first line\nsecond\nthird line here\n"));
    int notices = 0;
    view.SetSelectionListener([&notices] { ++notices; });
    view.setFocus();

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int anchor;
        int position;
    };
    const Step steps[] = {
        {Qt::Key_Right, Qt::NoModifier, 1, 1},
        {Qt::Key_Right, Qt::ShiftModifier, 1, 2},
        {Qt::Key_End, Qt::ShiftModifier, 1, 10},
        // Right with a selection goes to its end and drops it.
        {Qt::Key_Right, Qt::NoModifier, 10, 10},
        // Down keeps the column where the next line is long enough: "second"
        // is shorter, so its end, then back to column 10 of the third line.
        {Qt::Key_Down, Qt::NoModifier, 17, 17},
        {Qt::Key_Down, Qt::NoModifier, 28, 28},
        {Qt::Key_Home, Qt::NoModifier, 18, 18},
        {Qt::Key_Right, Qt::ControlModifier, 24, 24},
        {Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 24, 0},
        {Qt::Key_End, Qt::ControlModifier, 34, 34},
        {Qt::Key_Left, Qt::ControlModifier, 29, 29},
        {Qt::Key_Up, Qt::ShiftModifier, 29, 17},
    };
    for (const Step& step : steps) {
        QTest::keyClick(&view, step.key, step.modifiers);
        EXPECT_EQ(view.Anchor(), step.anchor) << step.key;
        EXPECT_EQ(view.Position(), step.position) << step.key;
    }
    EXPECT_GE(notices, int(std::size(steps)));

    view.SetSelection(11, 17);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("second"));
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.SelectedText(), view.Text());
    // Positions outside the text are held to it.
    view.SetSelection(-5, 999);
    EXPECT_EQ(view.SelectionStart(), 0);
    EXPECT_EQ(view.SelectionEnd(), int(view.Text().size()));
}

TEST(TextLineView, TheCaretNeverSplitsASurrogatePair)
{
    CTextLineView view;
    // A clef outside the basic plane: two code units.
    view.SetText(QStringLiteral("a") + QString::fromUcs4(U"\U0001D11E") + QStringLiteral("b"));
    view.SetSelection(1, 1);
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.Position(), 3);
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(view.Position(), 1);
}

TEST(TextLineView, TheCaretStepsOverACrLfAndTheSelectionCopiesAsLineFeeds)
{
    CTextLineView view;
    view.SetText(QStringLiteral("ab\r\ncd\re"));
    // A caret inside the CR LF goes before it; a selection's end there takes
    // the whole break in.
    view.SetSelection(3, 3);
    EXPECT_EQ(view.Position(), 2);
    EXPECT_FALSE(view.HasSelection());
    view.SetSelection(1, 3);
    EXPECT_EQ(view.SelectedText(), QStringLiteral("b\n"));
    view.SetSelection(3, 1);
    EXPECT_EQ(view.Anchor(), 4);
    view.SetSelection(2, 2);
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.Position(), 4);
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(view.Position(), 2);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view.SelectedText(), QStringLiteral("\n"));
    view.SelectAll();
    EXPECT_EQ(view.SelectedText(), QStringLiteral("ab\ncd\ne"));
}

TEST(TextLineView, KeysTheViewDoesNotUseGoToTheWindow)
{
    CTextLineView view;
    view.SetText(QStringLiteral("text"));
    for (const Qt::Key key : {Qt::Key_F6, Qt::Key_Escape, Qt::Key_X, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
        EXPECT_FALSE(press.isAccepted()) << key;
    }
}

TEST(TextLineView, TheMouseSelectsAcrossLinesAndWordsOnDoubleClick)
{
    CTextLineView view;
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.SetText(QStringLiteral("alpha beta\ngamma delta\n"));
    QWidget* area = view.viewport();
    const QRect first = view.LineRect(0);
    const QRect second = view.LineRect(1);
    // From the left edge of the first line to beyond the end of the second.
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, QPoint(1, first.center().y()));
    QMouseEvent move(QEvent::MouseMove, QPointF(area->width() - 2, second.center().y()),
                     area->mapToGlobal(QPointF(area->width() - 2, second.center().y())), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, QPoint(area->width() - 2, second.center().y()));
    EXPECT_EQ(view.SelectedText(), QStringLiteral("alpha beta\ngamma delta"));

    // A double click on "delta" selects the word.
    const int x = area->width() - 2;
    view.SetSelection(0, 0);
    QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(x, second.center().y()));
    EXPECT_EQ(view.SelectedText(), QStringLiteral("delta"));
}

TEST(TextLineView, TheSelectedLineIsPaintedHighlighted)
{
    CTextLineView view;
    view.resize(300, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.SetText(QStringLiteral("WWWWWWWW\nWWWWWWWW\nWWWWWWWW\n"));
    view.SetSelection(view.LineStart(1), view.LineStart(2));
    const QImage image = view.viewport()->grab().toImage();
    const QColor highlight = view.palette().color(QPalette::Highlight);
    const auto highlighted = [&](int line) {
        const QRect rect = view.LineRect(line).intersected(image.rect());
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += QColor(image.pixel(x, y)) == highlight;
        }
        return count;
    };
    EXPECT_GT(highlighted(1), 100);
    EXPECT_EQ(highlighted(0), 0);
    EXPECT_EQ(highlighted(2), 0);
}

TEST(TextLineView, HalfAMillionLinesScrollToTheEnd)
{
    QString text;
    constexpr int kLines = 500000;
    text.reserve(kLines * 12);
    for (int i = 0; i < kLines; ++i)
        text += QStringLiteral("[Line %1]\n").arg(i);
    CTextLineView view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.SetText(text);
    EXPECT_EQ(view.LineCount(), kLines + 1);
    const int last = view.LineStart(kLines - 1);
    EXPECT_EQ(view.Text().mid(last, view.LineEnd(kLines - 1) - last), QStringLiteral("[Line 499999]"));
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.Position(), int(text.size()));
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    EXPECT_GE(view.FirstVisibleLine() + view.VisibleLineCount(), kLines);
    // The line under a point at the top of the view is the first one shown.
    EXPECT_EQ(view.LineOf(view.PositionAt(view.LineRect(view.FirstVisibleLine()).center())), view.FirstVisibleLine());
    EXPECT_FALSE(view.viewport()->grab().isNull());
}

} // namespace
