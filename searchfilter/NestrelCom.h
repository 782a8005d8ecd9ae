#pragma once
// The component layer of the search filter library, the one header a host
// needs: result codes, identifiers, the interfaces the filter implements and
// the ones a host hands it, the chunk and property records, and the four
// entry points the library exports.
//
// The model is the component object model of the platform search indexers
// were written for: objects are reached through interfaces, each interface
// derives from IUnknown (reference counting and interface queries), and
// every method answers an HRESULT. Result codes and interface identifiers
// keep that model's values, so that logs and tests speak one language with
// its documentation. Text is UTF-16 (char16_t). Memory handed from the
// library to a host (a copied property value) comes from CoTaskMemAlloc and
// goes back through CoTaskMemFree; both are the C library's allocator, which
// host and library share.
//
// Only Qt-free standard C++ is used here, so that any host can include it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// ---- Basic types ----

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BOOL = std::int32_t;
using LCID = std::uint32_t;
using UINT = std::uint32_t;
using PROPID = std::uint32_t;
using WCHAR = char16_t;
using LPOLESTR = char16_t*;
using LPCOLESTR = const char16_t*;
using LARGE_INTEGER = std::int64_t;
using ULARGE_INTEGER = std::uint64_t;

struct GUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

constexpr bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }

// ---- Result codes ----

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT MakeHResult(std::uint32_t value) { return static_cast<HRESULT>(value); }
// A system error number of the platform's error table as a result code.
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t error)
{
    return error == 0 ? 0 : MakeHResult((error & 0xFFFFu) | 0x80070000u);
}

// The platform's error numbers this library reports.
enum : std::uint32_t {
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_DATA = 13,
    ERROR_READ_FAULT = 30,
    ERROR_FILENAME_EXCED_RANGE = 206,
};

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
constexpr HRESULT E_ABORT = MakeHResult(0x80004004u);
constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);

constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111u);
constexpr HRESULT SELFREG_E_TYPELIB = MakeHResult(0x80040200u);
constexpr HRESULT SELFREG_E_CLASS = MakeHResult(0x80040201u);

constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHResult(0x80030001u);
constexpr HRESULT STG_E_INVALIDPOINTER = MakeHResult(0x80030009u);
constexpr HRESULT STG_E_SEEKERROR = MakeHResult(0x80030019u);
constexpr HRESULT STG_E_READFAULT = MakeHResult(0x8003001Eu);

constexpr HRESULT FILTER_E_END_OF_CHUNKS = MakeHResult(0x80041700u);
constexpr HRESULT FILTER_E_NO_MORE_TEXT = MakeHResult(0x80041701u);
constexpr HRESULT FILTER_E_NO_MORE_VALUES = MakeHResult(0x80041702u);
constexpr HRESULT FILTER_E_ACCESS = MakeHResult(0x80041703u);
constexpr HRESULT FILTER_E_NO_TEXT = MakeHResult(0x80041705u);
constexpr HRESULT FILTER_E_NO_VALUES = MakeHResult(0x80041706u);
constexpr HRESULT FILTER_S_LAST_TEXT = MakeHResult(0x00041709u);
constexpr HRESULT FILTER_S_LAST_VALUES = MakeHResult(0x0004170Au);

// ---- Identifiers ----

// The platform's interface identifiers.
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPersistStream = {0x00000109, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IFilter = {0x89BCB740, 0x6119, 0x101A, {0xBC, 0xB7, 0x00, 0xDD, 0x01, 0x06, 0x55, 0xAF}};
inline constexpr IID IID_IProvideClassInfo = {0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// The product's identifiers: the filter class, the persistent handler of
// .pbn files, and the library (also the application identifier).
inline constexpr CLSID CLSID_NestrelFilter = {0x11A78652, 0xB130, 0x4566, {0xBE, 0x16, 0x09, 0x33, 0x2D, 0x7C, 0xA9, 0x44}};
inline constexpr CLSID CLSID_NestrelPersistentHandler = {0x0A3BE265, 0xD554, 0x4523, {0xB3, 0xD2, 0x17, 0x52, 0xBB, 0x7C, 0x69, 0x47}};
inline constexpr GUID LIBID_Nestrel = {0x54B87BA8, 0x8D07, 0x425A, {0x84, 0xA7, 0xCA, 0x4D, 0x87, 0x6F, 0x4A, 0x2C}};

// The property set of the search contents property.
inline constexpr GUID FMTID_SearchContents = {0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}};
constexpr PROPID PID_SearchContents = 19;

// The user's default locale.
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

// ---- Memory shared between host and library ----

inline void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
inline void CoTaskMemFree(void* p) { std::free(p); }

// ---- Property values ----

using VARTYPE = std::uint16_t;
enum : VARTYPE {
    VT_EMPTY = 0,
    VT_LPWSTR = 31,
};

struct PROPVARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        char16_t* pwszVal;
        std::uint64_t uhVal;
    };
};

