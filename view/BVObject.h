#pragma once
// The tree of view objects a laid-out page leaves behind: rectangles in
// device pixels for the page furniture, each board, its sections and the
// pieces inside them, with identifiers the mouse code switches on.
//
// Children are held through pointers, so a child's address (and every
// parent pointer into it) stays valid while its siblings are added. A board
// is laid out again and again, and its renderers set up the same children
// each time: the objects of dropped children are kept and handed out again,
// as fresh objects, so that a layout does not allocate its tree anew.

#include "view/Geometry.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

class CPBNGame;

class CBVObject
{
public:
    enum : unsigned {
        BVF_POSITION = 0x1,     // position set
        BVF_SIZE = 0x2,         // size known
        BVF_TEXT = 0x8,         // has text
        BVF_HITTEST = 0x10,     // hit-testable
        BVF_SECTION = 0x20,     // a section: tried last, collapsed in bounds
        BVF_ALTRECT = 0x40,     // the alternate rectangle stands for it
    };
    // Identifiers (0-8 are the board's nine sections).
    enum : int {
        ID_INHERIT = -1,
        ID_EVENT = 0,
        ID_DIAGRAM = 2,
        ID_AUCTION = 4,
        ID_PLAY = 6,
        ID_RESULTS = 7,
        ID_LABEL = 10,
        ID_TABLE = 11,
        ID_HAND = 12,
        ID_CARD = 13,
        ID_CALL = 14,
        ID_NOTE = 15,
        ID_SHOWHIDE = 16,
        ID_DDA = 17,
        ID_PAGE_HEADER = 18,
        ID_TITLE_BOX = 19,
        ID_PAGE_FOOTER = 20,
        ID_NOTHING = 21,
        ID_PLAY_CARD = 22,
    };

    // Flags 0x3, identifier -1, item index -1, no owner, parent or children.
    CBVObject() = default;
    virtual ~CBVObject();
    CBVObject(const CBVObject&) = delete;
    CBVObject& operator=(const CBVObject&) = delete;

    // Sets the parent, makes the rectangle empty at (x, y), flags 0x3, the
    // identifier and type name, and count fresh children.
    void Init(CBVObject* parent, int x, int y, int id, const char* typeName, int childCount);
    // Stores the text (flag 0x8); a non-empty text clears 0x2, an empty one
    // empties the rectangle at its top-left and sets 0x2.
    void SetText(const QString& text);
    void MoveTo(int x, int y);
    void SetSize(int width, int height);
    void SetMinRight(int width);
    void SetMinBottom(int y);
    // Grows to include the other object's rectangle when it has a positive
    // width or height.
    void UnionRect(const CBVObject& other);
    // The union of the children's rectangles; empty when no child has one.
    // The hit-test form uses alternate rectangles (0x40) and collapses a
    // section whose display bit is off to a width of 1 (preAll: the
    // document's PreAll option, which shows every section that has a bit).
    CRect GetChildrenBounds(bool forHitTest, bool preAll = false) const;
    // The rectangle becomes the children's bounds; flags 0x3 set.
    void FitChildren();
    // The deepest hit-testable object at the point: non-section children
    // first, then any child, then this object. Null when this one is missed.
    CBVObject* HitTest(CPoint point);
    // The own identifier, or with inherit the first non-negative one up the chain.
    int GetId(bool inherit) const;
    CPBNGame* GetOwner() const;
    int GetIndexInParent() const;
    // Appends a fresh child (parent this, (0, 0), id -1, no name, no children).
    CBVObject& AddChild();
    void SetChildCount(int count);
    int GetChildCount() const { return m_nChildCount; }
    // Child i; an index out of range is a program error (it throws).
    CBVObject& GetChild(int index);
    const CBVObject& GetChild(int index) const;
    CBVObject* GetParent() const { return m_pParent; }

    const char* m_pszType = "";     // static text: "Diagram", "Hand", ...
    QString m_strLabel;
    int m_nLabelFlags = 0;          // text-output style of the label
    QString m_strText;
    CRect m_rect;
    CRect m_rcAlt;                  // taken when the extent is recorded
    unsigned m_dwFlags = BVF_POSITION | BVF_SIZE;
    int m_nId = ID_INHERIT;
    int m_nItemIndex = -1;
    CPBNGame* m_pOwner = nullptr;

    // Back to the state of a default-made object; the objects of its
    // children stay for reuse.
    void Reset();

private:
    CBVObject* m_pParent = nullptr;
    // The first m_nChildCount are the children; the rest are kept objects.
    std::vector<std::unique_ptr<CBVObject>> m_children;
    int m_nChildCount = 0;
};

// The display bit of section id 0-8 in a board's display flags; 0 for a
// section without one (the Event section) and any other identifier.
unsigned SectionDisplayBit(int id);
