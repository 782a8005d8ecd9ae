// The library as a file and as an in-process server: its exports and what
// it links, the class factory and interface queries, the lock count that
// lets a host unload it, unloading and loading again, and registration, seen
// by a host that finds the filter for .pbn files through the registrations.

#include "MemoryStream.h"
#include "NestrelHost.h"
#include "TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <gtest/gtest.h>

#include <set>

namespace {

// Runs a program without a shell, so paths with spaces need no quoting. A program that is missing,
// takes over a minute or ends with an error fails the test but still returns its output so far;
// callers should check for something they expect in it, and not only for what must be absent.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    // The error output is read only if the check fails, as GoogleTest evaluates the message only
    // then.
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

TEST(NestrelLibraryFile, ExportsExactlyTheFourEntryPoints)
{
    // Only dynamic symbols the library defines itself are listed; those it merely uses from other
    // libraries are left out.
    const QString symbols = RunTool(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                                       NestrelLibraryPath()});
    std::set<QString> names;
    // A line holds an address, a kind letter and the name, so the name is the last field. Empty
    // lines are skipped, since last() must not be called on an empty list.
    for (const QString& line : symbols.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names.insert(line.split(QLatin1Char(' '), Qt::SkipEmptyParts).last());
    // Comparing whole sets catches both a lost entry point and an internal symbol that has become
    // visible.
    EXPECT_EQ(names, (std::set<QString>{QStringLiteral("DllCanUnloadNow"), QStringLiteral("DllGetClassObject"),
                                        QStringLiteral("DllRegisterServer"), QStringLiteral("DllUnregisterServer")}));
}

// Qt Core and the C++ runtime: nothing of Qt's graphical modules, directly
// or through another library.
TEST(NestrelLibraryFile, NeedsQtCoreOnly)
{
    // Lists the libraries this one names directly. The loader's search is not involved, so the
    // names stand as they were linked.
    const QString dynamic = RunTool(QStringLiteral("readelf"), {QStringLiteral("-d"), NestrelLibraryPath()});
    QStringList needed;
    // The name stands in square brackets. From "Shared library: [libm.so.6]" the first cut leaves
    // "libm.so.6]" and the second "libm.so.6".
    for (const QString& line : dynamic.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("(NEEDED)")))
            needed << line.section(QLatin1Char('['), 1).section(QLatin1Char(']'), 0, 0);
    // This also guards the loop below, which would pass on an empty list if the output could not
    // be read.
    EXPECT_TRUE(needed.contains(QStringLiteral("libQt6Core.so.6"))) << needed.join(u' ').toStdString();
    // The sanitizer runtimes are there only in the sanitized build.
    static const QRegularExpression allowed(QStringLiteral(
        "^(libQt6Core\\.so\\.6|libstdc\\+\\+\\.so\\.6|libm\\.so\\.6|libgcc_s\\.so\\.1|libc\\.so\\.6|"
        "libasan\\.so\\.\\d+|libubsan\\.so\\.\\d+)$"));
    // A new dependency fails here until it is added to the pattern, which matches whole names and
    // fixes the major versions outside the sanitizers.
    for (const QString& library : needed)
        EXPECT_TRUE(allowed.match(library).hasMatch()) << library.toStdString();

    // Unlike readelf, ldd follows the dependencies of dependencies, so a graphical module pulled
    // in by some other library shows up as well.
    const QString resolved = RunTool(QStringLiteral("ldd"), {NestrelLibraryPath()});
    EXPECT_TRUE(resolved.contains(QLatin1String("libQt6Core.so.6")));
    for (const char* module : {"libQt6Gui", "libQt6Widgets", "libQt6Network", "libQt6PrintSupport"})
        EXPECT_FALSE(resolved.contains(QLatin1String(module))) << module;
}

// ---- The server ----

class NestrelServerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_library.IsLoaded()) << m_library.Error().toStdString(); }

    // Each call returns a reference that keeps the library in use. Where a test calls Factory()
    // inside a longer expression, the factory is gone at the end of that statement and only the
    // object it made still counts.
    CComPtr<IClassFactory> Factory()
    {
        CComPtr<IClassFactory> factory;
        EXPECT_EQ(m_library.DllGetClassObject(CLSID_NestrelFilter, IID_IClassFactory, factory.PutVoid()), S_OK);
        return factory;
    }

    // A fixture is built anew for each test, but its counts are only as fresh as the library: a
    // test that leaks an object or a lock may spoil later ones if the library stays loaded.
    CNestrelLibrary m_library;
};

// The persistent handler's id exists in the registrations alone, so asking the library for it is
// refused as an unknown class. For the right class with the wrong interface the answer is
// E_NOINTERFACE instead. In both cases the result pointer is cleared.
TEST_F(NestrelServerTest, ClassObjectOfTheFilterClassOnly)
{
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_library.DllGetClassObject(CLSID_NestrelPersistentHandler, IID_IClassFactory, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(m_library.DllGetClassObject(CLSID_NestrelFilter, IID_IClassFactory, nullptr), E_POINTER);
    // Set again, because the first refusal has already cleared it.
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_library.DllGetClassObject(CLSID_NestrelFilter, IID_IFilter, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    CComPtr<IUnknown> unknown;
    ASSERT_EQ(m_library.DllGetClassObject(CLSID_NestrelFilter, IID_IUnknown, unknown.PutVoid()), S_OK);
    CComPtr<IClassFactory> factory;
    // The class object asked for as IUnknown is a full factory, and it counts as a use of the
    // library.
    EXPECT_EQ(unknown->QueryInterface(IID_IClassFactory, factory.PutVoid()), S_OK);
    // Both pointers are still held here, so the library must not offer to be unloaded.
    EXPECT_EQ(m_library.DllCanUnloadNow(), S_FALSE);
}

// A controlling object that aggregates the filter: it hands out the
// filter's interfaces as its own, and counts its references.
class COuterObject final : public IUnknown
{
public:
    HRESULT QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (!ppvObject)
            return E_POINTER;
        // IUnknown is answered by the outer object itself. Passing this query on would show hosts
        // the inner object and break the rule that one object has one identity.
        if (riid == IID_IUnknown) {
            *ppvObject = this;
            AddRef();
            return S_OK;
        }
        // Until the filter has been created, and once it has been let go, the outer object has
        // only IUnknown to offer.
        if (!m_inner) {
            *ppvObject = nullptr;
            return E_NOINTERFACE;
        }
        // Asks the filter's inner IUnknown, the one that does not refer back to the outer object.
        // The filter's other interfaces pass their queries here, so asking one of those instead
        // would go round in circles.
        return m_inner->QueryInterface(riid, ppvObject);
    }
    ULONG AddRef() override { return ++m_nRefs; }
    // The object lives on the test's stack, so reaching zero deletes nothing; the count is only
    // there to be compared.
    ULONG Release() override { return --m_nRefs; }

    // The 1 stands for the test's own use of the object.
    ULONG m_nRefs = 1;
    // The only reference that keeps the filter itself alive. References on its other interfaces
    // are counted by the outer object.
    CComPtr<IUnknown> m_inner;
};

TEST_F(NestrelServerTest, Aggregation)
{
    CComPtr<IClassFactory> factory = Factory();
    COuterObject outer;
    // An aggregated object is created for its inner IUnknown only.
    void* object = reinterpret_cast<void*>(1);
    // With any other interface the creator would get a pointer that counts on the outer object,
    // and would have nothing with which to destroy the filter.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IFilter, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, outer.m_inner.PutVoid()), S_OK);
    ASSERT_TRUE(outer.m_inner);
    // Were these the same pointer, the outer object would be holding a reference on itself.
    EXPECT_NE(static_cast<void*>(outer.m_inner.Get()), static_cast<void*>(&outer));
    // The filter takes no reference on its outer object. If it did, the two would hold each other
    // and neither could be freed.
    EXPECT_EQ(outer.m_nRefs, 1u);

    // The filter's interfaces answer for the outer object: its identity, its
    // reference count, and the interfaces it adds.
    {
        CComPtr<IPersistStream> persist;
        ASSERT_EQ(outer.QueryInterface(IID_IPersistStream, persist.PutVoid()), S_OK);
        // The new interface pointer is counted on the outer object, 1 + 1.
        EXPECT_EQ(outer.m_nRefs, 2u);
        IUnknown* identity = nullptr;
        ASSERT_EQ(persist->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
        EXPECT_EQ(identity, &outer);
        // Takes the count back to 2, so the filter pointer fetched next makes it 3.
        identity->Release();
        CComPtr<IFilter> filter;
        ASSERT_EQ(persist->QueryInterface(IID_IFilter, filter.PutVoid()), S_OK);
        EXPECT_EQ(outer.m_nRefs, 3u);
        void* none = reinterpret_cast<void*>(1);
        // The query goes from the filter to the outer object and from there to the inner IUnknown,
        // which has no IStream; the refusal and the cleared pointer come back the same way.
        EXPECT_EQ(filter->QueryInterface(IID_IStream, &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);

        // And it filters as on its own.
        const QByteArray bytes = QByteArrayLiteral("[Event \"Club Pairs\"]\r\n[Board \"1\"]\r\n");
        CMemoryStream* stream = CMemoryStream::Create(bytes.constData(), std::size_t(bytes.size()));
        EXPECT_EQ(persist->Load(stream), S_OK);
        stream->Release();
        std::vector<CHostChunk> chunks;
        EXPECT_EQ(ReadChunks(filter.Get(), chunks), FILTER_E_END_OF_CHUNKS);
        EXPECT_EQ(ChunkTexts(chunks), std::vector<QString>{QStringLiteral("Club Pairs")});
    }
    // Both interface pointers ended with the block, so only the starting count is left.
    EXPECT_EQ(outer.m_nRefs, 1u);

    // The inner object lives by the outer object's reference to it alone.
    factory.Reset();
    EXPECT_EQ(m_library.DllCanUnloadNow(), S_FALSE);
    // This destroys the filter, and as the factory is already gone, nothing else keeps the library
    // in use.
    outer.m_inner.Reset();
    EXPECT_EQ(m_library.DllCanUnloadNow(), S_OK);
}

TEST_F(NestrelServerTest, CreateInstanceArguments)
{
    CComPtr<IClassFactory> factory = Factory();
    // Without a place for the result nothing can be handed over, so this is refused before the
    // interface matters.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IFilter, nullptr), E_POINTER);
    void* object = reinterpret_cast<void*>(1);
    // The filter object is not a factory; IClassFactory belongs to the class object alone.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

// The class's type information names the class, the interfaces it
// implements in their order, and the library it comes from; it keeps the
// library loaded while a host holds it.
TEST_F(NestrelServerTest, ClassInfo)
{
    // Declared outside the block so that it outlives the filter pointer: from the closing brace
    // on, it alone keeps the object alive.
    CComPtr<IProvideClassInfo> provider;
    {
        CComPtr<IFilter> filter;
        ASSERT_EQ(Factory()->CreateInstance(nullptr, IID_IFilter, filter.PutVoid()), S_OK);
        ASSERT_EQ(filter->QueryInterface(IID_IProvideClassInfo, provider.PutVoid()), S_OK);
    }
    EXPECT_EQ(provider->GetClassInfo(nullptr), E_POINTER);
    CComPtr<ITypeInfo> info;
    ASSERT_EQ(provider->GetClassInfo(info.Put()), S_OK);
    ASSERT_TRUE(info);
    // The object goes away here, and the type information must go on working without it.
    provider.Reset();
    EXPECT_EQ(m_library.DllCanUnloadNow(), S_FALSE);

    TYPEATTR* attr = nullptr;
    EXPECT_EQ(info->GetTypeAttr(nullptr), E_POINTER);
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_TRUE(attr->guid == CLSID_NestrelFilter);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    // Must agree with the list of interfaces below, whose order is the order of the indexes.
    EXPECT_EQ(attr->cImplTypes, 4);
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    // The attributes belong to the type information and go back to it, so attr must not be used
    // after this.
    info->ReleaseTypeAttr(attr);

    // IPersist is missing on purpose of the count: the object answers for it, but it is listed
    // only through the interfaces that extend it.
    const IID* implemented[] = {&IID_IFilter, &IID_IPersistFile, &IID_IPersistStream, &IID_IProvideClassInfo};
    for (UINT i = 0; i < 4; ++i) {
        // A fresh empty id in each round, so a call that wrote nothing cannot pass on the id
        // before it.
        IID iid{};
        ASSERT_EQ(info->GetImplTypeIID(i, &iid), S_OK) << i;
        EXPECT_TRUE(iid == *implemented[i]) << i;
    }
    IID iid{};
    // With four interfaces the indexes run from 0 to 3, so 4 is the first one outside.
    EXPECT_EQ(info->GetImplTypeIID(4, &iid), E_INVALIDARG);

    LPOLESTR name = nullptr;
    ASSERT_EQ(info->GetName(&name), S_OK);
    EXPECT_EQ(QString::fromUtf16(name), QStringLiteral("CNestrel"));
    // The name was allocated for the caller, who frees it with the COM allocator after the last
    // use.
    CoTaskMemFree(name);
    GUID libId{};
    ASSERT_EQ(info->GetContainingTypeLibID(&libId), S_OK);
    EXPECT_TRUE(libId == LIBID_Nestrel);

    info.Reset();
    EXPECT_EQ(m_library.DllCanUnloadNow(), S_OK);
}

// Each interface the object has answers every query the same way, and the
// IUnknown of each is one pointer.
TEST_F(NestrelServerTest, QueryInterfaceTable)
{
    CComPtr<IUnknown> object;
    ASSERT_EQ(Factory()->CreateInstance(nullptr, IID_IUnknown, object.PutVoid()), S_OK);
    // The ids are held by reference, which is fine for constants that outlive the test. The class
    // id in the last row is a valid GUID but no interface, so it must be refused like an unknown
    // one. A new interface of the filter needs a row here.
    const struct {
        const char* name;
        const IID& iid;
        HRESULT expected;
    } table[] = {
        {"IUnknown", IID_IUnknown, S_OK},
        {"IFilter", IID_IFilter, S_OK},
        {"IPersistFile", IID_IPersistFile, S_OK},
        {"IPersist", IID_IPersist, S_OK},
        {"IPersistStream", IID_IPersistStream, S_OK},
        {"IProvideClassInfo", IID_IProvideClassInfo, S_OK},
        {"IClassFactory", IID_IClassFactory, E_NOINTERFACE},
        {"IStream", IID_IStream, E_NOINTERFACE},
        {"the filter's class id", CLSID_NestrelFilter, E_NOINTERFACE},
    };
    // One pointer for each of the six rows that succeed, each with a reference of its own that the
    // last loop gives back.
    std::vector<IUnknown*> interfaces;
    for (const auto& row : table) {
        if (row.expected != S_OK)
            continue;
        void* p = nullptr;
        ASSERT_EQ(object->QueryInterface(row.iid, &p), S_OK) << row.name;
        // The interfaces derive from IUnknown and begin with it, so the untyped pointer can be
        // used as one whichever interface it is.
        interfaces.push_back(static_cast<IUnknown*>(p));
    }
    // Six starting points times nine rows make 54 queries. An interface reachable from one pointer
    // but not from another would break the COM rule that queries work in any direction.
    for (IUnknown* from : interfaces) {
        IUnknown* identity = nullptr;
        ASSERT_EQ(from->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
        // Hosts compare IUnknown pointers to tell whether two interfaces belong to one object, so
        // the address itself has to match.
        EXPECT_EQ(identity, object.Get());
        identity->Release();
        for (const auto& row : table) {
            SCOPED_TRACE(row.name);
            void* p = reinterpret_cast<void*>(1);
            EXPECT_EQ(from->QueryInterface(row.iid, &p), row.expected);
            if (row.expected == S_OK) {
                ASSERT_NE(p, nullptr);
                // Given back at once; otherwise the object would outlive the test.
                static_cast<IUnknown*>(p)->Release();
            } else {
                EXPECT_EQ(p, nullptr);
            }
            // The missing result pointer is reported first, for supported and unsupported
            // interfaces alike.
            EXPECT_EQ(from->QueryInterface(row.iid, nullptr), E_POINTER);
        }
    }
    // IPersist is reached through IPersistFile, and gives the filter's class.
    CComPtr<IPersist> persist;
    ASSERT_EQ(object->QueryInterface(IID_IPersist, persist.PutVoid()), S_OK);
    CLSID clsid{};
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_NestrelFilter);
    for (IUnknown* p : interfaces)
        p->Release();
}

// Three things keep the library in use: a class factory, an object and a server lock. The test
// takes them away one by one, so each answer of S_FALSE can be put down to what is still held.
TEST_F(NestrelServerTest, UnloadableOnlyWithoutObjectsAndLocks)
{
    EXPECT_EQ(m_library.DllCanUnloadNow(), S_OK);
    CComPtr<IClassFactory> factory = Factory();
    EXPECT_EQ(m_library.DllCanUnloadNow(), S_FALSE);

    CComPtr<IFilter> filter;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IFilter, filter.PutVoid()), S_OK);
    EXPECT_EQ(factory->LockServer(1), S_OK);
    // The filter and the lock remain.
    factory.Reset();
    EXPECT_EQ(m_library.DllCanUnloadNow(), S_FALSE);
    filter.Reset();
    EXPECT_EQ(m_library.DllCanUnloadNow(), S_FALSE) << "the lock is still held";

    // The lock was taken through a factory that no longer exists and is released through a new
    // one: the count belongs to the library, not to the factory.
    factory = Factory();
    EXPECT_EQ(factory->LockServer(0), S_OK);
    // An unlock without a lock is refused and does not go below zero.
    EXPECT_EQ(factory->LockServer(0), E_UNEXPECTED);
    // A matching pair after the refusal shows that the count stayed at 0. Had it dropped to -1,
    // this lock would bring it to 0 and the unlock after it would be refused.
    EXPECT_EQ(factory->LockServer(1), S_OK);
    EXPECT_EQ(factory->LockServer(0), S_OK);
    factory.Reset();
    EXPECT_EQ(m_library.DllCanUnloadNow(), S_OK);

    // An object held through another interface keeps it loaded too.
    CComPtr<IPersistStream> persist;
    {
        CComPtr<IFilter> other;
        // The temporary factory ends with this statement and the IFilter pointer with the block,
        // so only the IPersistStream pointer is left to hold the object.
        ASSERT_EQ(Factory()->CreateInstance(nullptr, IID_IFilter, other.PutVoid()), S_OK);
        ASSERT_EQ(other->QueryInterface(IID_IPersistStream, persist.PutVoid()), S_OK);
    }
    EXPECT_EQ(m_library.DllCanUnloadNow(), S_FALSE);
    persist.Reset();
    EXPECT_EQ(m_library.DllCanUnloadNow(), S_OK);
}

TEST_F(NestrelServerTest, UnloadAndLoadAgain)
{
    const QString path = TestDataPath(QStringLiteral("pbn-conformance/correct_21.pbn"));
    // What comes back is the result of the run, with no interface pointers that would hold the
    // library.
    const CIndexResult before = IndexFile(m_library, path);
    ASSERT_EQ(before.load, S_OK);
    ASSERT_EQ(before.end, FILTER_E_END_OF_CHUNKS);
    // Guards the comparison at the end, which two empty results would pass.
    ASSERT_FALSE(before.chunks.empty());
    ASSERT_EQ(m_library.DllCanUnloadNow(), S_OK);
    // Asks for more than a successful close: the library must really be gone, or the load below
    // would find the old copy with its old state.
    EXPECT_TRUE(m_library.Unload()) << "the library stayed in the process";

    CNestrelLibrary again;
    ASSERT_TRUE(again.IsLoaded());
    // The freshly loaded library starts without objects or locks.
    EXPECT_EQ(again.DllCanUnloadNow(), S_OK);
    const CIndexResult after = IndexFile(again, path);
    EXPECT_EQ(after.load, S_OK);
    EXPECT_EQ(after.Texts(), before.Texts());
}

// ---- Registration ----

class NestrelRegistrationTest : public NestrelServerTest
{
protected:
    // Gives the key without the leading "Classes/" that the settings file has, as the lookups of
    // m_config expect it.
    QString Key(const GUID& guid) { return QStringLiteral("CLSID/") + FormatGuid(guid); }

    // Registrations made in a test land in this configuration folder, and the tests read them back
    // from there. It is a member of the fixture, so each test starts without any.
    CTemporaryConfigHome m_config;
};

// The whole road of an indexer: the extension's persistent handler, its
// filter for IID_IFilter, that class's library, loaded on its own, its class
// factory, then Load, Init and the chunks.
TEST_F(NestrelRegistrationTest, IndexerFindsTheFilterThroughTheRegistrations)
{
    ASSERT_EQ(m_library.DllRegisterServer(), S_OK);
    EXPECT_TRUE(QFileInfo::exists(m_config.ClassesFile()));
    EXPECT_FALSE(QFileInfo::exists(m_config.Path() + QStringLiteral("/Orvenna/Quorvel.conf")));
    // The library is let go before the lookup, so what follows rests only on what was written
    // down.
    m_library.Unload();

    const std::optional<CFilterRegistration> found = LookUpFilter(m_config, QStringLiteral(".pbn"));
    // Must be fatal, because the lines below read the result.
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->handler == CLSID_NestrelPersistentHandler);
    EXPECT_TRUE(found->filterClass == CLSID_NestrelFilter);
    // Both paths are resolved first, so a build folder behind a symbolic link does not count as a
    // difference.
    EXPECT_EQ(QFileInfo(found->serverPath).canonicalFilePath(), QFileInfo(NestrelLibraryPath()).canonicalFilePath());
    // A relative path would depend on the working folder of the host that reads it.
    EXPECT_TRUE(QFileInfo(found->serverPath).isAbsolute());
    EXPECT_EQ(found->threadingModel, QStringLiteral("both"));

    // Declared before the factory, the file and the filter. Locals are destroyed in reverse order,
    // so those pointers are released while the library is still loaded; keep that order.
    CNestrelLibrary server(found->serverPath);
    ASSERT_TRUE(server.IsLoaded()) << server.Error().toStdString();
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(server.DllGetClassObject(found->filterClass, IID_IClassFactory, factory.PutVoid()), S_OK);
    CComPtr<IPersistFile> file;
    // The object is created as IPersistFile and asked for IFilter after the load. Both are views
    // of one object, so the filter sees the loaded file.
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPersistFile, file.PutVoid()), S_OK);
    const QString path = TestDataPath(QStringLiteral("pbn-real/Schiphol.pbn"));
    ASSERT_EQ(file->Load(reinterpret_cast<const char16_t*>(path.utf16()), STGM_READ | STGM_SHARE_DENY_WRITE), S_OK);
    CComPtr<IFilter> filter;
    ASSERT_EQ(file->QueryInterface(IID_IFilter, filter.PutVoid()), S_OK);
    std::vector<CHostChunk> chunks;
    EXPECT_EQ(ReadChunks(filter.Get(), chunks), FILTER_E_END_OF_CHUNKS);
    // Without this the loop would pass on a file that gave nothing.
    ASSERT_FALSE(chunks.empty());
    for (const CHostChunk& chunk : chunks) {
        EXPECT_FALSE(chunk.text.isEmpty());
        // The last call for each chunk still brought text. A chunk that ended in
        // FILTER_E_NO_MORE_TEXT would have cost the host one more call or had no text at all.
        EXPECT_EQ(chunk.textResults.back(), FILTER_S_LAST_TEXT);
    }
}

