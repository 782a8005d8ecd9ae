#pragma once
// CLex splits a UTF-16 text held in memory into tokens. In PBN mode it knows
// the PBN lexical rules (words, quoted strings, ';' and '{}' comments, the
// empty line that ends a board, the special tokens of tags, sections, notes
// and annotations); in any other mode it splits the text into fields at a set
// of delimiter characters. It scans the caller's text in place: a PBN token is
// a view into the text, a field (which drops line ends) is built in one reused
// buffer, so reading a token allocates nothing and copies nothing in PBN mode.
//
// The text is a pointer and an explicit length: no terminator is needed and a
// NUL inside the text is an ordinary character. The caller keeps the text alive
// and unchanged while lexing. Positions are indices into the text.
//
// This file depends on Qt Core and the standard library only: the search
// filter library compiles it in as well.

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <memory>

class CLex
{
public:
    // Lexer modes: PBN, or anything else for delimited fields.
    enum Mode {
        modeFields = 0,
        modePbn = 1,
    };

    // Results of GetToken and SkipLine.
    enum Kind {
        kindToken = 0,     // a word, a string or a field
        kindInitial = 1,   // nothing read yet, or a line skipped
        kindEnd = 2,       // end of the text
        kindEmptyLine = 3, // an empty line (PBN: the end of a board)
        kindComment = 4,   // a ';' or '{}' comment, without its delimiters
        kindSpecial = 5,   // '[', ']', '%', '*', "!?" runs, "$12", "=1", "^S", ...
    };

    CLex(int mode = modePbn, QStringView text = QStringView());
    // The lexer keeps no copy of the text: a temporary string cannot be given.
    CLex(int mode, QString&& text) = delete;
    virtual ~CLex();
    CLex(const CLex&) = delete;
    CLex& operator=(const CLex&) = delete;

    // Restarts at the beginning of a text, in the given mode, with relaxed
    // words off. The delimiter set is kept.
    void Reset(QStringView text, int mode);
    void Reset(QString&& text, int mode) = delete;

    // Reads the next token and returns its kind. In field mode a doubled
    // delimiter is read as one literal delimiter when doubledDelimiter is set.
    int GetToken(bool doubledDelimiter = false);

    // PBN mode: reads the next token as GetToken would, but only when it is
    // a word of ASCII characters after blanks, tabs and line ends that end
    // no board (the common case inside a section), and returns true. For
    // anything else it reads nothing, returns false and leaves the token to
    // GetToken.
    bool GetPlainWord();
    // Reads words as GetPlainWord does, up to max of them, into words (views
    // into the text), and returns how many; the last is the lexer's token.
    qsizetype GetPlainWords(QStringView* words, qsizetype max);

    // Field mode: the delimiter set.
    void AddDelimiter(QChar ch);
    // Removes ch from the delimiter set. When the last field ended with ch, the
    // position moves past the next delimiter still in the set (or to the end).
    void RemoveDelimiterAndResync(QChar ch);

    // Look-ahead helpers of the PBN reader.
    // True when only white space lies between the position and the next CR, LF
    // or the end of the text.
    bool IsRestOfLineBlank() const;
    // True when only blanks, CR, LF and '-' lie between the position and a '['
    // or the end of the text.
    bool IsAtSectionEnd() const;
    // Moves past the next line feed (kind 1) or to the end of the text (kind 2);
    // returns the kind.
    int SkipLine();
    // Skips blanks and tabs and reads a decimal number (0 when there are no
    // digits; a value too large for int gives INT_MAX).
    int ReadNumber();
    // The text from the position, leading blanks skipped, up to the next CR, LF
    // or the end. The position does not move.
    QString RestOfLine() const;
    // The first double-quoted string on the rest of the line, a backslash taking
    // the next character literally. The position does not move.
    QString GetQuotedString() const;
    // Skips white space and returns the next character, advancing past it; NUL
    // at the end of the text.
    QChar GetChar();

