#pragma once
// The messages of a board check: each has a severity (1 information, 2
// problem, 3 error), a code that also names its help topic, and a text.

#include "platform/Format.h"

#include <QtCore/QString>
#include <vector>

class CTextStore;

class CValReport
{
public:
    enum : int {
        SeverityInfo = 1,
        SeverityProblem = 2,
        SeverityError = 3,
    };

    struct CValItem {
        int m_nSeverity = SeverityProblem;
        int m_nCode = 0;
        QString m_strText;   // without trailing CR and LF
        bool operator==(const CValItem&) const = default;
    };

    // Appends a message; trailing CR and LF characters are dropped.
    void Add(int code, const QString& text, int severity);

    // Formats a message of the program's own (printf style) with severity 2.
    template <typename... Args>
    void AddFormat(int code, const char* format, const Args&... args)
    {
        Add(code, FormatString(format, args...), SeverityProblem);
    }

    // Appends text to the last message; nothing when there is none.
    void AppendToLast(const QString& text);
    template <typename... Args>
    void AppendToLastFormat(const char* format, const Args&... args)
    {
        AppendToLast(FormatString(format, args...));
    }

    // Every message's text followed by CR LF.
    void WriteTo(CTextStore& store) const;

    bool IsEmpty() const { return m_items.empty(); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    const CValItem& GetItem(int i) const { return m_items[static_cast<size_t>(i)]; }
    // The highest severity of any message, 0 when there is none.
    int GetMaxSeverity() const;
    // Whether a message with the code was added.
    bool HasCode(int code) const;
    void RemoveAll() { m_items.clear(); }

    std::vector<CValItem> m_items;
};
