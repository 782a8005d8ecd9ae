// What an edit repaints, on a window that records it: typing at the end
// paints only the new characters at once, an edit in the middle the changed
// ones, a new line below the text (fixed layout) or one pagination (flowing
// layout), a selection change only the difference.

#include "EditingFixture.h"

#include "view/QVDC.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

namespace {

// Puts a recording window under the view, so that each change shows up as rectangles instead of
// pixels. Rectangles to be painted later gather in invalidated, those painted at once in updated,
// and full repaints are counted. A test places the selection, paints once to bring the view up to
// date, clears the record and then makes a single change. The expected rectangles come from the
// layout after that change, moved to where the section lies in the window.
constexpr int kFinal = SECTION_FINAL_COMMENTARY;

// Reports itself visible and focused, so the view draws and tracks its selection as in a live
// window. The regions grow until Clear is called.
class CRecordingWindow : public CViewWindow
{
public:
    bool IsVisible() override { return true; }
    bool HasFocus() override { return true; }
    void Invalidate() override { ++invalidateAll; }
    void InvalidateRect(const CRect& rect) override { invalidated += QRect(rect.left, rect.top, rect.Width(), rect.Height()); }
    void UpdateRect(const CRect& rect) override { updated += QRect(rect.left, rect.top, rect.Width(), rect.Height()); }
    // The view measures text on a device context of fixed 96 dpi, so the layout does not depend on
    // a screen.
    std::unique_ptr<CQVDC> GetDC() override { return CQVDC::ForMeasuring(96, 96); }
    void Clear()
    {
        invalidateAll = 0;
        invalidated = QRegion();
        updated = QRegion();
    }

    int invalidateAll = 0;
    QRegion invalidated;
    QRegion updated;
};

// Counts the calls and passes them on, so the layout is still done and a test can compare the
// count before and after an edit.
class CCountingView : public CEditingView
{
public:
    using CEditingView::CEditingView;
    void Paginate() override
    {
        ++paginations;
        CEditingView::Paginate();
    }
    int paginations = 0;
};

class EditingRepaints : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OpenFixtureDocument(m_dir, EditingFixturePbn(), doc);
        if (HasFatalFailure())
            return;
        auto recording = std::make_unique<CRecordingWindow>();
        // The view takes ownership of the window in the next line; this plain pointer stays usable
        // for as long as the view keeps it.
        window = recording.get();
        view.SetWindow(std::move(recording));
        view.m_clock = [] { return std::int64_t(1000); };
        view.OnInitialUpdate();
        view.OnSetFocus();
    }
    // Paints the whole client area, as the window would.
    void Paint()
    {
        const CRect client = window->GetClientRect();
        QImage image(client.Width(), client.Height(), QImage::Format_RGB32);
        QPainter painter(&image);
        // Uses the view's own resolution, so the painting agrees with the layout. The picture
        // itself is thrown away.
        const std::unique_ptr<CQVDC> dc = CQVDC::ForPainter(painter, view.m_nScreenDpiX, view.m_nScreenDpiY);
        view.OnPaint(*dc, client);
    }
    void Place(int anchor, int caret = -1, int section = kFinal)
    {
        CTextSelection selection;
        selection.m_nSection = section;
        selection.m_nAnchor = anchor;
        selection.m_nCaret = caret < 0 ? anchor : caret;
        view.SelectText(selection, CEditingView::UNHIDE_NONE);
    }
    CTextLayoutState& State(int section = kFinal) { return CTextLayoutState::Of(*view.GetCommentary(section, -1)); }
    // A character's rectangle in the window.
    QRect CharRect(int index)
    {
        const CBVObject& object = view.GetSectionObject(kFinal);
        // The layout counts from the section's corner, so the section's position is added to get
        // window coordinates.
        const CTextLayoutState::CCharRect r = State().GetCharRect(index);
        return QRect(object.m_rect.left + r.left, object.m_rect.top + r.top, r.right - r.left, r.bottom - r.top);
    }
    int End() { return static_cast<int>(State().m_chars.size()) - 1; }

    CEditingHost host;
    QTemporaryDir m_dir;
    CQuorvelDoc doc;
    CCountingView view{doc};
    CRecordingWindow* window = nullptr;
};

