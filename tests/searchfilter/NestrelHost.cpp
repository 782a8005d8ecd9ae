/*
 * Loads the search filter library with dlopen, drives it through its COM-style exports and
 * collects what a filter returns. CNestrelLibrary supplies filter objects; IndexBytes and
 * IndexFile load a document into one and pass it to ReadChunks, which gathers chunks, text and
 * result codes. Separately, CTemporaryConfigHome redirects the configuration folder, and
 * LookUpFilter walks the registrations stored there. A CTemporaryConfigHome must exist before
 * registrations are written or looked up, and interface pointers must be released before their
 * library is unloaded, since their code lives in it.
 */
#include "NestrelHost.h"

#include "MemoryStream.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>

#include <dlfcn.h>

QString NestrelLibraryPath()
{
    return QStringLiteral(QV_NESTREL_PATH);
}

// ---- CNestrelLibrary ----

namespace {

template <typename F>
F Export(void* handle, const char* name)
{
    return reinterpret_cast<F>(dlsym(handle, name));
}

} // namespace

CNestrelLibrary::CNestrelLibrary(const QString& path)
    : m_strPath(path)
{
    // RTLD_NOW makes an unresolved symbol fail here, where dlerror can report it, instead of at a
    // first call. RTLD_LOCAL keeps the exports out of global lookup, so they are reached through
    // this handle.
    m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        m_strError = QString::fromLocal8Bit(dlerror());
        return;
    }
    DllGetClassObject = Export<PFN_DllGetClassObject>(m_handle, "DllGetClassObject");
    DllCanUnloadNow = Export<PFN_DllCanUnloadNow>(m_handle, "DllCanUnloadNow");
    DllRegisterServer = Export<PFN_DllRegisterServer>(m_handle, "DllRegisterServer");
    DllUnregisterServer = Export<PFN_DllUnregisterServer>(m_handle, "DllUnregisterServer");
    // The handle stays open in this case, so IsLoaded() is still true and Error() is what tells
    // the two states apart.
    if (!DllGetClassObject || !DllCanUnloadNow || !DllRegisterServer || !DllUnregisterServer)
        m_strError = QStringLiteral("an export is missing");
}

CNestrelLibrary::~CNestrelLibrary()
{
    Unload();
}

bool CNestrelLibrary::Unload()
{
    if (!m_handle)
        return true;
    dlclose(m_handle);
    m_handle = nullptr;
    // These would point into unmapped code. Cleared, they also make a later CreateFilter return
    // null.
    DllGetClassObject = nullptr;
    DllCanUnloadNow = nullptr;
    DllRegisterServer = nullptr;
    DllUnregisterServer = nullptr;
    // RTLD_NOLOAD maps nothing: it yields a handle only if the library is still resident, for
    // example through another open handle. That handle counts as a reference too, hence the second
    // dlclose.
    void* still = dlopen(QFile::encodeName(m_strPath).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!still)
        return true;
    dlclose(still);
    return false;
}

CComPtr<IFilter> CNestrelLibrary::CreateFilter() const
{
    CComPtr<IFilter> filter;
    if (!DllGetClassObject)
        return filter;
    CComPtr<IClassFactory> factory;
    if (FAILED(DllGetClassObject(CLSID_NestrelFilter, IID_IClassFactory, factory.PutVoid())))
        return filter;
    if (FAILED(factory->CreateInstance(nullptr, IID_IFilter, filter.PutVoid())))
        filter.Reset();
    return filter;
}

// ---- CTemporaryConfigHome ----

