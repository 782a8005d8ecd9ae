/*
 * Collects the messages of a check in the order they are added and answers questions about them.
 * Stored texts have no line ends at their tail, so WriteTo can close each message with exactly one
 * CR LF.
 */
#include "model/ValReport.h"

#include "model/TextStore.h"

namespace {

void ChopLineEnds(QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && (text[n - 1] == u'\r' || text[n - 1] == u'\n'))
        --n;
    text.truncate(n);
}

} // namespace

void CValReport::Add(int code, const QString& text, int severity)
{
    CValItem item;
    item.m_nSeverity = severity;
    item.m_nCode = code;
    item.m_strText = text;
    ChopLineEnds(item.m_strText);
    m_items.push_back(std::move(item));
}

void CValReport::AppendToLast(const QString& text)
{
    if (m_items.empty())
        return;
    // The stored text has lost its line end, so the addition continues the same line: "ab\r\n"
    // followed by "cd\r\n" becomes "abcd".
    QString& last = m_items.back().m_strText;
    last += text;
    ChopLineEnds(last);
}

void CValReport::WriteTo(CTextStore& store) const
{
    for (const CValItem& item : m_items)
        store.Write(item.m_strText + QStringLiteral("\r\n"));
}

int CValReport::GetMaxSeverity() const
{
    int worst = 0;
    for (const CValItem& item : m_items)
        worst = std::max(worst, item.m_nSeverity);
    return worst;
}

bool CValReport::HasCode(int code) const
{
    for (const CValItem& item : m_items)
        if (item.m_nCode == code)
            return true;
    return false;
}
