#include "view/BVObject.h"

#include "model/PBNGame.h"
#include "view/LayoutContext.h"

#include <gtest/gtest.h>

TEST(BVObjectTest, NewObjectAndInit)
{
    CBVObject root;
    EXPECT_EQ(root.m_dwFlags, 0x3u);
    EXPECT_EQ(root.GetId(true), -1);
    EXPECT_EQ(root.m_nItemIndex, -1);
    EXPECT_EQ(root.GetIndexInParent(), -1);
    root.Init(nullptr, 10, 20, CBVObject::ID_DIAGRAM, "Diagram", 7);
    EXPECT_EQ(root.m_rect, (CRect{10, 20, 10, 20}));
    EXPECT_EQ(root.GetChildCount(), 7);
    EXPECT_EQ(root.GetChild(6).GetParent(), &root);
    EXPECT_EQ(root.GetChild(6).GetIndexInParent(), 6);
    EXPECT_THROW(root.GetChild(7), std::out_of_range);
}

TEST(BVObjectTest, ChildAddressesStayWhileSiblingsAreAdded)
{
    CBVObject root;
    CBVObject& first = root.AddChild();
    CBVObject& grandChild = first.AddChild();
    for (int i = 0; i < 1000; ++i)
        root.AddChild();
    // The parent pointer held by the grandchild still names the first child.
    EXPECT_EQ(grandChild.GetParent(), &first);
    EXPECT_EQ(&root.GetChild(0), &first);
    first.m_nId = CBVObject::ID_HAND;
    EXPECT_EQ(grandChild.GetId(true), CBVObject::ID_HAND);
    EXPECT_EQ(grandChild.GetId(false), -1);
}

TEST(BVObjectTest, TextSizeAndBounds)
{
    CBVObject object;
    object.SetSize(50, 10);
    object.SetText(QStringLiteral("AKQ"));
    EXPECT_EQ(object.m_dwFlags & CBVObject::BVF_SIZE, 0u);
    EXPECT_NE(object.m_dwFlags & CBVObject::BVF_TEXT, 0u);
    object.SetText(QString());
    EXPECT_TRUE(object.m_rect.IsEmpty());
    EXPECT_NE(object.m_dwFlags & CBVObject::BVF_SIZE, 0u);
    object.MoveTo(5, 6);
    object.SetSize(10, 4);
    object.SetMinRight(8);
    EXPECT_EQ(object.m_rect.right, 15);
    object.SetMinRight(20);
    EXPECT_EQ(object.m_rect.right, 25);
    object.SetMinBottom(3);
    EXPECT_EQ(object.m_rect.bottom, 10);

    // A parent whose children are all empty has empty bounds, not the
    // inverted start value.
    CBVObject parent;
    parent.SetChildCount(3);
    EXPECT_EQ(parent.GetChildrenBounds(false), CRect{});
    parent.GetChild(1).m_rect = CRect{10, 10, 20, 30};
    parent.GetChild(2).m_rect = CRect{40, 0, 40, 5};   // zero width, some height: counts
    parent.FitChildren();
    EXPECT_EQ(parent.m_rect, (CRect{10, 0, 40, 30}));
}

TEST(BVObjectTest, HitTestTriesSectionsLast)
{
    CPBNGame game;
    CBVObject board;
    board.m_pOwner = &game;
    board.m_dwFlags |= CBVObject::BVF_HITTEST;
    board.SetChildCount(2);
    CBVObject& commentary = board.GetChild(0);
    commentary.m_nId = 1;   // Event commentary, a section
    commentary.m_dwFlags |= CBVObject::BVF_SECTION | CBVObject::BVF_HITTEST;
    commentary.m_rect = CRect{0, 0, 100, 20};
    CBVObject& hand = board.GetChild(1);
    hand.m_nId = CBVObject::ID_HAND;
    hand.m_dwFlags |= CBVObject::BVF_HITTEST;
    hand.m_rect = CRect{0, 0, 40, 20};
    board.m_rect = CRect{0, 0, 100, 20};

    EXPECT_EQ(board.HitTest(CPoint{5, 5}), &hand);          // first pass: not the section
    EXPECT_EQ(board.HitTest(CPoint{60, 5}), &commentary);   // second pass
    EXPECT_EQ(board.HitTest(CPoint{100, 5}), nullptr);
    EXPECT_EQ(hand.GetOwner(), &game);

    // Hidden sections collapse to one pixel in the hit-test bounds; PreAll
    // shows every section that has a display bit.
    game.m_dwFlags &= ~QVF_SHOW_EVENT_COMMENTARY;
    EXPECT_EQ(board.GetChildrenBounds(true), (CRect{0, 0, 40, 20}));
    EXPECT_EQ(board.GetChildrenBounds(true, true), (CRect{0, 0, 100, 20}));
    game.m_dwFlags |= QVF_SHOW_EVENT_COMMENTARY;
    EXPECT_EQ(board.GetChildrenBounds(true), (CRect{0, 0, 100, 20}));
    // The alternate rectangle stands for a child in the hit-test form only.
    hand.m_dwFlags |= CBVObject::BVF_ALTRECT;
    hand.m_rcAlt = CRect{0, 0, 40, 60};
    EXPECT_EQ(board.GetChildrenBounds(true).bottom, 60);
    EXPECT_EQ(board.GetChildrenBounds(false).bottom, 20);
}

