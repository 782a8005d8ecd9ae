#pragma once
// The library's module: its lock count, the class factory of CNestrel and
// the registration of the filter for .pbn files.

#include "searchfilter/NestrelCom.h"

#include <QtCore/QString>

#include <atomic>

class CNestrelModule
{
public:
    // The library may be unloaded when no object of it is alive and no host
    // holds a server lock.
    static void ObjectCreated() { s_nObjects.fetch_add(1, std::memory_order_relaxed); }
    static void ObjectDestroyed() { s_nObjects.fetch_sub(1, std::memory_order_acq_rel); }
    static void Lock() { s_nLocks.fetch_add(1, std::memory_order_relaxed); }
    // False when no lock was held (the count never goes below zero).
    static bool Unlock();
    static long GetLockCount();

    // The per-user class registrations: Orvenna/Classes.conf in the user's
    // configuration folder, beside the program's settings.
    static QString RegistrationFilePath();
    // The library's own file, as the loader found it, made absolute.
    static QString ModulePath();

    // The type information of CNestrel from the library's type library.
    static HRESULT GetClassTypeInfo(ITypeInfo** ppTI);

    // Registration writes, in order, the application identifier and the
    // .pbn persistent handler, then the class of CNestrel, then the type
    // library; unregistration removes them in the reverse order. A failing
    // step stops with its result.
    static HRESULT RegisterServer();
    static HRESULT UnregisterServer();

private:
    static inline std::atomic<long> s_nObjects{0};
    static inline std::atomic<long> s_nLocks{0};
};

// Objects of the library count themselves for the lock count.
class CModuleObject
{
public:
    CModuleObject() { CNestrelModule::ObjectCreated(); }
    ~CModuleObject() { CNestrelModule::ObjectDestroyed(); }
    CModuleObject(const CModuleObject&) = delete;
    CModuleObject& operator=(const CModuleObject&) = delete;
};

// The class factory of CNestrel. An aggregated object is made for its
// inner IUnknown only.
class CNestrelClassFactory final : public IClassFactory
{
public:
    CNestrelClassFactory() = default;
    CNestrelClassFactory(const CNestrelClassFactory&) = delete;
    CNestrelClassFactory& operator=(const CNestrelClassFactory&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
    HRESULT LockServer(BOOL fLock) override;

private:
    ~CNestrelClassFactory() = default;

    CModuleObject m_module;
    std::atomic<ULONG> m_nRefs{1};
};

// GUID as registry text: upper-case hexadecimal in braces.
QString GuidToString(const GUID& guid);
