/*
 * Serves the library's four exported functions: it creates filter objects for a host, answers
 * whether the library may be unloaded, and writes or removes its registrations. A host gets a
 * class factory from DllGetClassObject, and the factory's CreateInstance builds a CNestrel and
 * hands out the interface asked for. Registration runs as three separate updates, each opening its
 * own CClassesStore on one INI file, changing keys and committing. The module's counters of
 * objects and locks are shared by all hosts' threads and decide the answer of DllCanUnloadNow.
 * Results travel as HRESULT values, and the exports that can meet an exception run their body
 * inside Guarded.
 */
#include "searchfilter/NestrelModule.h"

#include "searchfilter/Nestrel.h"

#include "platform/Profile.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

#include <dlfcn.h>
#include <cstring>
#include <iterator>
#include <new>

// C linkage keeps the plain function name, so a host can look it up with dlsym; default visibility
// keeps it exported even when the library is built with hidden symbols.
#define NESTREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Every text that may reach Qt's settings cache is built on the heap: the
// cache outlives the library, which a host may unload, so it must never hold
// a string whose characters lie in the library's own read-only data.
QString Text(const char* latin1)
{
    return QString::fromLatin1(latin1);
}

// The class registrations are kept as registry keys in an INI file: a key's
// values are "Classes/<key path>/<value name>", its unnamed value is named
// "Default".
QString FriendlyName()
{
    return Text("CNestrel Object");
}
QString ProgId()
{
    return Text("CNestrel.CNestrel.1");
}
QString VersionIndependentProgId()
{
    return Text("CNestrel.CNestrel");
}

// The type library: version 1.0, the one class CNestrel and the interfaces
// it implements, its default interface first.
constexpr WORD kTypeLibMajor = 1;
constexpr WORD kTypeLibMinor = 0;
// GetTypeAttr's interface count and GetImplTypeIID's range check both come from this array's size,
// so a new entry needs no other change here. The order is visible to hosts as the index.
constexpr const IID* kClassInterfaces[] = {&IID_IFilter, &IID_IPersistFile, &IID_IPersistStream,
                                           &IID_IProvideClassInfo};

// With the constants above this gives "TypeLib/{54B87BA8-8D07-425A-84A7-CA4D876F4A2C}/1.0".
QString TypeLibKey()
{
    return Text("TypeLib/%1/%2.%3").arg(GuidToString(LIBID_Nestrel)).arg(kTypeLibMajor).arg(kTypeLibMinor);
}

// The type information of CNestrel. It keeps the library loaded while a
// host holds it.
class CClassTypeInfo final : public ITypeInfo
{
public:
    // Answers for IUnknown alone: a host gets the ITypeInfo pointer from GetClassTypeInfo, not by
    // a query. Any other identifier sets the result to null.
    HRESULT QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (!ppvObject)
            return E_POINTER;
        if (riid == IID_IUnknown) {
            *ppvObject = static_cast<ITypeInfo*>(this);
            AddRef();
            return S_OK;
        }
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return m_nRefs.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The count is taken into a local first, because the members are gone after the delete. The
    // acquire-release order makes other threads' earlier use of the object visible to the thread
    // that deletes it.
    ULONG Release() override
    {
        const ULONG left = m_nRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) override
    {
        if (!ppTypeAttr)
            return E_POINTER;
        // The pointer is stored before it is tested, so a failed allocation leaves the host with
        // null. The block goes back through ReleaseTypeAttr.
        auto* attr = static_cast<TYPEATTR*>(CoTaskMemAlloc(sizeof(TYPEATTR)));
        *ppTypeAttr = attr;
        if (!attr)
            return E_OUTOFMEMORY;
        *attr = TYPEATTR{CLSID_NestrelFilter, 0, TKIND_COCLASS, WORD(std::size(kClassInterfaces)),
                         kTypeLibMajor, kTypeLibMinor};
        return S_OK;
    }
    void ReleaseTypeAttr(TYPEATTR* pTypeAttr) override { CoTaskMemFree(pTypeAttr); }
    HRESULT GetName(LPOLESTR* pName) override
    {
        if (!pName)
            return E_POINTER;
        // An array rather than a pointer, so that sizeof gives the bytes with the terminating NUL:
        // 9 characters of 2 bytes, 18 in all.
        static constexpr char16_t kName[] = u"CNestrel";
        *pName = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof kName));
        if (!*pName)
            return E_OUTOFMEMORY;
        std::memcpy(*pName, kName, sizeof kName);
        return S_OK;
    }
    HRESULT GetImplTypeIID(UINT index, IID* pIid) override
    {
        if (!pIid)
            return E_POINTER;
        // Index 0 gives IID_IFilter and 3 gives IID_IProvideClassInfo; 4 is already past the end.
        // The index is unsigned, so one comparison covers the range.
        if (index >= std::size(kClassInterfaces))
            return E_INVALIDARG;
        *pIid = *kClassInterfaces[index];
        return S_OK;
    }
    HRESULT GetContainingTypeLibID(GUID* pLibId) override
    {
        if (!pLibId)
            return E_POINTER;
        *pLibId = LIBID_Nestrel;
        return S_OK;
    }

