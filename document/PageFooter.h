#pragma once
// The page footers of a document: one footer for every page, or one for odd
// and one for even pages, and optionally one for the first page; each footer
// has a left, a centre and a right part. The parts hold field codes that the
// page renderer expands, with line breaks held as backslash and "n". The PBN
// header carries them as the PageFooter and PageFooterFlags directives.

#include <QtCore/QString>

#include <array>
#include <cstdint>

class CPageFooterData
{
public:
    // Flags (m_dwFlags).
    enum : std::uint32_t {
        PFF_ODD_EVEN = 0x1,     // different footers for odd and even pages
        PFF_FIRST_PAGE = 0x2,   // a different footer for the first page
    };

    // Footer kinds: all pages (odd pages with PFF_ODD_EVEN), even pages, the
    // first page. Positions: left, centre, right.
    enum : int {
        KIND_ALL = 0,
        KIND_EVEN = 1,
        KIND_FIRST = 2,
        KIND_COUNT = 3,
        POSITION_COUNT = 3,
        TEXT_COUNT = KIND_COUNT * POSITION_COUNT,
    };

    CPageFooterData() = default;
    CPageFooterData(const CPageFooterData&) = default;
    CPageFooterData& operator=(const CPageFooterData&) = default;
    virtual ~CPageFooterData() = default;

    bool operator==(const CPageFooterData& other) const
    {
        return m_dwFlags == other.m_dwFlags && m_strTexts == other.m_strTexts;
    }

    // No flags and nine empty texts.
    void Clear()
    {
        m_dwFlags = 0;
        for (QString& text : m_strTexts)
            text.clear();
    }

    static bool IsValidPart(int kind, int position)
    {
        return kind >= 0 && kind < KIND_COUNT && position >= 0 && position < POSITION_COUNT;
    }

    // The text of a footer part; empty outside the nine parts.
    QString GetText(int kind, int position) const
    {
        return IsValidPart(kind, position) ? m_strTexts[std::size_t(kind * POSITION_COUNT + position)] : QString();
    }
    // Stores the text of a footer part; a part outside the nine is ignored.
    void SetText(int kind, int position, const QString& text)
    {
        if (IsValidPart(kind, position))
            m_strTexts[std::size_t(kind * POSITION_COUNT + position)] = text;
    }

    std::uint32_t m_dwFlags = 0;
    std::array<QString, TEXT_COUNT> m_strTexts;    // element 3 x kind + position
};
