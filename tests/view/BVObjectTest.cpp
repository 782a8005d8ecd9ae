#include "view/BVObject.h"

#include "model/PBNGame.h"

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
