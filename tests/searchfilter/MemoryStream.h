#pragma once
// A stream over bytes in memory, as a host hands the filter, with switches
// that make it misbehave: a size that lies, reads in small pieces, and a
// failure of Stat, Seek or of the read that reaches a given offset.

#include "searchfilter/NestrelCom.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

class CMemoryStream final : public IStream
{
public:
    // One reference, owned by the caller.
    static CMemoryStream* Create(const void* data, std::size_t size)
    {
        return new CMemoryStream(data, size);
    }

    std::optional<ULARGE_INTEGER> claimedSize;     // what Stat reports instead of the size
    ULONG pieceSize = 0;                           // at most this much per Read (0: all asked)
    HRESULT statError = S_OK;
    HRESULT seekError = S_OK;
    std::optional<std::size_t> failReadAt;         // the read that reaches this offset fails
    HRESULT readError = STG_E_READFAULT;
    bool overstateRead = false;                    // reports one byte more than it gave
    int reads = 0;

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (!ppvObject)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IStream) {
            *ppvObject = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_nRefs; }
    ULONG Release() override
    {
        const ULONG left = --m_nRefs;
        if (left == 0)
            delete this;
        return left;
    }
    ULONG References() const { return m_nRefs; }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        ++reads;
        if (pcbRead)
            *pcbRead = 0;
        std::size_t n = std::min<std::size_t>(cb, m_bytes.size() - std::min(m_pos, m_bytes.size()));
        if (pieceSize)
            n = std::min<std::size_t>(n, pieceSize);
        if (failReadAt && m_pos + n >= *failReadAt && n > 0)
            return readError;
        if (n)
            std::memcpy(pv, m_bytes.data() + m_pos, n);
        m_pos += n;
        if (pcbRead)
            *pcbRead = ULONG(n + (overstateRead && n ? 1 : 0));
        return n < cb ? S_FALSE : S_OK;
    }
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override
    {
        if (FAILED(seekError))
            return seekError;
        LARGE_INTEGER base = 0;
        if (dwOrigin == STREAM_SEEK_CUR)
            base = LARGE_INTEGER(m_pos);
        else if (dwOrigin == STREAM_SEEK_END)
            base = LARGE_INTEGER(m_bytes.size());
        else if (dwOrigin != STREAM_SEEK_SET)
            return STG_E_INVALIDFUNCTION;
        if (base + dlibMove < 0)
            return STG_E_SEEKERROR;
        m_pos = std::size_t(base + dlibMove);
        if (plibNewPosition)
            *plibNewPosition = m_pos;
        return S_OK;
    }
    HRESULT Stat(STATSTG* pstatstg, DWORD) override
    {
        if (!pstatstg)
            return STG_E_INVALIDPOINTER;
        std::memset(pstatstg, 0, sizeof *pstatstg);
        if (FAILED(statError))
            return statError;
        pstatstg->type = STGTY_STREAM;
        pstatstg->cbSize = claimedSize ? *claimedSize : ULARGE_INTEGER(m_bytes.size());
        return S_OK;
    }

private:
    CMemoryStream(const void* data, std::size_t size)
        : m_bytes(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size)
    {
    }
    ~CMemoryStream() = default;

    std::vector<unsigned char> m_bytes;
    std::size_t m_pos = 0;
    std::atomic<ULONG> m_nRefs{1};
};
