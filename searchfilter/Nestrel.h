#pragma once
// CNestrel, the search filter of .pbn files: a host hands it a file
// (IPersistFile) or a stream (IPersistStream), and IFilter gives back the
// searchable text as a sequence of chunks of the search contents property:
// the values of the tags that name people, places and events, the holdings
// of each deal, and the commentary. The bytes are decoded by the charset
// rules of the program's own reader and split into tokens by its lexer.
//
// One object serves one file at a time; its methods take no lock. No
// exception leaves a method: failures are answered as HRESULT values.

#include "searchfilter/NestrelCom.h"

#include "model/Lex.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <atomic>
#include <memory>

class CFileStream;
class CFileTextPieces;

// The current chunk: its description, its value and the text the value
// points at.
class CFilterChunk
{
public:
    CFilterChunk();
    ~CFilterChunk();
    CFilterChunk(const CFilterChunk&) = delete;
    CFilterChunk& operator=(const CFilterChunk&) = delete;

    // Makes a text chunk of the search contents property.
    void SetText(QString text);
    // Empties the chunk; it is no longer valid.
    void Clear();
    // A copy of the value from CoTaskMemAlloc memory (E_OUTOFMEMORY when
    // allocation fails).
    HRESULT CopyValue(PROPVARIANT* pValue) const;

    bool m_bValid = false;
    STAT_CHUNK m_stat;
    PROPVARIANT m_value;
    QString m_strText;
};

// The object may be aggregated: created with a controlling object, its
// interfaces' IUnknown methods go to that object, and only its inner
// IUnknown (what the class factory hands out) owns it.
class CNestrel final : public IFilter, public IPersistFile, public IPersistStream, public IProvideClassInfo
{
public:
    // Above the limit a file is not read: a stream's bytes are held whole.
    static constexpr qint64 kMaxFileSize = qint64(1) << 30;
    // Index of a name that is not in the tag table.
    static constexpr int kUnknownTag = 63;
    // The text is decoded and lexed a piece of about this many bytes at a
    // time, cut between boards, so that time and memory per board stay the
    // same whatever the file's size; a file is read a chunk at a time.
    static constexpr qsizetype kPieceBytes = qsizetype(128) << 10;
    static constexpr qsizetype kChunkBytes = qsizetype(256) << 10;

    // pUnkOuter: the controlling object when aggregated, or null.
    explicit CNestrel(qsizetype pieceBytes = kPieceBytes, qsizetype chunkBytes = kChunkBytes,
                      IUnknown* pUnkOuter = nullptr);
    CNestrel(const CNestrel&) = delete;
    CNestrel& operator=(const CNestrel&) = delete;

    // IUnknown of the interfaces: the controlling object's.
    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // The inner IUnknown, which owns the object (the object itself when it
    // is not aggregated).
    IUnknown* GetInnerUnknown() { return &m_inner; }

    // IPersist, IPersistFile, IPersistStream
    HRESULT GetClassID(CLSID* pClassID) override;
    HRESULT IsDirty() override;
    HRESULT Load(LPCOLESTR pszFileName, DWORD dwMode) override;
    HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) override;
    HRESULT SaveCompleted(LPCOLESTR pszFileName) override;
    HRESULT GetCurFile(LPOLESTR* ppszFileName) override;
    HRESULT Load(IStream* pStm) override;
    HRESULT Save(IStream* pStm, BOOL fClearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* pcbSize) override;

    // IFilter
    HRESULT Init(ULONG grfFlags, ULONG cAttributes, const FULLPROPSPEC* aAttributes, ULONG* pFlags) override;
    HRESULT GetChunk(STAT_CHUNK* pStat) override;
    HRESULT GetText(ULONG* pcwcBuffer, WCHAR* awcBuffer) override;
    HRESULT GetValue(PROPVARIANT** ppPropValue) override;
    HRESULT BindRegion(FILTERREGION origPos, REFIID riid, void** ppunk) override;

    // IProvideClassInfo
    HRESULT GetClassInfo(ITypeInfo** ppTI) override;

    // The tag table's index of a tag name, compared without case;
    // kUnknownTag when it is not there.
    static int LookupTag(QStringView name);
    // Commentary as searchable text: markup and escapes resolved. True when
    // the text is not empty.
    static bool CommentToText(QStringView comment, QString& text);
    // The holdings of a Deal value, each holding with a T also with "10".
    // True when the text is not empty.
    static bool DealToText(QStringView value, QString& text);

private:
    // The object's own IUnknown: answers for its interfaces and counts the
    // references that keep it alive.
    class CInnerUnknown final : public IUnknown
    {
    public:
        explicit CInnerUnknown(CNestrel& owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
        ULONG AddRef() override;
        ULONG Release() override;

    private:
        CNestrel& m_owner;
        std::atomic<ULONG> m_nRefs{1};
    };

    ~CNestrel();

    // Reads the stream (the file of fileStream when it is one) and makes
    // the pieces of its text.
    HRESULT LoadText(IStream* pStm, CFileStream* fileStream);
    // The pieces of the loaded text from its start.
    void StartPieces();
    // The next piece into the lexer; false after the last one.
    bool NextPiece();
    void OnInit();
    HRESULT GetNextChunkValue(CFilterChunk& chunk);
    // Skips tokens up to the next one that starts with '[', and sets the
    // lexer back so that it is read again.
    void SkipToNextTag();

    IStream* m_pStream = nullptr;
    ULONG m_dwInitFlags = 0;
    ULONG m_nChunkId = 0;
    qsizetype m_nTextPos = 0;
    CFilterChunk m_chunk;
    CLex m_lex;
    // The loaded text: a stream's bytes, or the file the pieces are read
    // from (on the descriptor its stream holds); the pieces still to come
    // and the one the lexer reads.
    qsizetype m_nPieceBytes;
    qsizetype m_nChunkBytes;
    QByteArray m_bytes;
    QFile m_file;
    QString m_strPath;
    bool m_bLoaded = false;
    bool m_bPiecesUsed = false;     // a piece was taken since the pieces were made
    std::unique_ptr<CFileTextPieces> m_pPieces;
    QString m_strPiece;

    bool m_bInitialised = false;    // Init since the last Load
    CInnerUnknown m_inner{*this};
    IUnknown* m_pOuter;             // the controlling object, or m_inner
};