TEST_F(NestrelRegistrationTest, WritesTheHandlerAndTheClass)
{
    ASSERT_EQ(m_library.DllRegisterServer(), S_OK);
    // One id serves as application id and as type library id, so it appears under both keys.
    const QString appId = FormatGuid(LIBID_Nestrel);
    const QString filter = FormatGuid(CLSID_NestrelFilter);
    // A row without a name means the default value of the key, which the file stores under
    // "Default". The type library rows carry the library's own absolute path and folder, so they
    // follow the build and cannot be written as constants.
    const struct {
        QString key;
        QString name;
        QString value;
    } expected[] = {
        {QStringLiteral("AppID/") + appId, QString(), QStringLiteral("Nestrel")},
        {QStringLiteral("AppID/Nestrel.DLL"), QStringLiteral("AppID"), appId},
        {QStringLiteral(".pbn/PersistentHandler"), QString(), FormatGuid(CLSID_NestrelPersistentHandler)},
        {Key(CLSID_NestrelPersistentHandler), QString(), QStringLiteral(".pbn Persistent Handler")},
        {Key(CLSID_NestrelPersistentHandler) + QStringLiteral("/PersistentAddinsRegistered"), QString(), QString()},
        {QStringLiteral("CNestrel.CNestrel.1"), QString(), QStringLiteral("CNestrel Object")},
        {QStringLiteral("CNestrel.CNestrel.1/CLSID"), QString(), filter},
        {QStringLiteral("CNestrel.CNestrel"), QString(), QStringLiteral("CNestrel Object")},
        {QStringLiteral("CNestrel.CNestrel/CLSID"), QString(), filter},
        {Key(CLSID_NestrelFilter), QString(), QStringLiteral("CNestrel Object")},
        {Key(CLSID_NestrelFilter), QStringLiteral("AppID"), appId},
        {Key(CLSID_NestrelFilter) + QStringLiteral("/ProgID"), QString(), QStringLiteral("CNestrel.CNestrel.1")},
        {Key(CLSID_NestrelFilter) + QStringLiteral("/VersionIndependentProgID"), QString(),
         QStringLiteral("CNestrel.CNestrel")},
        {Key(CLSID_NestrelFilter) + QStringLiteral("/Programmable"), QString(), QString()},
        {Key(CLSID_NestrelFilter) + QStringLiteral("/InprocServer32"), QStringLiteral("ThreadingModel"),
         QStringLiteral("both")},
        {Key(CLSID_NestrelFilter) + QStringLiteral("/TypeLib"), QString(), appId},
        {QStringLiteral("TypeLib/") + appId + QStringLiteral("/1.0"), QString(), QStringLiteral("Nestrel 1.0 Type Library")},
        {QStringLiteral("TypeLib/") + appId + QStringLiteral("/1.0/FLAGS"), QString(), QStringLiteral("0")},
        {QStringLiteral("TypeLib/") + appId + QStringLiteral("/1.0/0/linux64"), QString(),
         QFileInfo(NestrelLibraryPath()).absoluteFilePath()},
        {QStringLiteral("TypeLib/") + appId + QStringLiteral("/1.0/HELPDIR"), QString(),
         QFileInfo(NestrelLibraryPath()).absolutePath()},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE((e.key + QLatin1Char(' ') + e.name).toStdString());
        // The optional keeps a value that is missing apart from one that is present but empty.
        EXPECT_EQ(m_config.Value(e.key, e.name), std::optional<QString>(e.value));
    }
    // Registering twice gives the same file.
    const QByteArray once = ReadWholeFile(m_config.ClassesFile());
    ASSERT_EQ(m_library.DllRegisterServer(), S_OK);
    // Compared byte for byte, so a second run may neither add entries nor change their order.
    EXPECT_EQ(ReadWholeFile(m_config.ClassesFile()), once);
}

