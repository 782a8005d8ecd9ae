#include "searchfilter/Nestrel.h"

#include "searchfilter/FileStream.h"
#include "searchfilter/NestrelModule.h"

#include "model/FileCharset.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>

#include <algorithm>
#include <new>

namespace {

// What a tag's value gives.
enum EEmit : unsigned char {
    emitNothing,
    emitText,       // the value itself
    emitHoldings,   // the holdings of a deal
};

struct CTagEntry
{
    const char16_t* name;
    EEmit output;
};

// The tags the filter knows, by index. Names that identify people, places
// and events are emitted; scores, dates, contracts and the like are not.
constexpr CTagEntry kTags[CNestrel::kUnknownTag] = {
    {u"Event", emitText},           {u"Site", emitText},          {u"Date", emitNothing},
    {u"Board", emitNothing},        {u"West", emitText},          {u"North", emitText},
    {u"East", emitText},            {u"South", emitText},         {u"Dealer", emitNothing},
    {u"Vulnerable", emitNothing},   {u"Deal", emitHoldings},      {u"Scoring", emitNothing},
    {u"Declarer", emitNothing},     {u"Contract", emitNothing},   {u"Result", emitNothing},
    {u"Auction", emitNothing},      {u"Play", emitNothing},       {u"Note", emitText},
    {u"Competition", emitText},     {u"DealId", emitText},        {u"Description", emitText},
    {u"FrenchMP", emitNothing},     {u"Generator", emitNothing},  {u"Hidden", emitNothing},
    {u"Room", emitNothing},         {u"Termination", emitNothing}, {u"Score", emitNothing},
    {u"ScoreIMP", emitNothing},     {u"ScoreMP", emitNothing},    {u"ScorePercentage", emitNothing},
    {u"ScoreRubber", emitNothing},  {u"ScoreRubberHistory", emitNothing},
    {u"BidSystemEW", emitText},     {u"BidSystemNS", emitText},   {u"PairEW", emitText},
    {u"PairNS", emitText},          {u"WestNA", emitText},        {u"NorthNA", emitText},
    {u"EastNA", emitText},          {u"SouthNA", emitText},       {u"WestType", emitNothing},
    {u"NorthType", emitNothing},    {u"EastType", emitNothing},   {u"SouthType", emitNothing},
    {u"EventDate", emitNothing},    {u"EventSponsor", emitText},  {u"HomeTeam", emitText},
    {u"Round", emitText},           {u"Section", emitText},       {u"Stage", emitNothing},
    {u"Table", emitNothing},        {u"VisitTeam", emitText},     {u"Time", emitNothing},
    {u"UTCDate", emitNothing},      {u"UTCTime", emitNothing},    {u"TimeControl", emitNothing},
    {u"TimeCall", emitNothing},     {u"TimeCard", emitNothing},   {u"Annotator", emitText},
    {u"AnnotatorNA", emitText},     {u"Application", emitNothing}, {u"Mode", emitNothing},
    {u"DoubleDummyTricks", emitNothing},
};

constexpr qsizetype NameLength(const char16_t* name)
{
    qsizetype n = 0;
    while (name[n])
        ++n;
    return n;
}

EEmit EmitOf(int tag)
{
    return tag >= 0 && tag < CNestrel::kUnknownTag ? kTags[tag].output : emitNothing;
}

char16_t AsciiLower(char16_t ch)
{
    return ch >= u'A' && ch <= u'Z' ? char16_t(ch + 32) : ch;
}

bool IsControl(char16_t ch)
{
    return ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
}

// Runs a method body: an exception thrown inside becomes the method's result.
template <typename F>
HRESULT Guarded(F&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const CException&) {
        return E_FAIL;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

} // namespace

// ---- CFilterChunk ----

CFilterChunk::CFilterChunk()
{
    Clear();
}

CFilterChunk::~CFilterChunk() = default;

void CFilterChunk::SetText(QString text)
{
    Clear();
    m_strText = std::move(text);
    m_stat.breakType = CHUNK_EOW;
    m_stat.flags = CHUNK_TEXT;
    // Linux has no locale numbers: the chunk says "the user's default".
    m_stat.locale = LOCALE_USER_DEFAULT;
    m_stat.attribute.guidPropSet = FMTID_SearchContents;
    m_stat.attribute.psProperty.ulKind = PRSPEC_PROPID;
    m_stat.attribute.psProperty.propid = PID_SearchContents;
    m_value.vt = VT_LPWSTR;
    m_value.pwszVal = const_cast<char16_t*>(reinterpret_cast<const char16_t*>(m_strText.utf16()));
    m_bValid = true;
}

void CFilterChunk::Clear()
{
    m_bValid = false;
    std::memset(&m_stat, 0, sizeof m_stat);
    PropVariantInit(&m_value);
    m_strText.clear();
}

HRESULT CFilterChunk::CopyValue(PROPVARIANT* pValue) const
{
    return PropVariantCopy(pValue, &m_value);
}

// ---- CNestrel: construction and IUnknown ----

CNestrel::CNestrel(qsizetype pieceBytes, qsizetype chunkBytes, IUnknown* pUnkOuter)
    : m_lex(CLex::modePbn), m_nPieceBytes(pieceBytes), m_nChunkBytes(chunkBytes),
      m_pOuter(pUnkOuter ? pUnkOuter : &m_inner)
{
    CNestrelModule::ObjectCreated();
}

CNestrel::~CNestrel()
{
    m_chunk.Clear();
    m_pPieces.reset();
    m_file.close();
    if (m_pStream)
        m_pStream->Release();
    CNestrelModule::ObjectDestroyed();
}

HRESULT CNestrel::QueryInterface(REFIID riid, void** ppvObject)
{
    return m_pOuter->QueryInterface(riid, ppvObject);
}

ULONG CNestrel::AddRef()
{
    return m_pOuter->AddRef();
}

ULONG CNestrel::Release()
{
    return m_pOuter->Release();
}

HRESULT CNestrel::CInnerUnknown::QueryInterface(REFIID riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    IUnknown* found = nullptr;
    if (riid == IID_IUnknown)
        found = this;
    else if (riid == IID_IFilter)
        found = static_cast<IFilter*>(&m_owner);
    else if (riid == IID_IPersistFile)
        found = static_cast<IPersistFile*>(&m_owner);
    else if (riid == IID_IPersist)
        found = static_cast<IPersist*>(static_cast<IPersistFile*>(&m_owner));
    else if (riid == IID_IPersistStream)
        found = static_cast<IPersistStream*>(&m_owner);
    else if (riid == IID_IProvideClassInfo)
        found = static_cast<IProvideClassInfo*>(&m_owner);
    *ppvObject = found;
    if (!found)
        return E_NOINTERFACE;
    // An interface of the object counts on the controlling object.
    found->AddRef();
    return S_OK;
}

ULONG CNestrel::CInnerUnknown::AddRef()
{
    return m_nRefs.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG CNestrel::CInnerUnknown::Release()
{
    const ULONG left = m_nRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete &m_owner;
    return left;
}

// ---- IPersist, IPersistFile, IPersistStream ----

HRESULT CNestrel::GetClassID(CLSID* pClassID)
{
    if (!pClassID)
        return E_POINTER;
    *pClassID = CLSID_NestrelFilter;
    return S_OK;
}

HRESULT CNestrel::IsDirty()
{
    return S_FALSE;
}

HRESULT CNestrel::Load(LPCOLESTR pszFileName, DWORD /*dwMode*/)
{
    return Guarded([&] {
        if (!pszFileName)
            return E_INVALIDARG;
        // Whatever happens next, nothing of the previous file is left.
        if (m_pStream) {
            m_pStream->Release();
            m_pStream = nullptr;
        }
        LoadText(nullptr, nullptr);
        CFileStream* stream = nullptr;
        const HRESULT hr = CFileStream::Open(QString::fromUtf16(pszFileName), &stream);
        if (FAILED(hr))
            return hr;
        m_pStream = stream;
        return LoadText(m_pStream, stream);
    });
}

HRESULT CNestrel::Save(LPCOLESTR, BOOL)
{
    return E_NOTIMPL;
}

HRESULT CNestrel::SaveCompleted(LPCOLESTR)
{
    return E_NOTIMPL;
}

HRESULT CNestrel::GetCurFile(LPOLESTR*)
{
    return E_NOTIMPL;
}

HRESULT CNestrel::Load(IStream* pStm)
{
    return Guarded([&] {
        if (!pStm)
            return E_INVALIDARG;
        pStm->AddRef();
        if (m_pStream)
            m_pStream->Release();
        m_pStream = pStm;
        return LoadText(m_pStream, nullptr);
    });
}

HRESULT CNestrel::Save(IStream*, BOOL)
{
    return E_NOTIMPL;
}

HRESULT CNestrel::GetSizeMax(ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}

// Reads the stream and makes the pieces of its text, decoded as the
// program's reader decodes the whole file. The stream's own size is only a
// hint for the buffer: the text is what the stream gives, so a stream
// shorter than it claims decodes only what it gave, and one that goes on
// past the limit is refused there. A file is not held: its bytes are read
// twice, a chunk at a time, once to choose the decoding and once for the
// pieces. Until a load succeeds the object holds no text, so its chunks end
// at once.
HRESULT CNestrel::LoadText(IStream* pStm, CFileStream* fileStream)
{
    m_chunk.Clear();
    m_bInitialised = false;
    m_nChunkId = 0;
    m_nTextPos = 0;
    m_lex.Reset(QStringView(), CLex::modePbn);
    m_pPieces.reset();
    m_bLoaded = false;
    m_strPiece = QString();
    m_bytes = QByteArray();
    m_file.close();
    m_strPath.clear();
    if (!pStm)
        return S_OK;

    STATSTG stat{};
    HRESULT hr = pStm->Stat(&stat, STATFLAG_NONAME);
    if (stat.pwcsName)
        CoTaskMemFree(stat.pwcsName);
    if (FAILED(hr))
        return hr;
    if (stat.cbSize >= ULARGE_INTEGER(kMaxFileSize))
        return E_OUTOFMEMORY;
    hr = pStm->Seek(0, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        return hr;

    // UTF-16 is known by the first 8 bytes: a file of it is refused before
    // the rest is read (a gigabyte of zeros costs 8 bytes, not a gigabyte).
    char head[8];
    qsizetype total = 0;
    for (;;) {
        ULONG got = 0;
        const ULONG want = ULONG(sizeof head - std::size_t(total));
        hr = pStm->Read(head + total, want, &got);
        if (FAILED(hr))
            return hr;
        if (got > want)
            return STG_E_READFAULT;
        total += got;
        if (got == 0 || total == qsizetype(sizeof head))
            break;
    }
    if (LooksLikeUtf16(QByteArrayView(head, total)))
        return E_FAIL;

    if (fileStream) {
        if (!m_file.open(fileStream->Descriptor(), QIODevice::ReadOnly | QIODevice::Unbuffered,
                         QFileDevice::DontCloseHandle))
            return E_FAIL;
        m_strPath = fileStream->Path();
        try {
            StartPieces();
        } catch (const CFileTooLargeException&) {
            m_file.close();
            return E_OUTOFMEMORY;
        } catch (const CFileChangedException&) {
            m_file.close();
            return E_FAIL;
        } catch (const CFileException&) {
            m_file.close();
            return STG_E_READFAULT;
        } catch (...) {
            m_file.close();
            throw;
        }
        m_bLoaded = true;
        return S_OK;
    }

    QByteArray bytes;
    bytes.reserve(std::max(qsizetype(stat.cbSize), total));
    bytes.append(head, total);
    char probe[65536];
    for (;;) {
        // Into the reserved block while it has room, then through a small
        // buffer (which at the claimed size finds the end without growing).
        const qsizetype room = bytes.capacity() - total;
        const bool direct = room > 0;
        const ULONG want = direct ? ULONG(std::min<qsizetype>(room, kMaxFileSize)) : ULONG(sizeof probe);
        if (direct)
            bytes.resize(total + want);
        ULONG got = 0;
        hr = pStm->Read(direct ? bytes.data() + total : probe, want, &got);
        if (FAILED(hr))
            return hr;
        if (got > want)
            return STG_E_READFAULT;
        if (direct) {
            bytes.resize(total + got);
        } else if (got > 0) {
            if (total + got >= kMaxFileSize)
                return E_OUTOFMEMORY;
            bytes.reserve(std::max<qsizetype>(total + got, std::min<qsizetype>(2 * total, kMaxFileSize)));
            bytes.append(probe, got);
        }
        total += got;
        if (total >= kMaxFileSize)
            return E_OUTOFMEMORY;
        if (got == 0)
            break;
    }
    m_bytes = std::move(bytes);
    try {
        StartPieces();
    } catch (...) {
        m_bytes = QByteArray();
        throw;
    }
    m_bLoaded = true;
    return S_OK;
}

void CNestrel::StartPieces()
{
    m_pPieces.reset();
    m_lex.Reset(QStringView(), CLex::modePbn);
    if (m_file.isOpen())
        m_pPieces = std::make_unique<CFileTextPieces>(m_file, m_strPath, m_nPieceBytes, kMaxFileSize - 1,
                                                      m_nChunkBytes);
    else
        m_pPieces = std::make_unique<CFileTextPieces>(m_bytes, QString(), m_nPieceBytes);
    m_bPiecesUsed = false;
}

bool CNestrel::NextPiece()
{
    if (!m_pPieces)
        return false;
    m_bPiecesUsed = true;
    bool more = false;
    try {
        more = m_pPieces->Next(m_strPiece);
    } catch (...) {
        // A file that changed or failed since it was loaded gives no more.
        m_pPieces.reset();
        m_lex.Reset(QStringView(), CLex::modePbn);
        throw;
    }
    if (!more) {
        // The last piece was read: nothing is held for the rest.
        m_pPieces.reset();
        m_lex.Reset(QStringView(), CLex::modePbn);
        return false;
    }
    m_lex.Reset(m_strPiece, CLex::modePbn);
    return true;
}

// ---- IFilter ----

HRESULT CNestrel::Init(ULONG grfFlags, ULONG cAttributes, const FULLPROPSPEC* aAttributes, ULONG* pFlags)
{
    return Guarded([&] {
        if (!pFlags || (cAttributes > 0 && !aAttributes))
            return E_INVALIDARG;
        *pFlags = IFILTER_FLAGS_OLE_PROPERTIES;
        m_dwInitFlags = grfFlags;
        OnInit();
        return S_OK;
    });
}

void CNestrel::OnInit()
{
    m_nChunkId = 0;
    m_nTextPos = 0;
    m_chunk.Clear();
    m_bInitialised = false;
    // The pieces start again from the text's start: made again once one has
    // been taken (a file's are made from what it holds now).
    if (m_bLoaded && (m_bPiecesUsed || !m_pPieces))
        StartPieces();
    m_lex.Reset(QStringView(), CLex::modePbn);
    m_bInitialised = true;
}

HRESULT CNestrel::GetChunk(STAT_CHUNK* pStat)
{
    return Guarded([&] {
        if (!pStat)
            return E_INVALIDARG;
        if (!m_bInitialised) {
            m_chunk.Clear();
            return FILTER_E_END_OF_CHUNKS;
        }
        // Each step reads at least one token, so this ends at a chunk or at
        // the end of the text.
        HRESULT hr;
        do
            hr = GetNextChunkValue(m_chunk);
        while (hr == S_FALSE);
        if (FAILED(hr))
            return hr;
        if (!m_chunk.m_bValid)
            return E_INVALIDARG;
        ++m_nChunkId;
        m_chunk.m_stat.idChunk = m_nChunkId;
        if (m_chunk.m_stat.flags & CHUNK_TEXT)
            m_chunk.m_stat.idChunkSource = m_nChunkId;
        *pStat = m_chunk.m_stat;
        m_nTextPos = 0;
        return S_OK;
    });
}

HRESULT CNestrel::GetText(ULONG* pcwcBuffer, WCHAR* awcBuffer)
{
    return Guarded([&] {
        if (!pcwcBuffer || *pcwcBuffer == 0 || !awcBuffer)
            return E_INVALIDARG;
        if (!m_chunk.m_bValid)
            return FILTER_E_NO_MORE_TEXT;
        if (!(m_chunk.m_stat.flags & CHUNK_TEXT))
            return FILTER_E_NO_TEXT;
        const qsizetype remaining = m_chunk.m_strText.size() - m_nTextPos;
        const qsizetype count = std::min<qsizetype>(qsizetype(*pcwcBuffer) - 1, remaining);
        awcBuffer[0] = 0;
        if (count <= 0) {
            *pcwcBuffer = 0;
            return FILTER_E_NO_MORE_TEXT;
        }
        const char16_t* text = reinterpret_cast<const char16_t*>(m_chunk.m_strText.constData());
        std::copy(text + m_nTextPos, text + m_nTextPos + count, awcBuffer);
        awcBuffer[count] = 0;
        *pcwcBuffer = ULONG(count);
        m_nTextPos += count;
        return m_nTextPos == m_chunk.m_strText.size() ? FILTER_S_LAST_TEXT : S_OK;
    });
}

HRESULT CNestrel::GetValue(PROPVARIANT** ppPropValue)
{
    return Guarded([&] {
        if (!ppPropValue)
            return E_INVALIDARG;
        *ppPropValue = nullptr;
        if (!(m_chunk.m_stat.flags & CHUNK_VALUE))
            return FILTER_E_NO_VALUES;
        if (!m_chunk.m_bValid)
            return FILTER_E_NO_MORE_VALUES;
        auto* value = static_cast<PROPVARIANT*>(CoTaskMemAlloc(sizeof(PROPVARIANT)));
        if (!value)
            return E_OUTOFMEMORY;
        const HRESULT hr = m_chunk.CopyValue(value);
        if (FAILED(hr)) {
            CoTaskMemFree(value);
            return hr;
        }
        *ppPropValue = value;
        m_chunk.Clear();
        return S_OK;
    });
}

HRESULT CNestrel::BindRegion(FILTERREGION, REFIID, void** ppunk)
{
    if (ppunk)
        *ppunk = nullptr;
    return E_NOTIMPL;
}

// ---- IProvideClassInfo ----

HRESULT CNestrel::GetClassInfo(ITypeInfo** ppTI)
{
    return Guarded([&] { return CNestrelModule::GetClassTypeInfo(ppTI); });
}

// ---- Chunks from tokens ----

int CNestrel::LookupTag(QStringView name)
{
    for (int i = 0; i < kUnknownTag; ++i) {
        const char16_t* entry = kTags[i].name;
        if (NameLength(entry) != name.size())
            continue;
        qsizetype k = 0;
        while (k < name.size() && AsciiLower(name[k].unicode()) == AsciiLower(entry[k]))
            ++k;
        if (k == name.size())
            return i;
    }
    return kUnknownTag;
}

void CNestrel::SkipToNextTag()
{
    for (;;) {
        const int kind = m_lex.GetToken();
        if (kind == CLex::kindEnd)
            return;
        if (kind == CLex::kindSpecial && m_lex.Token().startsWith(u'[')) {
            m_lex.SetPosition(m_lex.TokenStart());
            return;
        }
    }
}

// One step over the tokens: a chunk (S_OK), a tag that gave none (S_FALSE),
// or the end of the text. A step always starts between tags.
HRESULT CNestrel::GetNextChunkValue(CFilterChunk& chunk)
{
    chunk.Clear();
    enum { betweenTags, tagName, tagValue, closing } state = betweenTags;
    int tag = kUnknownTag;
    for (;;) {
        const int kind = m_lex.GetToken();
        if (kind == CLex::kindEnd) {
            // Pieces end between boards: the next goes on where this one ended.
            if (NextPiece())
                continue;
            return FILTER_E_END_OF_CHUNKS;
        }
        if (kind == CLex::kindEmptyLine) {
            state = betweenTags;
            tag = kUnknownTag;
            continue;
        }
        const QStringView token = m_lex.Token();
        if (kind == CLex::kindComment) {
            QString text;
            if (CommentToText(token, text)) {
                QString trimmed = text.trimmed();
                if (!trimmed.isEmpty()) {
                    chunk.SetText(std::move(trimmed));
                    return S_OK;
                }
            }
            continue;
        }
        switch (state) {
        case betweenTags:
            if (token.startsWith(u'%'))
                m_lex.SkipLine();
            else if (kind == CLex::kindSpecial && token == u"[")
                state = tagName;
            else
                SkipToNextTag();
            break;
        case tagName:
            tag = LookupTag(token);
            state = tagValue;
            break;
        case tagValue: {
            // A tag without a value: its "]" closes it.
            if (kind == CLex::kindSpecial && token == u"]")
                return S_FALSE;
            QString text;
            switch (EmitOf(tag)) {
            case emitText:
                text = token.trimmed().toString();
                break;
            case emitHoldings:
                DealToText(token, text);
                break;
            case emitNothing:
                break;
            }
            if (!text.isEmpty()) {
                chunk.SetText(std::move(text));
                return S_OK;
            }
            state = closing;
            break;
        }
        case closing:
            return S_FALSE;
        }
    }
}

// Markup of the commentary: "<b>", "<i>", "<u>" and their closing forms go;
// the suit escapes become their capital letters between blanks; "\n" is a
// blank; another escaped character stands for itself. Control characters
// are blanks and CR goes. Nothing is read past the end of the comment.
bool CNestrel::CommentToText(QStringView comment, QString& text)
{
    text.clear();
    text.reserve(comment.size());
    const qsizetype n = comment.size();
    const auto at = [&](qsizetype i) { return comment[i].unicode(); };
    const auto put = [&](char16_t ch) {
        if (ch == u'\r')
            return;
        text.append(QChar(IsControl(ch) ? u' ' : ch));
    };

    qsizetype i = 0;
    if (i < n && at(i) == u'\r')
        ++i;
    if (i < n && at(i) == u'\n')
        ++i;
    while (i < n) {
        const char16_t ch = at(i);
        if (ch == u'<') {
            qsizetype j = i + 1;
            if (j < n && at(j) == u'/')
                ++j;
            if (j + 1 < n && at(j + 1) == u'>') {
                const char16_t lower = AsciiLower(at(j));
                if (lower == u'b' || lower == u'i' || lower == u'u') {
                    i = j + 2;
                    continue;
                }
            }
            put(ch);
            ++i;
            continue;
        }
        if (ch != u'\\') {
            put(ch);
            ++i;
            continue;
        }
        // An escape; a backslash at the very end stays as it is.
        if (i + 1 >= n) {
            put(ch);
            break;
        }
        const char16_t escaped = at(i + 1);
        const char16_t lower = AsciiLower(escaped);
        i += 2;
        if (lower == u's' || lower == u'h' || lower == u'd' || lower == u'c') {
            if (!text.isEmpty() && !text.endsWith(QLatin1Char(' ')))
                text.append(QLatin1Char(' '));
            text.append(QChar(char16_t(lower - 32)));
            const bool blankNext = i < n && at(i) == u' ';
            const bool lineEndNext = i + 1 < n && at(i) == u'\r' && at(i + 1) == u'\n';
            if (!blankNext && !lineEndNext)
                text.append(QLatin1Char(' '));
        } else if (escaped == u'n') {
            text.append(QLatin1Char(' '));
        } else {
            put(escaped);
        }
    }
    return !text.isEmpty();
}

bool CNestrel::DealToText(QStringView value, QString& text)
{
    text.clear();
    if (value.size() < 3)
        return false;
    // After the first seat and its colon: holdings between dots and blanks.
    const QStringView hands = value.sliced(2);
    qsizetype start = 0;
    while (start <= hands.size()) {
        qsizetype end = start;
        while (end < hands.size() && hands[end] != u'.' && hands[end] != u' ')
            ++end;
        const QStringView holding = hands.sliced(start, end - start).trimmed();
        if (!holding.isEmpty()) {
            if (!text.isEmpty())
                text.append(QLatin1Char(' '));
            text.append(holding);
            if (holding.contains(u'T')) {
                text.append(QLatin1Char(' '));
                for (QChar ch : holding) {
                    if (ch == u'T')
                        text.append(QLatin1String("10"));
                    else
                        text.append(ch);
                }
            }
        }
        start = end + 1;
    }
    return !text.isEmpty();
}
