/*
 * Keeps a tree of view objects whose rectangles and flags serve layout, bounds and hit tests.
 * Layout code builds downward through Init and AddChild, then sizes upward with UnionRect or
 * FitChildren. Identifier and owner lookups climb the parent links instead. The child count, not
 * the vector's size, says which children exist; objects beyond it wait for AddChild to reset and
 * reuse them.
 */
#include "view/BVObject.h"

#include "model/PBNGame.h"

#include <stdexcept>

namespace {

// Indexed by section id; the bits do not follow id order (id 2 gives 0x08, id 6 gives 0x01), so a
// shift cannot replace the table.
constexpr unsigned kSectionBits[9] = {0, 0x20, 0x08, 0x40, 0x10, 0x80, 0x01, 0x02, 0x04};

} // namespace

unsigned SectionDisplayBit(int id)
{
    return id >= 0 && id < 9 ? kSectionBits[id] : 0;
}

CBVObject::~CBVObject() = default;

// Flags are replaced, so BVF_HITTEST must be set afterwards. Text, label, owner and item index
// keep their values; only Reset clears those.
void CBVObject::Init(CBVObject* parent, int x, int y, int id, const char* typeName, int childCount)
{
    m_pParent = parent;
    m_rect.SetEmptyAt(x, y);
    m_dwFlags = BVF_POSITION | BVF_SIZE;
    m_nId = id;
    m_pszType = typeName ? typeName : "";
    SetChildCount(childCount);
}

void CBVObject::SetText(const QString& text)
{
    m_strText = text;
    m_dwFlags |= BVF_TEXT;
    if (!text.isEmpty()) {
        m_dwFlags &= ~BVF_SIZE;
    } else {
        m_rect.SetEmptyAt(m_rect.left, m_rect.top);
        m_dwFlags |= BVF_SIZE;
    }
}

// Only this rectangle moves: children and m_rcAlt keep their coordinates.
void CBVObject::MoveTo(int x, int y)
{
    const int width = m_rect.Width();
    const int height = m_rect.Height();
    m_rect = CRect{x, y, x + width, y + height};
    m_dwFlags |= BVF_POSITION;
}

void CBVObject::SetSize(int width, int height)
{
    m_rect.right = m_rect.left + width;
    m_rect.bottom = m_rect.top + height;
    m_dwFlags |= BVF_SIZE;
}

void CBVObject::SetMinRight(int width)
{
    m_rect.right = std::max(m_rect.right, m_rect.left + width);
}

// Takes an absolute coordinate, unlike SetMinRight, which takes a width measured from the left
// edge.
void CBVObject::SetMinBottom(int y)
{
    m_rect.bottom = std::max(m_rect.bottom, y);
}

void CBVObject::UnionRect(const CBVObject& other)
{
    if (other.m_rect.Width() > 0 || other.m_rect.Height() > 0)
        m_rect.Unite(other.m_rect);
}

CRect CBVObject::GetChildrenBounds(bool forHitTest, bool preAll) const
{
    CRect bounds{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    bool any = false;
    const CPBNGame* owner = forHitTest ? GetOwner() : nullptr;
    for (int i = 0; i < m_nChildCount; ++i) {
        const CBVObject* child = m_children[static_cast<std::size_t>(i)].get();
        CRect rect = forHitTest && (child->m_dwFlags & BVF_ALTRECT) ? child->m_rcAlt : child->m_rect;
        if (forHitTest && (child->m_dwFlags & BVF_SECTION) && !rect.IsEmpty()) {
            const unsigned bit = SectionDisplayBit(child->m_nId);
            const bool shown = bit != 0 && ((owner && (owner->m_dwFlags & bit)) || preAll);
            // One pixel of width keeps the section's height in the bounds: 100 to 400 becomes 100
            // to 101. Without an owner or preAll every section collapses.
            if (!shown)
                rect.right = rect.left + 1;
        }
        if (rect.Width() == 0 && rect.Height() == 0)
            continue;
        bounds.Unite(rect);
        any = true;
    }
    return any ? bounds : CRect{};
}

void CBVObject::FitChildren()
{
    m_rect = GetChildrenBounds(false);
    m_dwFlags |= BVF_POSITION | BVF_SIZE;
}

CBVObject* CBVObject::HitTest(CPoint point)
{
    // A miss here hides the whole subtree, so a child reaching outside its parent cannot be hit
    // there.
    if (!(m_dwFlags & BVF_HITTEST) || !m_rect.Contains(point))
        return nullptr;
    if (m_nChildCount == 0)
        return this;
    // The flag tested is that of the deepest hit, not of the direct child: a card inside a section
    // wins in pass 0, while a section hit on its bare area waits for pass 1, after all siblings
    // had their chance.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < m_nChildCount; ++i) {
            CBVObject* hit = m_children[static_cast<std::size_t>(i)]->HitTest(point);
            if (hit && (pass == 1 || !(hit->m_dwFlags & BVF_SECTION)))
                return hit;
        }
    }
    return this;
}

int CBVObject::GetId(bool inherit) const
{
    int id = m_nId;
    if (id >= 0 || !inherit)
        return id;
    for (const CBVObject* p = m_pParent; p; p = p->m_pParent) {
        id = p->m_nId;
        if (id >= 0)
            break;
    }
    return id;
}

CPBNGame* CBVObject::GetOwner() const
{
    for (const CBVObject* p = this; p; p = p->m_pParent) {
        if (p->m_pOwner)
            return p->m_pOwner;
    }
    return nullptr;
}

int CBVObject::GetIndexInParent() const
{
    if (!m_pParent)
        return -1;
    const auto& siblings = m_pParent->m_children;
    // A dropped child may still point to its parent, but lies beyond the count and gets -1.
    for (int i = 0; i < m_pParent->m_nChildCount; ++i) {
        if (siblings[static_cast<std::size_t>(i)].get() == this)
            return i;
    }
    return -1;
}

void CBVObject::Reset()
{
    m_pszType = "";
    if (!m_strLabel.isNull())
        m_strLabel = QString();
    m_nLabelFlags = 0;
    if (!m_strText.isNull())
        m_strText = QString();
    m_rect = CRect{};
    m_rcAlt = CRect{};
    m_dwFlags = BVF_POSITION | BVF_SIZE;
    m_nId = ID_INHERIT;
    m_nItemIndex = -1;
    m_pOwner = nullptr;
    m_pParent = nullptr;
    // Children are not reset here; their old contents stay until AddChild hands them out.
    m_nChildCount = 0;
}

CBVObject& CBVObject::AddChild()
{
    const std::size_t index = static_cast<std::size_t>(m_nChildCount);
    if (index < m_children.size())
        m_children[index]->Reset();
    else
        m_children.push_back(std::make_unique<CBVObject>());
    ++m_nChildCount;
    // A reset or new object is a fresh child but for its parent.
    CBVObject& child = *m_children[index];
    child.m_pParent = this;
    return child;
}

void CBVObject::SetChildCount(int count)
{
    // Starting from zero makes AddChild reuse slots from the first, so existing children lose
    // their contents even when the count is unchanged. A negative count leaves none.
    m_nChildCount = 0;
    m_children.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        AddChild();
}

CBVObject& CBVObject::GetChild(int index)
{
    if (index < 0 || index >= GetChildCount())
        throw std::out_of_range("CBVObject::GetChild");
    return *m_children[static_cast<std::size_t>(index)];
}

const CBVObject& CBVObject::GetChild(int index) const
{
    if (index < 0 || index >= GetChildCount())
        throw std::out_of_range("CBVObject::GetChild");
    return *m_children[static_cast<std::size_t>(index)];
}