CTemporaryConfigHome::CTemporaryConfigHome()
    : m_savedXdg(qgetenv("XDG_CONFIG_HOME")), m_hadXdg(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
{
    // In test mode QStandardPaths ignores XDG_CONFIG_HOME, so the redirect works only with it off.
    QStandardPaths::setTestModeEnabled(false);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
}

CTemporaryConfigHome::~CTemporaryConfigHome()
{
    // qgetenv gives an empty array for both an unset and an empty variable; m_hadXdg keeps the two
    // apart. This runs before m_dir is destroyed, so the variable stops naming the folder before
    // it is removed.
    if (m_hadXdg)
        qputenv("XDG_CONFIG_HOME", m_savedXdg);
    else
        qunsetenv("XDG_CONFIG_HOME");
    QStandardPaths::setTestModeEnabled(true);
}

std::optional<QString> CTemporaryConfigHome::Value(const QString& key, const QString& name) const
{
    QSettings settings(ClassesFile(), QSettings::IniFormat);
    // Slashes in the key become nested groups: key ".pbn/PersistentHandler" with no name reads
    // "Classes/.pbn/PersistentHandler/Default".
    const QString path = QStringLiteral("Classes/") + key + QLatin1Char('/')
        + (name.isEmpty() ? QStringLiteral("Default") : name);
    if (!settings.contains(path))
        return std::nullopt;
    return settings.value(path).toString();
}

bool CTemporaryConfigHome::HasKey(const QString& key) const
{
    QSettings settings(ClassesFile(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Classes/") + key);
    return !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
}

// ---- GUIDs and registrations ----

std::optional<GUID> ParseGuid(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\{([0-9A-Fa-f]{8})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{12})\\}$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    GUID guid{};
    guid.Data1 = match.captured(1).toUInt(nullptr, 16);
    guid.Data2 = std::uint16_t(match.captured(2).toUInt(nullptr, 16));
    guid.Data3 = std::uint16_t(match.captured(3).toUInt(nullptr, 16));
    // The last two groups join into 16 hex digits, two per byte of Data4: i = 2 takes digits 4 and
    // 5, the start of the final group. The pattern has already checked the digits, so toUInt needs
    // no error flag.
    const QString tail = match.captured(4) + match.captured(5);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = std::uint8_t(tail.mid(2 * i, 2).toUInt(nullptr, 16));
    return guid;
}

QString FormatGuid(const GUID& guid)
{
    QString tail;
    for (int i = 0; i < 8; ++i) {
        if (i == 2)
            tail += QLatin1Char('-');
        tail += QStringLiteral("%1").arg(guid.Data4[i], 2, 16, QLatin1Char('0'));
    }
    // LookUpFilter uses this text inside a key, so padding and case matter: a Data2 of 0x1f
    // becomes "001F".
    return QStringLiteral("{%1-%2-%3-%4}")
        .arg(guid.Data1, 8, 16, QLatin1Char('0'))
        .arg(guid.Data2, 4, 16, QLatin1Char('0'))
        .arg(guid.Data3, 4, 16, QLatin1Char('0'))
        .arg(tail)
        .toUpper();
}

std::optional<CFilterRegistration> LookUpFilter(const CTemporaryConfigHome& config, const QString& extension)
{
    CFilterRegistration found;
    const std::optional<QString> handler = config.Value(extension + QStringLiteral("/PersistentHandler"));
    if (!handler || !ParseGuid(*handler))
        return std::nullopt;
    found.handler = *ParseGuid(*handler);
    // The handler's text goes into the key as it was stored, not reformatted, so it matches the
    // spelling in the registration.
    const std::optional<QString> filter = config.Value(QStringLiteral("CLSID/") + *handler
                                                       + QStringLiteral("/PersistentAddinsRegistered/")
                                                       + FormatGuid(IID_IFilter));
    if (!filter || !ParseGuid(*filter))
        return std::nullopt;
    found.filterClass = *ParseGuid(*filter);
    const QString server = QStringLiteral("CLSID/") + *filter + QStringLiteral("/InprocServer32");
    const std::optional<QString> path = config.Value(server);
    if (!path)
        return std::nullopt;
    found.serverPath = *path;
    // A missing threading model leaves an empty string and does not fail the lookup.
    found.threadingModel = config.Value(server, QStringLiteral("ThreadingModel")).value_or(QString());
    return found;
}

// ---- Reading chunks ----

HRESULT ReadChunks(IFilter* filter, std::vector<CHostChunk>& chunks, ULONG bufferSize, std::size_t maxChunks)
{
    chunks.clear();
    ULONG flags = 0;
    HRESULT hr = filter->Init(IFILTER_INIT_CANON_PARAGRAPHS | IFILTER_INIT_INDEXING_ONLY, 0, nullptr, &flags);
    if (FAILED(hr))
        return hr;
    std::vector<WCHAR> buffer(std::max<ULONG>(bufferSize, 1));
    for (;;) {
        // Tested before GetChunk: with maxChunks at 3, three stored chunks end the run without a
        // fourth call.
        if (chunks.size() >= maxChunks)
            return E_ABORT;
        CHostChunk chunk;
        hr = filter->GetChunk(&chunk.stat);
        // Any code but S_OK ends the run, other success codes included, and is handed to the
        // caller.
        if (hr != S_OK)
            return hr;
        if (chunk.stat.flags & CHUNK_TEXT) {
            for (;;) {
                ULONG size = bufferSize;
                hr = filter->GetText(&size, buffer.data());
                chunk.textResults.push_back(hr);
                // A failure ends only this chunk's text. The chunk is still stored, with the code
                // last in textResults, and the run goes on.
                if (FAILED(hr))
                    break;
                // The returned size must leave room for a terminating zero: with 4096 characters,
                // at most 4095 may be text. A breach adds E_UNEXPECTED after the call's own
                // result, and the piece is dropped.
                if (size >= bufferSize || buffer[size] != 0) {
                    chunk.textResults.push_back(E_UNEXPECTED);
                    break;
                }
                chunk.text += QString::fromUtf16(buffer.data(), size);
                // Stopping on an empty piece keeps a filter that goes on returning S_OK without
                // text from looping forever.
                if (hr == FILTER_S_LAST_TEXT || size == 0)
                    break;
            }
        }
        chunks.push_back(std::move(chunk));
    }
}

std::vector<QString> ChunkTexts(const std::vector<CHostChunk>& chunks)
{
    std::vector<QString> texts;
    texts.reserve(chunks.size());
    for (const CHostChunk& chunk : chunks)
        texts.push_back(chunk.text);
    return texts;
}

CIndexResult IndexBytes(const CNestrelLibrary& library, const QByteArray& bytes, ULONG bufferSize)
{
    CIndexResult result;
    CComPtr<IFilter> filter = library.CreateFilter();
    CComPtr<IPersistStream> persist;
    if (!filter || FAILED(filter->QueryInterface(IID_IPersistStream, persist.PutVoid())))
        return result;
    CMemoryStream* stream = CMemoryStream::Create(bytes.constData(), std::size_t(bytes.size()));
    result.load = persist->Load(stream);
    // Gives up the reference from Create; the stream deletes itself once no other holder remains.
    stream->Release();
    // Runs even when Load failed, so end records how the filter answers in that state. Without a
    // filter, both results stay E_FAIL.
    result.end = ReadChunks(filter.Get(), result.chunks, bufferSize);
    return result;
}

CIndexResult IndexFile(const CNestrelLibrary& library, const QString& path, DWORD mode)
{
    CIndexResult result;
    CComPtr<IFilter> filter = library.CreateFilter();
    CComPtr<IPersistFile> persist;
    if (!filter || FAILED(filter->QueryInterface(IID_IPersistFile, persist.PutVoid())))
        return result;
    result.load = persist->Load(reinterpret_cast<const char16_t*>(path.utf16()), mode);
    result.end = ReadChunks(filter.Get(), result.chunks);
    return result;
}