private:
    // Private, so that the object can only live on the heap and go through Release.
    ~CClassTypeInfo() = default;

    CModuleObject m_module;
    // Starts at one: the reference GetClassTypeInfo passes to its caller without an AddRef.
    std::atomic<ULONG> m_nRefs{1};
};

// Something inside the library, for the loader to name the library's file.
const char kModuleAnchor = 0;

// One editing session on the registration file. Open must succeed before a value is set or a key
// removed, since m_settings is empty until then, and Commit comes last to report whether the
// changes reached the file.
class CClassesStore
{
public:
    CClassesStore()
        : m_strPath(CNestrelModule::RegistrationFilePath())
    {
    }

    // E_ACCESSDENIED when the file cannot be written, so that a refused
    // change is never left pending.
    HRESULT Open()
    {
        const QFileInfo file(m_strPath);
        if (!QDir().mkpath(file.absolutePath()))
            return E_ACCESSDENIED;
        // A file that does not exist yet is accepted, as QSettings creates it when it writes. A
        // directory of that name is refused by the isFile test.
        if (file.exists() && (!file.isFile() || !file.isWritable()))
            return E_ACCESSDENIED;
        m_settings.emplace(m_strPath, QSettings::IniFormat);
        if (m_settings->status() == QSettings::FormatError)
            return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        return S_OK;
    }

    // SetValue("AppID/Nestrel.DLL", "AppID", id) writes "Classes/AppID/Nestrel.DLL/AppID"; with an
    // empty name the last part becomes "Default".
    void SetValue(const QString& key, const QString& name, const QString& value)
    {
        m_settings->setValue(Path(key) + QLatin1Char('/') + (name.isEmpty() ? Text("Default") : name), value);
    }
    void SetDefault(const QString& key, const QString& value) { SetValue(key, QString(), value); }
    // Removes a key with its values and subkeys.
    void RemoveKey(const QString& key) { m_settings->remove(Path(key)); }

    HRESULT Commit()
    {
        // QSettings writes lazily and setValue reports nothing, so the write is forced here and
        // its outcome read from status().
        m_settings->sync();
        switch (m_settings->status()) {
        case QSettings::NoError:
            return S_OK;
        case QSettings::AccessError:
            return E_ACCESSDENIED;
        case QSettings::FormatError:
            return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        }
        return E_FAIL;
    }

private:
    static QString Path(const QString& key) { return Text("Classes/") + key; }

    QString m_strPath;
    std::optional<QSettings> m_settings;
};

QString HandlerKey()
{
    return Text("CLSID/") + GuidToString(CLSID_NestrelPersistentHandler);
}

QString FilterKey()
{
    return Text("CLSID/") + GuidToString(CLSID_NestrelFilter);
}

// The application identifier and the persistent handler of .pbn files. The
// AppID and CLSID parents, .pbn and its PersistentHandler stay when
// unregistering: other programs' registrations live there too, and the
// handler entry is what ties .pbn files to any filter.
HRESULT UpdateScriptRegistry(bool doRegister)
{
    CClassesStore store;
    HRESULT hr = store.Open();
    if (FAILED(hr))
        return hr;
    const QString appId = GuidToString(LIBID_Nestrel);
    if (doRegister) {
        store.SetDefault(Text("AppID/") + appId, Text("Nestrel"));
        store.SetValue(Text("AppID/Nestrel.DLL"), Text("AppID"), appId);
        // This starts the chain from a file to its filter: .pbn names the handler's CLSID, and the
        // handler's PersistentAddinsRegistered entry for IID_IFilter names the filter's CLSID,
        // whose InprocServer32 key, written by UpdateClassRegistry, gives the library's path.
        store.SetDefault(Text(".pbn/PersistentHandler"), GuidToString(CLSID_NestrelPersistentHandler));
        store.SetDefault(HandlerKey(), Text(".pbn Persistent Handler"));
        store.SetDefault(HandlerKey() + Text("/PersistentAddinsRegistered"), QString());
        store.SetDefault(HandlerKey() + Text("/PersistentAddinsRegistered/") + GuidToString(IID_IFilter),
                         GuidToString(CLSID_NestrelFilter));
    } else {
        store.RemoveKey(HandlerKey());
        store.RemoveKey(Text("AppID/Nestrel.DLL"));
        store.RemoveKey(Text("AppID/") + appId);
    }
    return store.Commit();
}

