#pragma once
// The test host of the search filter library. It never links the library:
// like an indexer it loads it with dlopen, finds the four exports and
// reaches the filter through the class factory, either from the library's
// known path or by following the class registrations from .pbn to the
// filter's InprocServer32.

#include "searchfilter/NestrelCom.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

// The library the build made.
QString NestrelLibraryPath();

// Holds one interface reference.
template <typename T>
class CComPtr
{
public:
    CComPtr() = default;
    ~CComPtr() { Reset(); }
    CComPtr(const CComPtr&) = delete;
    CComPtr& operator=(const CComPtr&) = delete;
    CComPtr(CComPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_p = other.m_p;
            other.m_p = nullptr;
        }
        return *this;
    }

    void Reset()
    {
        if (m_p)
            m_p->Release();
        m_p = nullptr;
    }
    // For out-parameters: releases what is held first.
    T** Put()
    {
        Reset();
        return &m_p;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// The library loaded with dlopen and its four exports.
class CNestrelLibrary
{
public:
    explicit CNestrelLibrary(const QString& path = NestrelLibraryPath());
    ~CNestrelLibrary();
    CNestrelLibrary(const CNestrelLibrary&) = delete;
    CNestrelLibrary& operator=(const CNestrelLibrary&) = delete;

    bool IsLoaded() const { return m_handle != nullptr; }
    QString Error() const { return m_strError; }
    // dlclose; true when the library is really gone from the process.
    bool Unload();

    // A new filter object through the class factory (null on failure).
    CComPtr<IFilter> CreateFilter() const;

    PFN_DllGetClassObject DllGetClassObject = nullptr;
    PFN_DllCanUnloadNow DllCanUnloadNow = nullptr;
    PFN_DllRegisterServer DllRegisterServer = nullptr;
    PFN_DllUnregisterServer DllUnregisterServer = nullptr;

private:
    QString m_strPath;
    void* m_handle = nullptr;
    QString m_strError;
};

// The user's configuration folder moved to a temporary folder (Qt's test
// mode off, XDG_CONFIG_HOME set) for the object's lifetime, so that the
// library registers where the test can see and nowhere else.
class CTemporaryConfigHome
{
public:
    CTemporaryConfigHome();
    ~CTemporaryConfigHome();
    CTemporaryConfigHome(const CTemporaryConfigHome&) = delete;
    CTemporaryConfigHome& operator=(const CTemporaryConfigHome&) = delete;

    QString Path() const { return m_dir.path(); }
    QString ClassesFile() const { return m_dir.path() + QStringLiteral("/Orvenna/Classes.conf"); }
    // A registry value of Classes.conf ("" for the unnamed value); nullopt
    // when absent.
    std::optional<QString> Value(const QString& key, const QString& name = QString()) const;
    // True when a key has any value or subkey.
    bool HasKey(const QString& key) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_savedXdg;
    bool m_hadXdg = false;
};

// GUID in registry form ("{XXXXXXXX-XXXX-...}"); nullopt when malformed.
std::optional<GUID> ParseGuid(const QString& text);
QString FormatGuid(const GUID& guid);

// What the registrations say the indexer should load for a file extension:
// the extension's persistent handler, the handler's filter for IID_IFilter,
// and that class's InprocServer32 and threading model.
struct CFilterRegistration
{
    GUID handler{};
    GUID filterClass{};
    QString serverPath;
    QString threadingModel;
};
std::optional<CFilterRegistration> LookUpFilter(const CTemporaryConfigHome& config, const QString& extension);

// One chunk as the host saw it: its description, its text in pieces, and
// the result of each GetText call.
struct CHostChunk
{
    STAT_CHUNK stat{};
    QString text;
    std::vector<HRESULT> textResults;
};

// Init, then every chunk to FILTER_E_END_OF_CHUNKS, each chunk's text read
// with a buffer of bufferSize characters. Returns the result that ended the
// run (FILTER_E_END_OF_CHUNKS when all went well); a run longer than
// maxChunks stops with E_ABORT.
HRESULT ReadChunks(IFilter* filter, std::vector<CHostChunk>& chunks, ULONG bufferSize = 4096,
                   std::size_t maxChunks = 10'000'000);
// Just the texts.
std::vector<QString> ChunkTexts(const std::vector<CHostChunk>& chunks);

// A filter loaded from bytes through IPersistStream and read to the end.
struct CIndexResult
{
    HRESULT load = E_FAIL;
    HRESULT end = E_FAIL;
    std::vector<CHostChunk> chunks;
    std::vector<QString> Texts() const { return ChunkTexts(chunks); }
};
CIndexResult IndexBytes(const CNestrelLibrary& library, const QByteArray& bytes, ULONG bufferSize = 4096);
CIndexResult IndexFile(const CNestrelLibrary& library, const QString& path, DWORD mode = STGM_READ);