    // The last token: its text (escapes of strings and comments kept), kind and
    // where its first character (or the opening delimiter of a string or
    // comment) stands in the text.
    QStringView Token() const { return QStringView(m_pToken, m_nTokenLen); }
    QString TokenString() const { return Token().toString(); }
    // The token text with a terminating NUL (a PBN token is copied into the
    // buffer for it, on demand).
    const char16_t* TokenBuffer() const;
    qsizetype TokenLength() const { return m_nTokenLen; }
    int Kind() const { return m_nKind; }
    // The last token is a string or a '{}' comment whose closing delimiter
    // was not found: a string ended at its line's end, a comment at the end
    // of the text.
    bool IsTokenUnclosed() const { return m_bUnclosed; }
    qsizetype TokenStart() const { return m_nTokenStart; }

    // The text and the read position. SetPosition moves the position (to read a
    // token again, or to skip text); it is clamped to the text.
    QStringView Text() const { return QStringView(m_pTextStart, m_nTextLen); }
    qsizetype Position() const { return m_nPos; }
    void SetPosition(qsizetype pos);
    bool AtEnd() const { return m_nPos >= m_nTextLen; }

    // The 1-based line number and the start of that line. Line feeds passed by
    // a call are counted at the start of the next one, so these describe the
    // line on which the previous token ended.
    int LineNumber() const { return m_nLine; }
    qsizetype LineStart() const { return m_nLineStart; }

    // Field mode: the delimiter that ended the last field (NUL otherwise).
    QChar LastDelimiter() const { return m_chLastDelimiter; }
    QStringView Delimiters() const { return m_strDelimiters; }

    int Mode() const { return m_nMode; }
    // PBN mode: words are runs of any printable character except "[]{};\"%"
    // and white space, instead of letters, digits, '_' and '-'. Reset turns it
    // off.
    bool RelaxedWords() const { return m_bRelaxedWords; }
    void SetRelaxedWords(bool relaxed) { m_bRelaxedWords = relaxed; }

    // White space as the lexer sees it (the UTF-8 locale's iswspace).
    static bool IsSpace(char16_t ch);
    // Whether a character (a whole code point) continues a word under the
    // strict or the relaxed rule; writers quote text that is not all such.
    static bool IsWordChar(char32_t ch, bool relaxed);

private:
    char16_t At(qsizetype i) const { return m_pTextStart[i]; }
    void PassLineFeed(qsizetype after);
    void ApplyPendingLines();
    void Append(char16_t ch);
    void Reserve(qsizetype length) const;
    // The token is the text from from to to.
    void SetTokenRange(qsizetype from, qsizetype to)
    {
        m_pToken = m_pTextStart + from;
        m_nTokenLen = to - from;
    }
    // A plain word from start to end taken as the token, the lexer standing
    // after it.
    void TakePlainWord(qsizetype start, qsizetype end)
    {
        m_chLastDelimiter = QChar();
        m_bUnclosed = false;
        m_nKind = kindToken;
        m_nTokenStart = start;
        m_nPos = end;
        SetTokenRange(start, end);
    }
    void Terminate();
    void ReadWord();
    qsizetype CharLength(qsizetype i) const;
    bool IsWordCharAt(qsizetype i, qsizetype& length) const;
    void ReadDelimited(char16_t close);
    void ReadLineComment();
    void ReadField(bool doubledDelimiter);
    void ReadSpecial();

    int m_nLine = 1;
    int m_nMode = modePbn;
    qsizetype m_nPos = 0;
    qsizetype m_nTokenStart = -1;
    const char16_t* m_pTextStart = nullptr;
    qsizetype m_nTextLen = 0;
    qsizetype m_nLineStart = 0;
    qsizetype m_nPendingLineStart = -1; // -1: no line feed passed since the last call
    int m_nPendingLines = 0;             // line feeds passed since the last call
    int m_nTokensOnLine = 0;
    QChar m_chLastDelimiter;
    int m_nKind = kindInitial;
    bool m_bRelaxedWords = false;
    bool m_bUnclosed = false;
    QString m_strDelimiters;
    // A field is built in the buffer; a PBN token's text is copied there only
    // when TokenBuffer asks for it terminated.
    mutable std::unique_ptr<char16_t[]> m_pBuffer;
    mutable qsizetype m_nCapacity = 0;
    const char16_t* m_pToken = nullptr;     // the token: into the text or the buffer
    qsizetype m_nTokenLen = 0;
};
