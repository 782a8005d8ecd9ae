#pragma once
// The board view's mouse on real files laid out into pages, without a
// widget: a window that records scrolling, invalidation, timers and cursors,
// recording dialog and engine hosts, a view that records what reaches the
// text side and the drag sources, and helpers that find a point of each
// kind of part.

#include "TestSupport.h"

#include "document/CmdUI.h"
#include "document/DocumentHost.h"
#include "document/EngineServices.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "model/CardSelection.h"
#include "model/PBNGame.h"
#include "model/PlayState.h"
#include "view/BVObject.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace ViewMouseTesting {

// A whole deal; with South declaring 3NT West leads.
const QString kDeal =
    QStringLiteral("[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]");

// A window that scrolls and records what the view asks of it.
class CRecordingWindow : public CViewWindow
{
public:
    void SetCursor(int cursor) override { m_cursor = cursor; }
    void ShowMouseCursor(bool show) override { m_bMouseShown = show; }
    CPoint GetScrollPosition() override { return m_scroll; }
    void ScrollToPosition(CPoint position) override { m_scroll = position; }
    bool HasScrollBar(bool) override { return true; }
    void InvalidateRect(const CRect& rect) override { m_invalidated.push_back(rect); }
    void SetTimer(int id, int milliseconds) override { m_timers[id] = milliseconds; }
    void KillTimer(int id) override { m_timers.erase(id); }

    CPoint m_scroll;
    int m_cursor = -1;
    bool m_bMouseShown = true;
    std::vector<CRect> m_invalidated;
    std::map<int, int> m_timers;
};

// The dialogs a click opens, recorded instead of shown.
class CRecordingHost : public CViewDocumentHost
{
public:
    bool RunBoardEditor(CQuorvelDoc&, CPBNGame* game) override
    {
        m_editorBoards.push_back(game);
        return false;
    }
    int RunPageFooterSheet(CQuorvelDoc&, CPageFooterSheet&) override
    {
        ++m_footerSheets;
        return IDCANCEL;
    }
    int RunHandRecordTitlesDialog(CQuorvelDoc&, CHandRecordTitles&, bool&) override
    {
        ++m_titleDialogs;
        return IDCANCEL;
    }

    std::vector<CPBNGame*> m_editorBoards;
    int m_footerSheets = 0;
    int m_titleDialogs = 0;
};

class CRecordingEngines : public CEngineServices
{
public:
    void OnBoardDoubleDummy(CQuorvelDoc&) override { ++m_doubleDummy; }
    void OnScoreTable(CQuorvelDoc&) override { ++m_scoreTables; }
    bool HasCommandWindow(int) override { return true; }

    int m_doubleDummy = 0;
    int m_scoreTables = 0;
};

// The text side of the mouse: what reached it is recorded; it answers as
// told, or as the view does.
class CDispatchView : public CEditingView
{
public:
    using CEditingView::CEditingView;

    struct CCall
    {
        int kind;
        int slot;
        QPoint point;
        bool shift;
    };
    bool ClickInCommentary(int kind, int slot, const QPoint& pagePoint, bool shift) override
    {
        m_clicks.push_back(CCall{kind, slot, pagePoint, shift});
        return m_bAnswer ? *m_bAnswer : CEditingView::ClickInCommentary(kind, slot, pagePoint, shift);
    }
    bool DoubleClickInCommentary(int kind, int slot, const QPoint& pagePoint, bool shift) override
    {
        m_doubleClicks.push_back(CCall{kind, slot, pagePoint, shift});
        return m_bAnswer ? *m_bAnswer : CEditingView::DoubleClickInCommentary(kind, slot, pagePoint, shift);
    }
    void DragSelectTo(const QPoint& pagePoint) override { m_dragPoints.push_back(pagePoint); }
    void EndSelectDrag() override { ++m_ends; }
    // The drag sources: each call is recorded; the drag "took place" as
    // told, and the buttons held afterwards are what the test says.
    bool DragText(const CHitInfo& hit) override
    {
        m_textDrags.push_back(hit.m_nKind);
        if (m_afterDrag)
            m_afterDrag();
        return m_bDragged;
    }
    bool DragCard(int x, int y) override
    {
        m_cardDrags.push_back(QPoint(x, y));
        if (m_afterDrag)
            m_afterDrag();
        return m_bDragged;
    }
    std::vector<int> m_textDrags;
    std::vector<QPoint> m_cardDrags;
    bool m_bDragged = false;
    std::function<void()> m_afterDrag;