// Dropped children are handed out again: whatever a renderer left on one
// must not show through on the child that takes its place.
TEST(BVObjectTest, DroppedChildrenComeBackAsNewObjects)
{
    CPBNGame game;
    CBVObject root;
    root.SetChildCount(2);
    CBVObject& used = root.GetChild(1);
    used.Init(&root, 5, 6, CBVObject::ID_CARD, "Card", 3);
    used.m_strLabel = QStringLiteral("AK");
    used.SetText(QStringLiteral("A K"));
    used.m_nLabelFlags = 4;
    used.m_rect = CRect{5, 6, 50, 60};
    used.m_rcAlt = CRect{1, 2, 3, 4};
    used.m_dwFlags |= CBVObject::BVF_HITTEST | CBVObject::BVF_ALTRECT | CBVObject::BVF_SECTION;
    used.m_nItemIndex = 7;
    used.m_pOwner = &game;
    used.GetChild(2).m_rect = CRect{0, 0, 9, 9};

    root.SetChildCount(0);
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_EQ(root.GetChildrenBounds(false), CRect{});
    root.m_dwFlags |= CBVObject::BVF_HITTEST;
    root.m_rect = CRect{0, 0, 100, 100};
    EXPECT_EQ(root.HitTest(CPoint{10, 10}), &root);

    root.AddChild();
    CBVObject& again = root.AddChild();
    const CBVObject fresh;
    EXPECT_EQ(again.GetParent(), &root);
    EXPECT_EQ(again.GetIndexInParent(), 1);
    EXPECT_STREQ(again.m_pszType, "");
    EXPECT_TRUE(again.m_strLabel.isNull());
    EXPECT_TRUE(again.m_strText.isNull());
    EXPECT_EQ(again.m_nLabelFlags, 0);
    EXPECT_EQ(again.m_rect, CRect{});
    EXPECT_EQ(again.m_rcAlt, CRect{});
    EXPECT_EQ(again.m_dwFlags, fresh.m_dwFlags);
    EXPECT_EQ(again.m_nId, CBVObject::ID_INHERIT);
    EXPECT_EQ(again.m_nItemIndex, -1);
    EXPECT_EQ(again.GetOwner(), nullptr);
    EXPECT_EQ(again.GetChildCount(), 0);
    // Its former children come back new as well.
    EXPECT_EQ(again.AddChild().m_rect, CRect{});
    EXPECT_EQ(root.GetChildrenBounds(false), CRect{});
}

// A layout's board records come new for every page, however the records of
// an earlier layout were left.
TEST(BVObjectTest, BoardRecordsOfANewPageAreNew)
{
    CQuorvelViewTypes::CPage page;
    page.m_nColumnCounts = {2, 0, 0, 0};
    page.m_boards = {4, 5};
    for (int round = 0; round < 3; ++round) {
        auto layout = std::make_unique<CLayoutContext>();
        layout->SetPage(&page);
        ASSERT_EQ(layout->GetSlotCount(), 2);
        for (int slot = 0; slot < 2; ++slot) {
            CLayoutContext::CBoardData& data = *layout->GetSlotData(slot);
            EXPECT_EQ(data.m_nBoard, 4 + slot);
            EXPECT_TRUE(data.m_showHide.empty());
            for (int stop : data.m_nStops)
                EXPECT_EQ(stop, CLayoutContext::CBoardData::STOP_NONE);
            EXPECT_STREQ(data.m_root.m_pszType, "Board");
            EXPECT_TRUE(data.m_root.m_strLabel.isNull());
            EXPECT_EQ(data.m_root.m_rect, CRect{});
            ASSERT_EQ(data.m_root.GetChildCount(), SECTION_COUNT);
            for (int s = 0; s < SECTION_COUNT; ++s) {
                EXPECT_EQ(data.m_root.GetChild(s).GetChildCount(), 0);
                EXPECT_EQ(data.m_root.GetChild(s).m_rect, CRect{});
            }
            // What a board layout leaves behind.
            data.m_showHide.push_back(CQuorvelViewTypes::CShowHide{CRect{1, 1, 10, 10}, 8});
            data.m_nStops[3] = 120;
            data.m_root.m_strLabel = QStringLiteral("board");
            data.m_root.m_rect = CRect{0, 0, 300, 400};
            data.m_root.GetChild(SECTION_DIAGRAM).Init(&data.m_root, 0, 0, CBVObject::ID_DIAGRAM, "Diagram", 7);
            data.m_root.GetChild(SECTION_DIAGRAM).m_rect = CRect{0, 0, 200, 200};
        }
        if (round == 1)
            layout->SetPage(&page);    // a page laid out again in the same layout
    }
}