// The class of CNestrel: its two ProgIDs and its CLSID key with the
// library's path.
HRESULT UpdateClassRegistry(bool doRegister)
{
    CClassesStore store;
    HRESULT hr = store.Open();
    if (FAILED(hr))
        return hr;
    const QString filter = GuidToString(CLSID_NestrelFilter);
    if (doRegister) {
        const QString modulePath = CNestrelModule::ModulePath();
        // Tested before the first value is set: QSettings also writes pending changes when it is
        // destroyed, so returning later would leave part of a registration in the file.
        if (modulePath.isEmpty())
            return SELFREG_E_CLASS;
        for (const QString& progId : {ProgId(), VersionIndependentProgId()}) {
            store.SetDefault(progId, FriendlyName());
            store.SetDefault(progId + Text("/CLSID"), filter);
        }
        store.SetDefault(FilterKey(), FriendlyName());
        store.SetDefault(FilterKey() + Text("/ProgID"), ProgId());
        store.SetDefault(FilterKey() + Text("/VersionIndependentProgID"), VersionIndependentProgId());
        store.SetDefault(FilterKey() + Text("/Programmable"), QString());
        store.SetDefault(FilterKey() + Text("/InprocServer32"), modulePath);
        store.SetValue(FilterKey() + Text("/InprocServer32"), Text("ThreadingModel"),
                       Text("both"));
        store.SetValue(FilterKey(), Text("AppID"), GuidToString(LIBID_Nestrel));
        store.SetDefault(FilterKey() + Text("/TypeLib"), GuidToString(LIBID_Nestrel));
    } else {
        store.RemoveKey(ProgId());
        store.RemoveKey(VersionIndependentProgId());
        store.RemoveKey(FilterKey());
    }
    return store.Commit();
}

// The type library, which the library itself holds: its name, flags, the
// file it is in and the folder of its help. Unregistration removes the
// library's identifier with every version under it.
HRESULT UpdateTypeLibRegistry(bool doRegister)
{
    CClassesStore store;
    HRESULT hr = store.Open();
    if (FAILED(hr))
        return hr;
    if (doRegister) {
        const QString modulePath = CNestrelModule::ModulePath();
        if (modulePath.isEmpty())
            return SELFREG_E_TYPELIB;
        // The version in this text is not built from kTypeLibMajor and kTypeLibMinor; change them
        // together.
        store.SetDefault(TypeLibKey(), Text("Nestrel 1.0 Type Library"));
        store.SetDefault(TypeLibKey() + Text("/FLAGS"), Text("0"));
        // The 0 is the locale, here the neutral one, and matches the lcid that GetTypeAttr
        // reports.
        store.SetDefault(TypeLibKey() + Text("/0/linux64"), modulePath);
        store.SetDefault(TypeLibKey() + Text("/HELPDIR"), QFileInfo(modulePath).absolutePath());
    } else {
        store.RemoveKey(Text("TypeLib/") + GuidToString(LIBID_Nestrel));
    }
    return store.Commit();
}

// Runs a function body: an exception thrown inside becomes its result.
template <typename F>
HRESULT Guarded(F&& body) noexcept
{
    // The function is noexcept, so an exception missed here would end the host's process.
    // Allocation failure keeps its own result code.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

} // namespace

// Numbers are padded with zeros to their full width, so IID_IUnknown becomes
// "{00000000-0000-0000-C000-000000000046}". Registering and unregistering both build their keys
// from this spelling, so changing it would leave existing entries behind.
QString GuidToString(const GUID& guid)
{
    return Text("{%1-%2-%3-%4%5-%6%7%8%9%10%11}")
        .arg(guid.Data1, 8, 16, QLatin1Char('0'))
        .arg(guid.Data2, 4, 16, QLatin1Char('0'))
        .arg(guid.Data3, 4, 16, QLatin1Char('0'))
        .arg(guid.Data4[0], 2, 16, QLatin1Char('0'))
        .arg(guid.Data4[1], 2, 16, QLatin1Char('0'))
        .arg(guid.Data4[2], 2, 16, QLatin1Char('0'))
        .arg(guid.Data4[3], 2, 16, QLatin1Char('0'))
        .arg(guid.Data4[4], 2, 16, QLatin1Char('0'))
        .arg(guid.Data4[5], 2, 16, QLatin1Char('0'))
        .arg(guid.Data4[6], 2, 16, QLatin1Char('0'))
        .arg(guid.Data4[7], 2, 16, QLatin1Char('0'))
        .toUpper();
}

// ---- CNestrelModule ----

bool CNestrelModule::Unlock()
{
    // A failed exchange reloads locks, so the test for zero is repeated on the current value. If
    // two threads unlock at a count of 1, one succeeds and the other sees 0 and gets false. A
    // plain decrement could reach -1, which would cancel out a living object in GetLockCount.
    long locks = s_nLocks.load(std::memory_order_relaxed);
    while (locks > 0)
        if (s_nLocks.compare_exchange_weak(locks, locks - 1, std::memory_order_acq_rel))
            return true;
    return false;
}

