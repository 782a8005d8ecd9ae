/*
 * Builds the clipboard's HTML text in two passes, since the offsets in the header are unknown
 * until the page is complete. WriteHeader emits ten-digit placeholders and remembers where each
 * begins, then the page head; the caller writes its content through the store, and Close finishes
 * the page and overwrites the placeholders in place. WriteHeader must therefore come before the
 * content, and Close or GetData after it.
 */
#include "publish/HtmlFragment.h"

#include "publish/HtmlDocument.h"

#include <algorithm>
#include <cstdio>

namespace {

// The order must match the values array in Close, as both are indexed by k.
const char* const kHeaderNames[4] = {"StartHTML", "EndHTML", "StartFragment", "EndFragment"};

} // namespace

CHtmlFragment::~CHtmlFragment() = default;

void CHtmlFragment::WriteHeader(CQuorvelView& view)
{
    m_nPos = {};
    m_nStartHTML = m_nEndHTML = m_nStartFragment = m_nEndFragment = 0;
    OpenMemory(1024);
    SetCodePage(65001);
    Write(QStringLiteral("Version:0.9\r\n"));
    for (int k = 0; k < 4; ++k) {
        Write(QString::fromLatin1(kHeaderNames[k]) + u':');
        m_nPos[std::size_t(k)] = static_cast<std::uint32_t>(GetLength());
        Write(QStringLiteral("0000000000\r\n"));
    }
    m_nStartHTML = static_cast<std::uint32_t>(GetLength());
    m_bOpen = true;
    m_bClosed = false;
    CHtmlDocument(view).WriteHtmlHead(*this, nullptr, HWF_BODY_ONLY | HWF_LEAVE_OPEN | HWF_CURRENT_ONLY, nullptr);
    Write(QStringLiteral("<!--StartFragment-->"));
    m_nStartFragment = static_cast<std::uint32_t>(GetLength());
}

void CHtmlFragment::Close()
{
    if (m_bOpen) {
        m_bOpen = false;
        m_nEndFragment = static_cast<std::uint32_t>(GetLength());
        Write(QStringLiteral("<!--EndFragment-->\r\n</body>\r\n</html>\r\n"));
        m_nEndHTML = static_cast<std::uint32_t>(GetLength());
        const std::uint32_t values[4] = {m_nStartHTML, m_nEndHTML, m_nStartFragment, m_nEndFragment};
        for (int k = 0; k < 4; ++k) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%010u", static_cast<unsigned>(values[k]));
            // Ten digits hold the largest 32-bit value, 4294967295, so the patch covers its
            // placeholder exactly and no recorded offset shifts.
            OverwriteBytes(static_cast<int>(m_nPos[std::size_t(k)]), QByteArrayView(digits, 10));
        }
    }
    if (!m_bClosed) {
        m_bClosed = true;
        m_nDataLength = GetLength();
    }
    CTextStore::Close();
}

QByteArray CHtmlFragment::GetData()
{
    Close();
    QByteArray data = GetBuffer();
    // The buffer ends with the store's terminator; the data are the bytes
    // written.
    data.truncate(std::min<qsizetype>(data.size(), m_nDataLength));
    return data;
}