// Unregistration leaves .pbn and its persistent handler (other filters and
// programs rely on them) and removes the rest; registering again, also after
// the program took over .pbn and deleted its keys, restores the handler.
TEST_F(NestrelRegistrationTest, UnregistrationKeepsThePbnHandler)
{
    {
        // Registrations of others in the same file stay.
        QSettings settings(m_config.ClassesFile(), QSettings::IniFormat);
        // The settings object writes its file when the block ends, before the library reads and
        // rewrites it.
        settings.setValue(QStringLiteral("Classes/AppID/{00000000-1111-2222-3333-444444444444}/Default"),
                          QStringLiteral("Other"));
        settings.setValue(QStringLiteral("Classes/.txt/PersistentHandler/Default"), QStringLiteral("{X}"));
    }
    ASSERT_EQ(m_library.DllRegisterServer(), S_OK);
    ASSERT_EQ(m_library.DllUnregisterServer(), S_OK);
    // The extension still points to the handler, although the handler's own keys are removed.
    EXPECT_EQ(m_config.Value(QStringLiteral(".pbn/PersistentHandler")),
              std::optional<QString>(FormatGuid(CLSID_NestrelPersistentHandler)));
    // Checks the keys as a whole, so a leftover value anywhere below one of them counts as well.
    for (const QString& gone : {Key(CLSID_NestrelPersistentHandler), Key(CLSID_NestrelFilter),
                                QStringLiteral("CNestrel.CNestrel.1"), QStringLiteral("CNestrel.CNestrel"),
                                QStringLiteral("AppID/Nestrel.DLL"), QStringLiteral("AppID/") + FormatGuid(LIBID_Nestrel),
                                QStringLiteral("TypeLib/") + FormatGuid(LIBID_Nestrel)})
        EXPECT_FALSE(m_config.HasKey(gone)) << gone.toStdString();
    EXPECT_EQ(m_config.Value(QStringLiteral("AppID/{00000000-1111-2222-3333-444444444444}")),
              std::optional<QString>(QStringLiteral("Other")));
    EXPECT_EQ(m_config.Value(QStringLiteral(".txt/PersistentHandler")), std::optional<QString>(QStringLiteral("{X}")));
    // The extension leads to a handler that is no longer described, so the road to a filter ends
    // there and the lookup finds none.
    EXPECT_FALSE(LookUpFilter(m_config, QStringLiteral(".pbn")));
    // Unregistering what is not registered is no failure.
    EXPECT_EQ(m_library.DllUnregisterServer(), S_OK);

    // Registering must work on what unregistering left, with the extension's key already in place.
    ASSERT_EQ(m_library.DllRegisterServer(), S_OK);
    EXPECT_TRUE(LookUpFilter(m_config, QStringLiteral(".pbn")));

    // The program takes over the .pbn type: its keys go.
    {
        QSettings settings(m_config.ClassesFile(), QSettings::IniFormat);
        // Removes the key together with the ones below it, the handler entry included.
        settings.remove(QStringLiteral("Classes/.pbn"));
    }
    // The filter's class is still registered, but nothing leads from the extension to it.
    EXPECT_FALSE(LookUpFilter(m_config, QStringLiteral(".pbn")));
    ASSERT_EQ(m_library.DllRegisterServer(), S_OK);
    // Registering over existing class keys has to write the extension's entry again, not stop
    // because the class is already there.
    EXPECT_TRUE(LookUpFilter(m_config, QStringLiteral(".pbn")));
}

