#pragma once
// Shows the wait cursor for the life of the object, when asked to: the board
// selector's refill of a long document asks, a short one does not. Only the
// object that began the wait cursor ends it.

class CQVWaitCursor
{
public:
    explicit CQVWaitCursor(bool start = true);
    ~CQVWaitCursor();
    CQVWaitCursor(const CQVWaitCursor&) = delete;
    CQVWaitCursor& operator=(const CQVWaitCursor&) = delete;

    bool Started() const { return m_bStarted; }

private:
    bool m_bStarted = false;
};