TEST_F(EditingRepaints, TypingAtTheEndPaintsOnlyTheNewCharactersAtOnce)
{
    Place(End());
    Paint();
    window->Clear();
    view.OnChar(QStringLiteral("z"));
    // The end marker moves up by one when z is inserted: with End() at 9 before, z takes 9 and
    // End() becomes 10.
    const int z = End() - 1;
    EXPECT_EQ(window->updated.boundingRect(), CharRect(z));
    EXPECT_TRUE(window->invalidated.isEmpty());
    EXPECT_EQ(window->invalidateAll, 0);
}

TEST_F(EditingRepaints, AnEditInTheMiddleRepaintsTheCharactersThatChanged)
{
    Place(5);
    Paint();
    window->Clear();
    view.OnChar(QStringLiteral("z"));
    EXPECT_EQ(window->invalidateAll, 0);
    // Without this, the loop below would also pass for an edit that repainted nothing.
    ASSERT_FALSE(window->invalidated.isEmpty());
    // The characters before the edit are left alone; the new one is repainted.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(window->invalidated.intersects(CharRect(i).adjusted(2, 2, -2, -2))) << i;
    EXPECT_TRUE(window->invalidated.intersects(CharRect(5)));
}

TEST_F(EditingRepaints, ANewLineInAFixedLayoutRepaintsBelowTheText)
{
    // The Diagram commentary: the sections below it move.
    constexpr int diagramCommentary = SECTION_DIAGRAM_COMMENTARY;
    Place(static_cast<int>(State(diagramCommentary).m_chars.size()) - 1, -1, diagramCommentary);
    ASSERT_TRUE(view.CanEditSection());
    Paint();
    window->Clear();
    const int paginations = view.paginations;
    // The line break and the letter go in with one call and count as one edit.
    view.OnChar(QStringLiteral("\rz"));
    EXPECT_EQ(view.paginations, paginations);
    const CRect client = window->GetClientRect();
    // QRect's bottom is the last row inside, one less than the client's bottom edge, hence the +
    // 1. The repaint has to reach the foot of the window because everything below the text moves
    // down.
    EXPECT_EQ(window->invalidated.boundingRect().bottom() + 1, client.bottom);
    EXPECT_EQ(window->invalidateAll, 0);
}

TEST_F(EditingRepaints, ANewLineInAFlowingLayoutPaginatesOnce)
{
    doc.m_nLayoutKind = 8;
    doc.m_dwOptions |= QVO_FLOAT;
    // The layout settings were changed directly in the document, so the view has to take them in
    // before the paginations are counted.
    view.OnUpdate(nullptr, 0, 0);
    Place(End());
    Paint();
    window->Clear();
    const int paginations = view.paginations;
    view.OnChar(QStringLiteral("\rz"));
    EXPECT_EQ(view.paginations, paginations + 1);
}

TEST_F(EditingRepaints, ASelectionChangeRepaintsTheDifference)
{
    // Characters 0 to 2 are selected, so Shift with Right adds only character 3 and Shift with
    // Left takes it away again.
    Place(0, 3);
    Paint();
    window->Clear();
    view.OnKeyDown(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(window->updated.boundingRect(), CharRect(3));
    view.OnKeyDown(Qt::Key_Left, Qt::ShiftModifier);
    // The record is not cleared between the two keys, so a repaint anywhere else would make this
    // rectangle larger.
    EXPECT_EQ(window->updated.boundingRect(), CharRect(3));
    window->Clear();
    // Collapsed: the old range is repainted plainly.
    view.OnKeyDown(Qt::Key_Left, Qt::NoModifier);
    // The old range covered characters 0 to 2, and the rectangle around the first and the last
    // takes in the one between.
    EXPECT_EQ(window->updated.boundingRect(), CharRect(0).united(CharRect(2)));
    EXPECT_TRUE(view.m_selectionRegion.isEmpty());
}

} // namespace
