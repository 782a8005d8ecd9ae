#pragma once
// The background spelling check: the spelling checker once the application's
// loader has built it, the spelling switch, and the queue of text layouts
// laid out on the screen before the checker existed, checked one word per
// idle pass. The application owns the one instance and installs it; without
// one (batch runs, tests) nothing is checked. A layout leaves the queue when
// it is attached again or destroyed, and stands in it at most once.

#include "model/TextSelection.h"

#include <functional>
#include <vector>

class CQuorvelView;
class CSpellChecker;
class CTextLayout;

class CSpellQueue
{
public:
    CSpellQueue() = default;
    CSpellQueue(const CSpellQueue&) = delete;
    CSpellQueue& operator=(const CSpellQueue&) = delete;

    // The installed queue, null when none is.
    static CSpellQueue* Current();
    // Installs a queue (not owned); null removes it. Returns the one before.
    static CSpellQueue* SetCurrent(CSpellQueue* queue);

    // The checker the layouts check with; null until it exists.
    CSpellChecker* GetChecker() const { return m_pChecker; }
    void SetChecker(CSpellChecker* checker) { m_pChecker = checker; }
    // Whether spelling is switched on (the application's setting).
    bool IsSpellingOn() const { return m_isSpellingOn && m_isSpellingOn(); }
    void SetSpellingSwitch(std::function<bool()> isOn) { m_isSpellingOn = std::move(isOn); }

    // Appends a layout unless it is queued already.
    void Add(CTextLayout& layout);
    // Takes a layout out wherever it stands; when it was the head, the next
    // pass starts the next layout from its first word.
    void Remove(const CTextLayout& layout);
    bool Contains(const CTextLayout& layout) const;
    bool IsEmpty() const { return m_queue.empty(); }
    // Spelling switched off: the queue is dropped.
    void Clear();
    // One idle pass: checks the next word of the head layout when its board
    // is on the view's page (nothing while the view prints or shows full
    // screen); a finished layout, or one whose board is not shown, leaves the
    // queue. True when more idle time is wanted.
    bool CheckNextWord(CQuorvelView* view);

private:
    void ResetCursor();

    CSpellChecker* m_pChecker = nullptr;
    std::function<bool()> m_isSpellingOn;
    std::vector<CTextLayout*> m_queue;     // not owned
    CTextSelection m_cursor;               // the word position in the head layout
    bool m_bHeadStarted = false;
};
