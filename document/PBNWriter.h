#pragma once
// Writing PBN text: the document's header and boards go into a CTextStore
// (CQuorvelDoc::WriteDocumentSafe, WriteDocument, WriteGame, WriteTag and
// WriteQVFlags in PBNWriter.cpp; WriteHeader with the header directives in
// HeaderDirectives.cpp). The store's purpose flags
// change what is written: an undo snapshot and a recovery copy keep every
// display bit and the stored optimum score; the source view shows the
// computed optimum score without storing it.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayList>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <atomic>
#include <unordered_map>
#include <unordered_set>

class CPBNGame;
class CQuorvelDoc;

// Purposes of a text store (CTextStore::SetPurposeFlags) that the writer
// reads; saving, the clipboard and OLE item data set none.
enum : int {
    STORE_PURPOSE_UNDO = 0x1,       // undo or redo snapshot
    STORE_PURPOSE_RECOVERY = 0x2,   // session recovery copy (always UTF-8)
    STORE_PURPOSE_SOURCE = 0x10,    // the View New PBN source window
};

// The clock that dates a written file (the "%Created" header line). Tests
// install a fixed one so that two writes of a document give the same bytes.
class CWriterClock
{
public:
    virtual ~CWriterClock() = default;
    virtual QDateTime Now() const = 0;

    // The installed clock's time, else the system's local time.
    static QDateTime CurrentTime();
    // Installs a clock (not owned); null goes back to the system clock.
    static void SetCurrent(const CWriterClock* clock) { s_installed.store(clock, std::memory_order_release); }

private:
    friend class ScopedWriterClock;
    static inline std::atomic<const CWriterClock*> s_installed{nullptr};
};

// Installs a clock for the lifetime of this object.
class ScopedWriterClock
{
public:
    explicit ScopedWriterClock(const CWriterClock& clock)
        : m_previous(CWriterClock::s_installed.exchange(&clock))
    {
    }
    ~ScopedWriterClock() { CWriterClock::s_installed.store(m_previous); }
    ScopedWriterClock(const ScopedWriterClock&) = delete;
    ScopedWriterClock& operator=(const ScopedWriterClock&) = delete;

private:
    const CWriterClock* m_previous;
};

// A time as the C library's "%c %z" writes it in the C locale, whatever the
// user's locale: "Thu Dec  5 09:43:07 2024 +0100".
QString FormatCreatedTime(const QDateTime& time);

// The charset the content-type line names for a store's code page:
// "UTF-8" for 65001, "UTF-16" for 1200, "ISO-8859-1" for any other.
QString CharsetName(int codePage);

// A Vulnerable value as written: "none", "ns", "ew", "all", "both", "-" and
// "love" (any case) become "None", "NS", "EW", "All", "All", "None", "None";
// any other value stays as it is.
QString NormalizeVulnerable(const QString& value);

// The session-recovery copy of a document, made again after each change:
// the bytes WriteDocumentSafe gives a recovery store, in pieces to be
// written one after another (the header, each board's text, the lines
// between them, the store's terminator). Each board's text is kept for the
// next copy, which formats again only the boards changed since: those the
// tag journal (CPBNGame::TagEpoch, TagChangeAt) names. A board freed is
// named there too, so that a new board at its address is never taken for
// it. The journal remembers only its last changes: Follow, called at each
// change, takes note of them before they are forgotten; when they are
// forgotten all the same, every board is formatted again. The pieces are
// never changed afterwards, so another thread may write them out.
class CRecoveryTexts
{
public:
    QByteArrayList Write(CQuorvelDoc& doc, const QString& recoveryState);
    // Formats ahead of the next copy up to count boards whose text is not
    // kept, or changed since it was, so that the first copy after a file
    // is opened does not format every board at once; true when every
    // board's text is kept.
    bool Prepare(CQuorvelDoc& doc, int count);
    // Takes note of the boards changed since the last call or copy.
    void Follow();
    // The boards the last Write or Prepare formatted.
    int Formatted() const { return m_nFormatted; }

private:
    // Brings every board's written marks up to date, then follows the journal.
    void UpdateMarks(CQuorvelDoc& doc);
    QByteArray Format(CPBNGame& game);

    std::unordered_map<const CPBNGame*, QByteArray> m_texts;
    std::unordered_set<const CPBNGame*> m_changed;
    std::uint64_t m_nEpoch = 0;     // the tag count the journal is followed up to; 0: no texts
    int m_nFormatted = 0;
};
