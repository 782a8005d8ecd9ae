#pragma once
// The PBN reader's modes and the state it keeps while reading one text. The
// reader itself is CQuorvelDoc::ReadPbn (PBNReader.cpp): it drives CLex in
// PBN mode, stores boards, tags, sections, notes, annotations and commentary
// through the board record, and keeps the "%" lines it does not know.

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <cstdint>

class CPBNGame;

// What the reader is reading for; it decides what is kept.
enum : int {
    PBN_READ_FILE = 0,          // opening a file
    PBN_READ_OLE_STREAM = 1,    // an OLE stream: the first board only
    PBN_READ_SNAPSHOT = 2,      // restoring an undo or redo snapshot
    PBN_READ_INSERT = 3,        // inserting pasted or dropped boards
    PBN_READ_COMMAND = 4,       // ParseGameFlags only: a board made by a command
    PBN_READ_FRAGMENT = 5,      // ParsePbnFragment: typed auction or play text
    PBN_READ_LAYOUT = 6,        // a layout file: the header only
    PBN_READ_SECONDARY = 7,     // filling a secondary document
};

// Header directives whose presence changes the defaults at the end of a read.
enum : std::uint32_t {
    SEEN_CENTER = 0x1,
    SEEN_FLOAT = 0x2,
    SEEN_SHOW_HCP = 0x4,
    SEEN_JUSTIFY_TEXT = 0x8,
    SEEN_ALL_PREFORMATTED = 0x10,
    SEEN_SHOW_VALUES = 0x20,        // ShowBoardLabels or ShowCardTable
    SEEN_TITLE = 0x40,              // a hand-record title directive other than the logo
    SEEN_TITLE_BOX_TEXT = 0x80,
    SEEN_LAST_PAGE_TEXT = 0x100,
};

// One record per read.
struct CPBNReaderState
{
    CPBNGame* m_pGame = nullptr;    // the board being read, null between boards
    int m_nLastTag = -1;            // the tag last read; -1: commentary goes to the board
    int m_nNoteTarget = -1;         // the last tag that was not Note or QVNote
    bool m_bInHeader = true;        // no token but "%" lines read yet
    int m_nBoards = 0;              // boards read
    qsizetype m_nBoardStart = 0;    // where the board being read begins in the text
    bool m_bBoardTagSeen = false;   // the board being read has had its Board tag
    bool m_bCommentarySeen = false; // commentary was attached to the board being read

    // QVFlags "##": inheritance active for the rest of the read, and the
    // flags of the board before.
    bool m_bFlagsInherited = false;
    std::uint32_t m_dwPrevFlags = 0x1F;

    int m_nPipNoHide = 0;           // the legacy PipNoHide value
    std::uint32_t m_dwSeen = 0;     // SEEN_ bits
    QString m_strTitleBoxText;      // concatenated TitleBoxText lines
    QString m_strLastPageText;      // concatenated LastPageText lines

    int m_nParseErrors = 0;         // parse errors counted in this read
};