TEST_F(NestrelRegistrationTest, UnwritableStoreFailsWithoutWriting)
{
    // The configuration folder's Orvenna is a file: nothing can be created
    // in it, whoever runs the test.
    QFile blocker(m_config.Path() + QStringLiteral("/Orvenna"));
    // Opening for writing creates an empty file, which takes the place of the folder the store
    // needs.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(m_library.DllRegisterServer(), E_ACCESSDENIED);
    // Removing what was never registered succeeds with a usable store; here the store itself
    // cannot be used, and that is reported.
    EXPECT_EQ(m_library.DllUnregisterServer(), E_ACCESSDENIED);
    // The blocking file is still the only entry, so no temporary or lock file was left beside it.
    EXPECT_EQ(QDir(m_config.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Orvenna")});
    // Nor was anything written into the blocking file.
    EXPECT_EQ(QFileInfo(blocker.fileName()).size(), 0);

    // A Classes.conf that is a folder.
    ASSERT_TRUE(blocker.remove());
    // Now the folder exists and the store's own name is taken by a folder, so the failure comes
    // one step later, at the file itself.
    ASSERT_TRUE(QDir().mkpath(m_config.ClassesFile()));
    EXPECT_EQ(m_library.DllRegisterServer(), E_ACCESSDENIED);
}

} // namespace
