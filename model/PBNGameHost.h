#pragma once
// How a board reaches what sits above it: the document that resolves
// inherited tag values and holds the options, and the main view that edits
// texts in place. The app installs the real host; tests install fakes. With
// no host a board stands alone: its own values, no options, no edit.

#include <QtCore/QString>

#include <atomic>

class CLayoutContext;
class CPBNGame;
class CTextLayout;

class CPBNGameHost
{
public:
    virtual ~CPBNGameHost() = default;

    // The board's position in the document, -1 when it is not there.
    virtual int IndexOfGame(const CPBNGame* game) = 0;
    // The effective value of a tag for the board at that position, with the
    // document's inheritance rules applied.
    virtual QString GetTagValue(int tag, int boardIndex) = 0;
    // The document option that shows every commentary preformatted.
    virtual bool IsPreAllOn() = 0;
    // The layout the main view is editing in place, null when no edit is in
    // progress.
    virtual CTextLayout* GetEditingLayout() = 0;
    // Lays one layout out again so that its text and measurements are current.
    virtual void RefreshCommentaryField(CTextLayout& layout) = 0;
    // Page headers: the main view's page-header layout when the page it
    // shows carries this board's Event above its content; null otherwise.
    virtual CTextLayout* GetPageHeaderLayout(const CPBNGame* /*game*/) { return nullptr; }
    // The texts the main view's current output uses for a non-breaking space
    // and a minus sign in the par texts; the defaults are the characters
    // themselves (U+00A0, U+2212), as shown on the screen.
    virtual QString GetNonBreakingSpaceText() { return QString(QChar(0x00A0)); }
    virtual QString GetMinusText() { return QString(QChar(0x2212)); }

    // Document options read by the board operations. A board outside a
    // document has none of them on.
    virtual bool IsHidePlayedCardsOn() { return false; }
    virtual bool IsZarEvalOn() { return false; }
    virtual bool IsPBNPlayOn() { return false; }
    // Brings the drawing metrics of a layout context up to date and gives
    // its base font size in tenths of a point, its horizontal pixels per
    // inch and its zoom factor; false when there is no view to ask.
    virtual bool GetLayoutMetrics(CLayoutContext& /*context*/, int& /*fontSizeTenths*/, int& /*pixelsPerInch*/,
                                  double& /*zoom*/)
    {
        return false;
    }

    // The installed host, null when none.
    static CPBNGameHost* Current() { return s_installed.load(std::memory_order_acquire); }
    // Installs a host (not owned); null removes it.
    static void SetCurrent(CPBNGameHost* host) { s_installed.store(host, std::memory_order_release); }

private:
    friend class ScopedPBNGameHost;
    static inline std::atomic<CPBNGameHost*> s_installed{nullptr};
};

// Installs a host for the lifetime of this object.
class ScopedPBNGameHost
{
public:
    explicit ScopedPBNGameHost(CPBNGameHost& host)
        : m_previous(CPBNGameHost::s_installed.exchange(&host))
    {
    }
    ~ScopedPBNGameHost() { CPBNGameHost::s_installed.store(m_previous); }
    ScopedPBNGameHost(const ScopedPBNGameHost&) = delete;
    ScopedPBNGameHost& operator=(const ScopedPBNGameHost&) = delete;

private:
    CPBNGameHost* m_previous;
};
