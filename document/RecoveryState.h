#pragma once
// Where the user was working, as a session's recovery copy records it in its
// "%RecoveryState" header line: the document's own path, whether it was
// modified, the current board, the selection, the scroll position and two
// document flags. The application keeps the state of its last recovery save
// to skip saves that would change nothing; the document keeps the state read
// from a recovery copy and applies it.

#include "model/TextSelection.h"

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <cstdint>

class CRecoveryState
{
public:
    // The version Format writes.
    static constexpr int kVersion = 3;
    // The document flags a state carries (not PBN content, layout file with boards).
    static constexpr std::uint32_t kDocFlagsMask = 0x1 | 0x20;

    // "3,modified,board,section,anchor,caret,heading seat,note,scrollX,
    // scrollY,0xFLAGS,\"path\"". The path is UTF-16 text; a double quote, a
    // backslash and the control characters in it are escaped with a
    // backslash, so that any path reads back exactly.
    QString Format() const;
    // Reads the text after "%RecoveryState " (versions 1 to 3); false, with
    // the state invalid, for any other version or a missing number. Only
    // the path may be missing (an empty path).
    bool Parse(QStringView text);

    // Equal when both are valid and both pristine, or every recorded field
    // agrees. An invalid state equals nothing, not even itself.
    bool operator==(const CRecoveryState& other) const;
    bool operator!=(const CRecoveryState& other) const { return !(*this == other); }

    bool m_bValid = false;
    QString m_strPath;              // the document's file; empty without one
    bool m_bModified = false;
    int m_nModStamp = 0;            // not in the text
    int m_nBoard = 0;
    CTextSelection m_selection;
    int m_nScrollX = 0;
    int m_nScrollY = 0;
    int m_nPristine = 0;            // one untouched board; not in the text
    std::uint32_t m_dwDocFlags = 0;
};

// A selection that selects nothing: no section, note or heading seat.
CTextSelection NoRecoverySelection();

// The state line of a recovery copy. A file that cannot be opened is left
// alone (false: another program may hold it). A readable file without a
// state line that parses is no recovery copy: it goes to the trash (false).
bool ReadRecoveryStateFromFile(const QString& path, CRecoveryState& state);