long CNestrelModule::GetLockCount()
{
    return s_nObjects.load(std::memory_order_acquire) + s_nLocks.load(std::memory_order_acquire);
}

// Places Classes.conf in the folder of the program's profile file, so it moves with that path.
QString CNestrelModule::RegistrationFilePath()
{
    return QFileInfo(CProfile::GetFilePath()).absolutePath() + Text("/Classes.conf");
}

QString CNestrelModule::ModulePath()
{
    Dl_info info{};
    // dladdr names the loaded file that contains the given address. The anchor lies in this
    // library, so the answer is the library's file and not the host's program. An empty result
    // makes the callers fail with a SELFREG code.
    if (!dladdr(&kModuleAnchor, &info) || !info.dli_fname || !*info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
}

HRESULT CNestrelModule::GetClassTypeInfo(ITypeInfo** ppTI)
{
    if (!ppTI)
        return E_POINTER;
    *ppTI = new (std::nothrow) CClassTypeInfo;
    return *ppTI ? S_OK : E_OUTOFMEMORY;
}

HRESULT CNestrelModule::RegisterServer()
{
    // Each update commits on its own, so when a later one fails the earlier ones stay written.
    // Registering again sets the same keys anew.
    HRESULT hr = UpdateScriptRegistry(true);
    if (FAILED(hr))
        return hr;
    hr = UpdateClassRegistry(true);
    if (FAILED(hr))
        return hr;
    return UpdateTypeLibRegistry(true);
}

HRESULT CNestrelModule::UnregisterServer()
{
    // Takes the parts out in the reverse order of RegisterServer and stops at the first failure.
    HRESULT hr = UpdateTypeLibRegistry(false);
    if (FAILED(hr))
        return hr;
    hr = UpdateClassRegistry(false);
    if (FAILED(hr))
        return hr;
    return UpdateScriptRegistry(false);
}

// ---- CNestrelClassFactory ----

HRESULT CNestrelClassFactory::QueryInterface(REFIID riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
        *ppvObject = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG CNestrelClassFactory::AddRef()
{
    return m_nRefs.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG CNestrelClassFactory::Release()
{
    const ULONG left = m_nRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CNestrelClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject)
{
    return Guarded([&] {
        if (!ppvObject)
            return E_POINTER;
        *ppvObject = nullptr;
        // The controlling object must hold the inner IUnknown, or it could
        // never release the object.
        if (pUnkOuter && !(riid == IID_IUnknown))
            return CLASS_E_NOAGGREGATION;
        auto* filter = new (std::nothrow) CNestrel(CNestrel::kPieceBytes, CNestrel::kChunkBytes, pUnkOuter);
        if (!filter)
            return E_OUTOFMEMORY;
        // The inner IUnknown is used because, under aggregation, the filter's own AddRef and
        // Release go to the controlling object. Its count starts at 1, a successful query makes it
        // 2, and the Release below leaves the host's 1. After a failed query the same Release
        // brings it to 0 and frees the filter.
        IUnknown* inner = filter->GetInnerUnknown();
        const HRESULT hr = inner->QueryInterface(riid, ppvObject);
        inner->Release();
        return hr;
    });
}

HRESULT CNestrelClassFactory::LockServer(BOOL fLock)
{
    if (fLock) {
        CNestrelModule::Lock();
        return S_OK;
    }
    // An unlock without a matching lock leaves the count at zero and is reported as an error.
    return CNestrelModule::Unlock() ? S_OK : E_UNEXPECTED;
}

// ---- Exports ----

NESTREL_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    return Guarded([&] {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // Only the filter class can be created; the persistent handler's CLSID exists in the
        // registrations alone and is refused here.
        if (!(rclsid == CLSID_NestrelFilter))
            return CLASS_E_CLASSNOTAVAILABLE;
        auto* factory = new (std::nothrow) CNestrelClassFactory;
        if (!factory)
            return E_OUTOFMEMORY;
        // The query takes the host's reference before the one held here is released, so the
        // factory cannot vanish in between.
        const HRESULT hr = factory->QueryInterface(riid, ppv);
        factory->Release();
        return hr;
    });
}

NESTREL_EXPORT HRESULT DllCanUnloadNow()
{
    // S_FALSE is a success code too, so a host has to compare with S_OK; SUCCEEDED is true for
    // both answers.
    return CNestrelModule::GetLockCount() == 0 ? S_OK : S_FALSE;
}

NESTREL_EXPORT HRESULT DllRegisterServer()
{
    return Guarded([] { return CNestrelModule::RegisterServer(); });
}

NESTREL_EXPORT HRESULT DllUnregisterServer()
{
    return Guarded([] { return CNestrelModule::UnregisterServer(); });
}
