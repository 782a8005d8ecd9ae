/*
 * Works through queued text layouts in the background, one word per call and front layout first.
 * CheckNextWord drives the work, while the cursor and its started flag remember how far the head
 * has got. Both belong to the head alone, so every change of head must reset them.
 */
#include "view/SpellQueue.h"

#include "model/TextLayout.h"
#include "view/QuorvelView.h"
#include "view/TextLayoutState.h"
#include "view/ViewWindow.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<CSpellQueue*> g_pSpellQueue{nullptr};

} // namespace

CSpellQueue* CSpellQueue::Current()
{
    return g_pSpellQueue.load(std::memory_order_acquire);
}

CSpellQueue* CSpellQueue::SetCurrent(CSpellQueue* queue)
{
    return g_pSpellQueue.exchange(queue, std::memory_order_acq_rel);
}

void CSpellQueue::Add(CTextLayout& layout)
{
    if (Contains(layout))
        return;
    m_queue.push_back(&layout);
    // An event wakes the idle work that may have gone to sleep with the
    // queue empty.
    if (m_queue.size() == 1 && QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
}

bool CSpellQueue::Contains(const CTextLayout& layout) const
{
    return std::find(m_queue.begin(), m_queue.end(), &layout) != m_queue.end();
}

void CSpellQueue::Remove(const CTextLayout& layout)
{
    const auto found = std::find(m_queue.begin(), m_queue.end(), &layout);
    if (found == m_queue.end())
        return;
    // Only the head has progress to lose; taking out a later layout leaves the word position
    // valid. The test comes before the erase, which invalidates the iterator.
    if (found == m_queue.begin())
        ResetCursor();
    m_queue.erase(found);
}

void CSpellQueue::Clear()
{
    // Swapping with a temporary also releases the storage, which clear() would keep.
    std::vector<CTextLayout*>().swap(m_queue);
    ResetCursor();
}

void CSpellQueue::ResetCursor()
{
    m_cursor = CTextSelection{};
    m_bHeadStarted = false;
}

bool CSpellQueue::CheckNextWord(CQuorvelView* view)
{
    if (m_queue.empty())
        return false;
    CTextLayout& head = *m_queue.front();
    if (!m_bHeadStarted) {
        // The cursor takes the layout's place in its board (any section,
        // the Event's 0 included).
        ResetCursor();
        m_cursor.m_nSection = head.m_nKind;
        m_cursor.m_nNote = head.m_nNote;
        m_bHeadStarted = true;
    }
    // Leaving here keeps the head and its cursor, so a later pass resumes at the same word.
    if (!view || !m_pChecker || view->m_pPrintInfo || view->m_nOutputMode != CQuorvelView::OUTPUT_SCREEN
        || (view->m_viewFlags & VF_FULL_SCREEN))
        return false;

    if (view->FindPageSlot(head.m_pGame) >= 0) {
        CTextLayoutState& state = CTextLayoutState::Of(head);
        // Set on every pass, so a checker changed through SetChecker applies from the next word.
        state.m_env.m_pSpellChecker = m_pChecker;
        if (state.SpellCheckNextWord(m_cursor))
            return true;
        // Checked to its end: the page shows its marks.
        if (state.m_nMisspelled > 0)
            view->GetWindow().Invalidate();
        view->UpdateSpellingStatus();
    }
    m_queue.erase(m_queue.begin());
    ResetCursor();
    return !m_queue.empty();
}