inline void PropVariantInit(PROPVARIANT* pv) { std::memset(pv, 0, sizeof *pv); }

// Frees what the value owns and empties it.
inline HRESULT PropVariantClear(PROPVARIANT* pv)
{
    if (!pv)
        return S_OK;
    if (pv->vt == VT_LPWSTR)
        CoTaskMemFree(pv->pwszVal);
    else if (pv->vt != VT_EMPTY)
        return E_INVALIDARG;
    PropVariantInit(pv);
    return S_OK;
}

// A deep copy: a string value gets its own CoTaskMemAlloc block.
inline HRESULT PropVariantCopy(PROPVARIANT* dest, const PROPVARIANT* src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    PropVariantInit(dest);
    if (src->vt == VT_EMPTY)
        return S_OK;
    if (src->vt != VT_LPWSTR)
        return E_INVALIDARG;
    std::size_t n = 0;
    if (src->pwszVal)
        while (src->pwszVal[n])
            ++n;
    auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((n + 1) * sizeof(char16_t)));
    if (!copy)
        return E_OUTOFMEMORY;
    if (n)
        std::memcpy(copy, src->pwszVal, n * sizeof(char16_t));
    copy[n] = 0;
    dest->vt = VT_LPWSTR;
    dest->pwszVal = copy;
    return S_OK;
}

// ---- Chunks ----

enum : ULONG {
    PRSPEC_LPWSTR = 0,
    PRSPEC_PROPID = 1,
};

struct PROPSPEC
{
    ULONG ulKind;
    union {
        PROPID propid;
        LPOLESTR lpwstr;
    };
};

struct FULLPROPSPEC
{
    GUID guidPropSet;
    PROPSPEC psProperty;
};

enum CHUNK_BREAKTYPE : std::uint32_t {
    CHUNK_NO_BREAK = 0,
    CHUNK_EOW = 1,
    CHUNK_EOS = 2,
    CHUNK_EOP = 3,
    CHUNK_EOC = 4,
};

enum CHUNKSTATE : std::uint32_t {
    CHUNK_TEXT = 0x1,
    CHUNK_VALUE = 0x2,
    CHUNK_FILTER_OWNED_VALUE = 0x4,
};

struct STAT_CHUNK
{
    ULONG idChunk;
    CHUNK_BREAKTYPE breakType;
    CHUNKSTATE flags;
    LCID locale;
    FULLPROPSPEC attribute;
    ULONG idChunkSource;
    ULONG cwcStartSource;
    ULONG cwcLenSource;
};

struct FILTERREGION
{
    ULONG idChunk;
    ULONG cwcStart;
    ULONG cwcExtent;
};

// Flags of IFilter::Init.
enum : ULONG {
    IFILTER_INIT_CANON_PARAGRAPHS = 0x1,
    IFILTER_INIT_HARD_LINE_BREAKS = 0x2,
    IFILTER_INIT_CANON_HYPHENS = 0x4,
    IFILTER_INIT_CANON_SPACES = 0x8,
    IFILTER_INIT_APPLY_INDEX_ATTRIBUTES = 0x10,
    IFILTER_INIT_APPLY_OTHER_ATTRIBUTES = 0x20,
    IFILTER_INIT_INDEXING_ONLY = 0x40,
    IFILTER_INIT_SEARCH_LINKS = 0x80,
    IFILTER_INIT_APPLY_CRAWL_ATTRIBUTES = 0x100,
    IFILTER_INIT_FILTER_OWNED_VALUE_OK = 0x200,
};
// What Init reports back.
enum : ULONG {
    IFILTER_FLAGS_OLE_PROPERTIES = 0x1,
};

// ---- Streams ----

enum : DWORD {
    STREAM_SEEK_SET = 0,
    STREAM_SEEK_CUR = 1,
    STREAM_SEEK_END = 2,
};
enum : DWORD {
    STATFLAG_DEFAULT = 0,
    STATFLAG_NONAME = 1,
};
enum : DWORD {
    STGTY_STREAM = 2,
};
// Open modes (IPersistFile::Load reads whatever the mode asks).
enum : DWORD {
    STGM_READ = 0x0,
    STGM_WRITE = 0x1,
    STGM_READWRITE = 0x2,
    STGM_SHARE_EXCLUSIVE = 0x10,
    STGM_SHARE_DENY_WRITE = 0x20,
    STGM_SHARE_DENY_NONE = 0x40,
    STGM_CREATE = 0x1000,
};