    std::optional<bool> m_bAnswer;
    std::vector<CCall> m_clicks;
    std::vector<CCall> m_doubleClicks;
    std::vector<QPoint> m_dragPoints;
    int m_ends = 0;
};

// A leaf view object of a kind and its centre, in page coordinates.
struct CPlace
{
    CBVObject* object = nullptr;
    CPoint centre;
};

// Every object of a tree that is hit-testable and has an area.
inline void CollectLeaves(CBVObject& object, std::vector<CBVObject*>& leaves)
{
    if (object.m_rect.IsEmpty())
        return;
    if (object.m_dwFlags & CBVObject::BVF_HITTEST)
        leaves.push_back(&object);
    for (int i = 0; i < object.GetChildCount(); ++i)
        CollectLeaves(object.GetChild(i), leaves);
}

inline CPoint Centre(const CRect& r)
{
    return CPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class ViewMouseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto window = std::make_unique<CRecordingWindow>();
        m_window = window.get();
        m_view.SetWindow(std::move(window));
    }

    void Open(const QString& relative, int style)
    {
        ASSERT_TRUE(m_doc.OnOpenDocument(TestDataPath(relative)));
        m_doc.m_nLayoutKind = style;
        m_doc.ClearCachedLayoutSizes();
        m_view.OnUpdate(nullptr, 0, 0);
    }

    // One board of these tags after its Event, Board, Dealer and Vulnerable.
    void OpenBoard(const QString& tags)
    {
        const QString path = m_dir.filePath(QStringLiteral("board.pbn"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((QStringLiteral("[Event \"x\"]\n[Board \"1\"]\n[Dealer \"N\"]\n[Vulnerable \"None\"]\n") + tags)
                       .toUtf8());
        file.close();
        ASSERT_TRUE(m_doc.OnOpenDocument(path));
    }

    CLayoutContext& Layout() { return m_view.GetScreenLayout(); }

    // Leaves of the current page: every slot's tree and the furniture.
    std::vector<CBVObject*> Leaves()
    {
        std::vector<CBVObject*> leaves;
        for (int slot = 0; slot < Layout().GetSlotCount(); ++slot)
            CollectLeaves(Layout().GetSlotData(slot)->m_root, leaves);
        for (CBVObject* furniture : {&Layout().m_pageHeader, &Layout().m_pageFooter, &Layout().m_titleBox})
            CollectLeaves(*furniture, leaves);
        return leaves;
    }

    // A point of a leaf of the kind where the hit test finds that leaf (on
    // a slot when one is given).
    CPlace FindPlace(int kind, int slot = -2)
    {
        const CPoint scroll = m_window->m_scroll;
        for (CBVObject* leaf : Leaves()) {
            if (leaf->GetId(true) != kind)
                continue;
            const CRect& r = leaf->m_rect;
            const int stepX = std::max(1, r.Width() / 8);
            const int stepY = std::max(1, r.Height() / 8);
            for (int y = r.top + stepY / 2; y < r.bottom; y += stepY) {
                for (int x = r.left + stepX / 2; x < r.right; x += stepX) {
                    CEditingView::CHitInfo hit;
                    m_view.HitTest(hit, x - scroll.x, y - scroll.y);
                    if (hit.m_pObject == leaf && (slot == -2 || hit.m_nSlot == slot))
                        return CPlace{leaf, CPoint{x, y}};
                }
            }
        }
        return CPlace{};
    }

    // The first commentary section laid out with text, and its kind.
    CPlace FindCommentary(int& kind)
    {
        for (int k : {SECTION_EVENT_COMMENTARY, SECTION_DIAGRAM_COMMENTARY, SECTION_AUCTION_COMMENTARY,
                      SECTION_FINAL_COMMENTARY}) {
            const CPlace place = FindPlace(k);
            if (place.object) {
                kind = k;
                return place;
            }
        }
        kind = -1;
        return CPlace{};
    }

    QPoint Client(const CPoint& page) const
    {
        return QPoint(page.x - m_window->m_scroll.x, page.y - m_window->m_scroll.y);
    }

    void Click(const CPoint& page, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        m_view.OnLButtonDown(modifiers, Client(page));
        m_view.OnLButtonUp(modifiers, Client(page));
    }

    QTemporaryDir m_dir;
    CRecordingReporter m_reporter;
    CRecordingHost m_host;
    ScopedDocumentHost m_hostScope{m_host};
    CRecordingEngines m_engines;
    ScopedEngineServices m_enginesScope{m_engines};
    CQuorvelDoc m_doc;
    CDispatchView m_view{m_doc};
    CRecordingWindow* m_window = nullptr;
};

} // namespace ViewMouseTesting
