#pragma once
// The one output sink for text: PBN and recovery files, undo snapshots,
// clipboard data, HTML pages and reports are written through a CTextStore.
// A store converts UTF-16 text to its code page and writes it either into a
// growing memory buffer or into a new disk file, counting bytes, characters
// and lines. A character the code page cannot hold throws
// CTextStoreException, so that the caller can start again in UTF-8.
//
// The store is a small handle to a shared state: copies of a handle share the
// buffer, and the last handle to go frees it. The state also carries the
// metadata of an undo snapshot (label, selections and a few numbers).
// Handles are made, copied and destroyed on the UI thread only.

#include "model/TextSelection.h"
#include "platform/Exceptions.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <concepts>
#include <cstdint>
#include <type_traits>

class QFileDevice;

// A character could not be represented in the store's code page.
class CTextStoreException : public CException
{
public:
    QString GetErrorMessage() const override;
};

namespace TextStoreArgs {

// Printf arguments become text before they reach QString::arg; numbers are
// written without regard to the locale.
inline const QString& ToArg(const QString& text) { return text; }
inline QString ToArg(QStringView text) { return text.toString(); }
inline QString ToArg(QLatin1String text) { return QString(text); }
inline QString ToArg(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString ToArg(QChar ch) { return QString(ch); }
inline QString ToArg(char16_t ch) { return QString(QChar(ch)); }

template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t>
             && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>)
QString ToArg(T value)
{
    return QString::number(value);
}

} // namespace TextStoreArgs

// What an edit of one commentary did, held by an undo step in place of a
// written snapshot: characters [at, at + inserted) of the tag's stored text
// stand where removed stood, and the tag's flags and the board's flags were
// tagFlags and boardFlags.
struct CTextChange
{
    int tag = -2;       // none (-1 is the board comment)
    qsizetype at = 0;
    QString removed;
    qsizetype inserted = 0;
    std::uint32_t tagFlags = 0;
    std::uint32_t boardFlags = 0;
};

// The change that turns before into after: what the two have in common at
// their start and at their end stays out of it. The flags are left at 0.
CTextChange TextChangeBetween(QStringView before, QStringView after);
// first and then, made one after the other, as one change; now is the text
// after both. The flags are first's, those from before both.
CTextChange ComposeTextChanges(const CTextChange& first, const CTextChange& then, QStringView now);

class CTextStore
{
public:
    // Store flags.
    enum : int {
        kOwnsArchive = 0x1,
        kOwnsFile = 0x2,
        kTerminatorWritten = 0x4,
        kCheckAnsi = 0x10,      // convert through the ANSI code page (see Write)
    };

    CTextStore() = default;
    CTextStore(const CTextStore& other);
    CTextStore(CTextStore&& other) noexcept;
    CTextStore& operator=(const CTextStore& other);
    CTextStore& operator=(CTextStore&& other) noexcept;
    // The last handle frees the state; an unfinished disk file is discarded
    // and whatever file was at its path stays as it was.
    virtual ~CTextStore();

    // Creates the shared state when the handle has none.
    void EnsureBuffer();

    // Makes a memory buffer the target unless a target is already open.
    // initialSize > 0 allocates that much up front (std::bad_alloc on failure).
    void OpenMemory(int initialSize = 0);

    // Makes a new disk file at path the target. The text goes to a temporary
    // file beside it that replaces the file only when Close succeeds, so no one
    // else sees or shares the file while it is written. On failure returns
    // false and fills *error (when given).
    bool OpenFile(const QString& path, CFileException* error);

    // Converts text to the code page and writes it; a character the code page
    // cannot hold throws CTextStoreException and nothing of the text is written.
    void Write(QStringView text);
    void Write(const QString& text) { Write(QStringView(text)); }

