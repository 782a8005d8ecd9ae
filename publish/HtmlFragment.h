#pragma once
// The clipboard's HTML format: a short header with four byte offsets, then an
// XHTML page whose copied content lies between the "<!--StartFragment-->" and
// "<!--EndFragment-->" comments. The content is written by the XHTML writers
// through the ordinary store interface; this class adds the header, the
// markers and, on Close, the final offsets in place of their placeholders.

#include "model/TextStore.h"

#include <QtCore/QByteArray>

#include <array>
#include <cstdint>

class CQuorvelView;

class CHtmlFragment : public CTextStore
{
public:
    CHtmlFragment() = default;
    ~CHtmlFragment() override;
    CHtmlFragment(const CHtmlFragment&) = delete;
    CHtmlFragment& operator=(const CHtmlFragment&) = delete;

    // Header and page head, up to and including "<!--StartFragment-->". The
    // store writes UTF-8 into memory unless a file target is open already.
    void WriteHeader(CQuorvelView& view);
    // Ends the fragment and the page, patches the offsets, closes the store.
    void Close() override;
    // Closes and returns every byte written (no terminator).
    QByteArray GetData();

    // What the header says, once closed.
    std::uint32_t GetStartHTML() const { return m_nStartHTML; }
    std::uint32_t GetEndHTML() const { return m_nEndHTML; }
    std::uint32_t GetStartFragment() const { return m_nStartFragment; }
    std::uint32_t GetEndFragment() const { return m_nEndFragment; }

private:
    std::array<std::uint32_t, 4> m_nPos{};
    std::uint32_t m_nStartHTML = 0;
    std::uint32_t m_nEndHTML = 0;
    std::uint32_t m_nStartFragment = 0;
    std::uint32_t m_nEndFragment = 0;
    bool m_bOpen = false;       // header written, offsets not yet patched
    bool m_bClosed = false;
    int m_nDataLength = 0;      // bytes written before the store's terminator
};