struct STATSTG
{
    LPOLESTR pwcsName;      // with STATFLAG_NONAME: null
    DWORD type;
    ULARGE_INTEGER cbSize;
    DWORD grfMode;
};

// ---- Interfaces ----
// Objects delete themselves when their last reference goes; the destructors
// of the interfaces are not for callers.

class IUnknown
{
public:
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown
{
public:
    virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT LockServer(BOOL fLock) = 0;

protected:
    ~IClassFactory() = default;
};

// A byte stream: what a host hands IPersistStream::Load.
class IStream : public IUnknown
{
public:
    // Reads up to cb bytes; *pcbRead (when given) receives the count. At the
    // end of the stream fewer bytes, or none, are read.
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
    virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;

protected:
    ~IStream() = default;
};

class IPersist : public IUnknown
{
public:
    virtual HRESULT GetClassID(CLSID* pClassID) = 0;

protected:
    ~IPersist() = default;
};

class IPersistFile : public IPersist
{
public:
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(LPCOLESTR pszFileName, DWORD dwMode) = 0;
    virtual HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) = 0;
    virtual HRESULT SaveCompleted(LPCOLESTR pszFileName) = 0;
    virtual HRESULT GetCurFile(LPOLESTR* ppszFileName) = 0;

protected:
    ~IPersistFile() = default;
};

class IPersistStream : public IPersist
{
public:
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* pStm) = 0;
    virtual HRESULT Save(IStream* pStm, BOOL fClearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* pcbSize) = 0;

protected:
    ~IPersistStream() = default;
};

class IFilter : public IUnknown
{
public:
    virtual HRESULT Init(ULONG grfFlags, ULONG cAttributes, const FULLPROPSPEC* aAttributes, ULONG* pFlags) = 0;
    virtual HRESULT GetChunk(STAT_CHUNK* pStat) = 0;
    // *pcwcBuffer: the buffer's size in characters in, the characters
    // written (without the terminating NUL) out.
    virtual HRESULT GetText(ULONG* pcwcBuffer, WCHAR* awcBuffer) = 0;
    virtual HRESULT GetValue(PROPVARIANT** ppPropValue) = 0;
    virtual HRESULT BindRegion(FILTERREGION origPos, REFIID riid, void** ppunk) = 0;

protected:
    ~IFilter() = default;
};

// ---- Type information ----
// The library carries a type library: the description of its class, the
// interfaces the class implements, and the library's identifier and
// version. A host reaches the class's part through IProvideClassInfo.

enum TYPEKIND : std::uint32_t {
    TKIND_COCLASS = 5,
};

// What a type is. A host frees it with ITypeInfo::ReleaseTypeAttr.
struct TYPEATTR
{
    GUID guid;          // the class identifier
    LCID lcid;
    TYPEKIND typekind;
    WORD cImplTypes;    // the number of interfaces the class implements
    WORD wMajorVerNum;  // the type library's version
    WORD wMinorVerNum;
};

class ITypeInfo : public IUnknown
{
public:
    virtual HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* pTypeAttr) = 0;
    // The type's name, a NUL-terminated string from CoTaskMemAlloc.
    virtual HRESULT GetName(LPOLESTR* pName) = 0;
    // The identifier of the index-th interface the class implements (the
    // first is its default interface); E_INVALIDARG past the last.
    virtual HRESULT GetImplTypeIID(UINT index, IID* pIid) = 0;
    // The identifier of the type library that holds the type.
    virtual HRESULT GetContainingTypeLibID(GUID* pLibId) = 0;

protected:
    ~ITypeInfo() = default;
};

class IProvideClassInfo : public IUnknown
{
public:
    virtual HRESULT GetClassInfo(ITypeInfo** ppTI) = 0;

protected:
    ~IProvideClassInfo() = default;
};

// ---- The library's exports ----

// The four functions the library exports (with C linkage, by these names).
// DllRegisterServer records the filter for .pbn files in the per-user
// class registrations, the INI file Orvenna/Classes.conf of the user's
// configuration folder; DllUnregisterServer takes it out again.
using PFN_DllGetClassObject = HRESULT (*)(REFCLSID rclsid, REFIID riid, void** ppv);
using PFN_DllCanUnloadNow = HRESULT (*)();
using PFN_DllRegisterServer = HRESULT (*)();
using PFN_DllUnregisterServer = HRESULT (*)();