    // Formats in the QString::arg style ("%1", "%2", ...; one pass, so text in
    // the arguments is never read as a marker) and writes the result. The
    // format must be a literal of the caller, never text from a file.
    template <typename... Args>
    void Printf(const QString& format, const Args&... args)
    {
        if constexpr (sizeof...(Args) == 0)
            Write(format);
        else
            Write(format.arg(TextStoreArgs::ToArg(args)...));
    }

    // Turns an open memory target written so far in Windows-1252 into
    // UTF-8 where it lies: the output before the byte position is replaced
    // by head's (a closed memory store in UTF-8, its terminator left out),
    // the output from the position on is converted, and the store goes on
    // in UTF-8. The counts become those of writing head and then the text
    // from the position again. False, with nothing changed, for any other
    // target or code page, a store that checks ANSI, or a position outside
    // the output.
    bool ContinueInUtf8(int position, const CTextStore& head);

    // Writes bytes as they are; the byte count grows also without a target.
    // Without a state nothing happens.
    void WriteBytes(const char* bytes, int count);
    void WriteBytes(QByteArrayView bytes);

    // Writes one NUL character (2 bytes in UTF-16), once per state.
    void WriteTerminator();

    // Finishes the target: a memory buffer gets its terminator and stays
    // readable through GetBuffer; a disk file replaces the file at its path.
    // Throws CFileException when the file could not be written completely,
    // leaving the earlier file untouched. A second Close does nothing.
    virtual void Close();

    // Bytes written (after Close: the target's length).
    int GetLength() const;
    // Bytes in the open target at the current position.
    int GetCurrentLength();

    // Starts the output again: empties the target and zeroes the byte and line
    // counts (the character count and the terminator flag stay).
    void Rewind();

    void SetSelection(const CTextSelection& selection);
    // Stores a menu text: single '&' mnemonic markers go, "&&" stays doubled.
    void SetLabel(const QString& menuText);

    // Replaces the content of an open file with the closed memory store's
    // bytes, without the NUL characters at their end.
    void CopyToFile(QFileDevice& file);

    [[noreturn]] static void ThrowException();

    // The bytes of a closed memory store, terminator included; null before.
    QByteArray GetBuffer() const;
    // Hands bytes taken from GetBuffer back when they are done with, as room
    // for the next memory store of this thread to write into.
    static void KeepRoom(QByteArray bytes) noexcept;

    // Snapshot and output settings. Setters create the state when needed.
    int GetKind() const;
    void SetKind(int kind);
    int GetBoardIndex() const;
    void SetBoardIndex(int index);
    int GetRedoBoardIndex() const;
    void SetRedoBoardIndex(int index);
    CTextSelection GetSelectionBefore() const;
    void SetSelectionBefore(const CTextSelection& selection);
    CTextSelection GetSelectionAfter() const;
    int GetModStamp() const;
    void SetModStamp(int stamp);
    QString GetLabel() const;
    int GetPurposeFlags() const;
    void SetPurposeFlags(int flags);
    // 1200 UTF-16LE, 65001 UTF-8, 0 and 1252 Windows-1252. Any other code
    // page makes every Write throw CTextStoreException, so that the caller
    // writes again in UTF-8.
    int GetCodePage() const;
    void SetCodePage(int codePage);
    QStringList GetUserWords() const;
    void SetUserWords(const QStringList& words);
    void AddUserWord(const QString& word);
    // The change a text step holds (an empty one for any other store).
    const CTextChange& GetTextChange() const;
    void SetTextChange(CTextChange change);
    int GetLineCount() const;
    int GetCharCount() const;
    int GetStoreFlags() const;
    void SetCheckAnsi(bool check);

protected:
    // For writers that patch their own output once it is complete.
    bool IsMemoryTarget() const;
    // Writes bytes over earlier output at a byte offset, then moves back to
    // the end; the counts do not change. The range must lie inside the output.
    void OverwriteBytes(int position, QByteArrayView bytes);

private:
    struct CState;

    void Release() noexcept;
    void WriteRaw(const char* bytes, qint64 count);

    CState* m_pState = nullptr;
};
