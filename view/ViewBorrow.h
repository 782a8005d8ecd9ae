#pragma once
// Scope guards of the page and board layout: what a layout borrows from the
// document, the view and the output device goes back however the layout
// ends, exceptions included.

#include "document/QuorvelDoc.h"
#include "view/DrawText.h"
#include "view/LayoutContext.h"
#include "view/QVDC.h"
#include "view/ViewWindow.h"

#include <utility>

// Makes a board the document's current one for a while. Only the two
// members the renderers read change: nothing is selected, hinted, undone or
// saved for recovery.
class CBorrowBoard
{
public:
    explicit CBorrowBoard(CQuorvelDoc& doc)
        : m_doc(doc), m_pSavedGame(doc.m_pCurGame), m_nSavedIndex(doc.m_nCurGame)
    {
    }
    ~CBorrowBoard()
    {
        m_doc.m_pCurGame = m_pSavedGame;
        m_doc.m_nCurGame = m_nSavedIndex;
    }
    CBorrowBoard(const CBorrowBoard&) = delete;
    CBorrowBoard& operator=(const CBorrowBoard&) = delete;

    void Set(int index)
    {
        m_doc.m_pCurGame = m_doc.GetGame(index);
        m_doc.m_nCurGame = m_doc.m_pCurGame ? index : -1;
    }
    int GetSavedIndex() const { return m_nSavedIndex; }

private:
    CQuorvelDoc& m_doc;
    CPBNGame* m_pSavedGame;
    int m_nSavedIndex;
};

// Restores a value when the scope ends.
template <typename T>
class CRestoreValue
{
public:
    explicit CRestoreValue(T& value) : m_value(value), m_saved(value) {}
    CRestoreValue(T& value, T newValue) : m_value(value), m_saved(std::exchange(value, std::move(newValue))) {}
    ~CRestoreValue() { m_value = std::move(m_saved); }
    CRestoreValue(const CRestoreValue&) = delete;
    CRestoreValue& operator=(const CRestoreValue&) = delete;

private:
    T& m_value;
    T m_saved;
};

// One save of an output device's state. Restore() goes back to it (a PDF
// level mismatch throws); a scope left without Restore() (an exception)
// goes back quietly, so the device's saves stay balanced.
class COutputSave
{
public:
    explicit COutputSave(CQVDC* dc) : m_pDC(dc), m_nLevel(dc ? dc->SaveDC() : 0) {}
    ~COutputSave()
    {
        if (!m_pDC)
            return;
        try {
            m_pDC->RestoreDC(m_nLevel);
        } catch (...) {
            // Unwinding already: the first failure is the one reported.
        }
    }
    COutputSave(const COutputSave&) = delete;
    COutputSave& operator=(const COutputSave&) = delete;

    void Restore()
    {
        CQVDC* dc = std::exchange(m_pDC, nullptr);
        if (dc)
            dc->RestoreDC(m_nLevel);
    }

private:
    CQVDC* m_pDC;
    int m_nLevel;
};

// Releases a layout's drawing-context devices when a pass ends, however it
// ends.
class CReleaseDCs
{
public:
    explicit CReleaseDCs(CLayoutContext& layout) : m_layout(layout) {}
    ~CReleaseDCs()
    {
        if (m_layout.m_pDrawText)
            m_layout.m_pDrawText->ReleaseDCs();
    }
    CReleaseDCs(const CReleaseDCs&) = delete;
    CReleaseDCs& operator=(const CReleaseDCs&) = delete;

private:
    CLayoutContext& m_layout;
};

// Ends a wait cursor however the work ends.
class CWaitCursor
{
public:
    explicit CWaitCursor(CViewWindow& window) : m_window(window) { m_window.BeginWaitCursor(); }
    ~CWaitCursor() { m_window.EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    CViewWindow& m_window;
};
