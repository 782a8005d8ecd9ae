// Fuzz target of the search filter: the input is a file handed to the filter
// as a stream in memory; Init, then every chunk with its text read in pieces
// whose size the first byte chooses. The filter must end with
// FILTER_E_END_OF_CHUNKS, number its chunks one by one, hand out text that
// fits the buffer with its NUL, and give no more text than the input can
// account for.

#include "FuzzSupport.h"

#include "searchfilter/NestrelCom.h"
#include "tests/searchfilter/MemoryStream.h"

#include <cstdint>
#include <vector>

extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
extern "C" HRESULT DllCanUnloadNow();

namespace {

void Check(bool ok, const char* what)
{
    FuzzCheck(ok, "nestrel_fuzz", what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    IClassFactory* factory = nullptr;
    Check(DllGetClassObject(CLSID_NestrelFilter, IID_IClassFactory, reinterpret_cast<void**>(&factory)) == S_OK,
          "no class factory");
    IFilter* filter = nullptr;
    Check(factory->CreateInstance(nullptr, IID_IFilter, reinterpret_cast<void**>(&filter)) == S_OK, "no filter");
    factory->Release();
    IPersistStream* persist = nullptr;
    Check(filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)) == S_OK,
          "no IPersistStream");

    CMemoryStream* stream = CMemoryStream::Create(data, size);
    if (size > 1 && data[1] < 16)
        stream->pieceSize = 1 + data[1];
    const HRESULT loaded = persist->Load(stream);
    stream->Release();
    persist->Release();
    Check(loaded == S_OK || loaded == E_FAIL, "unexpected load result");

    ULONG flags = 0;
    Check(filter->Init(0, 0, nullptr, &flags) == S_OK, "Init failed");
    const ULONG bufferSize = size > 0 && data[0] < 128 ? 1 + data[0] % 16 : 4096;
    std::vector<WCHAR> buffer(bufferSize + 1);
    std::size_t chunks = 0;
    std::size_t characters = 0;
    for (;;) {
        STAT_CHUNK stat{};
        const HRESULT hr = filter->GetChunk(&stat);
        if (hr == FILTER_E_END_OF_CHUNKS)
            break;
        Check(hr == S_OK, "GetChunk failed");
        Check(loaded == S_OK, "a chunk from a refused file");
        ++chunks;
        Check(stat.idChunk == chunks && stat.idChunkSource == chunks, "chunk numbering");
        Check(stat.flags == CHUNK_TEXT && stat.locale == LOCALE_USER_DEFAULT, "chunk description");
        Check(chunks <= size, "more chunks than bytes");
        std::size_t text = 0;
        for (;;) {
            buffer[bufferSize] = u'#';
            ULONG got = bufferSize;
            const HRESULT textResult = filter->GetText(&got, buffer.data());
            Check(buffer[bufferSize] == u'#', "wrote past the buffer");
            if (textResult == FILTER_E_NO_MORE_TEXT)
                break;
            Check(textResult == S_OK || textResult == FILTER_S_LAST_TEXT, "unexpected GetText result");
            Check(got > 0 && got < bufferSize && buffer[got] == 0, "piece does not fit with its NUL");
            text += got;
            if (textResult == FILTER_S_LAST_TEXT)
                break;
        }
        Check(bufferSize == 1 || text > 0, "a chunk without text");
        characters += text;
        Check(characters <= 3 * size + 16, "more text than the input holds");
    }
    PROPVARIANT* value = nullptr;
    Check(filter->GetValue(&value) == FILTER_E_NO_VALUES && !value, "a value after the end");
    filter->Release();
    Check(DllCanUnloadNow() == S_OK, "an object outlived its release");
    return 0;
}
