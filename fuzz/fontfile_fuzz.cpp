// TrueType fonts: load, look up characters, subset, write and load the result
// again. A subset written once must load and subset to the same bytes.

#include "pdf/FontFile.h"
#include "pdf/PDFDoc.h"
#include "pdf/PDFException.h"
#include "pdf/PDFStream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using Used = std::array<std::uint8_t, 256>;

// One of a few shown-character sets, picked by the input's size.
Used PickUsed(std::size_t size)
{
    Used used{};
    switch (size % 3) {
    case 0:
        used.fill(1);
        break;
    case 1:
        used['A'] = used['B'] = 1;
        break;
    default:
        for (int c = '0'; c <= '9'; ++c)
            used[static_cast<std::size_t>(c)] = 1;
        used[0x80] = used[0xE9] = 1;
        break;
    }
    return used;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString name = QStringLiteral("fuzz");
    CFontFile font;
    if (!font.LoadData(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), name))
        return 0;

    try {
        font.ReadCmap();
        for (std::uint32_t code = 0; code < 0x200; ++code)
            font.GlyphIndex(code);
        for (std::uint32_t code = 0xF000; code < 0xF100; ++code)
            font.GlyphIndex(code);
        font.GlyphIndex(0xFFFF);
    } catch (const CPDFException&) {
    }

    const Used used = PickUsed(size);
    bool subset = false;
    try {
        font.SubsetFont(used);
        subset = true;
    } catch (const CPDFException&) {
    }

    QByteArray written;
    try {
        CPDFDoc doc;
        CPDFStream stream(doc);
        font.Write(stream);
        written = stream.GetData();
    } catch (const CPDFException&) {
        return 0;
    }

    CFontFile again;
    const bool loaded = again.LoadData(written, name);
    if (subset) {
        // What the subsetter wrote is a font it reads back and leaves as it is.
        if (!loaded)
            std::abort();
        try {
            again.SubsetFont(used);
        } catch (const CPDFException&) {
            std::abort();
        }
        if (again.GetFileData() != written)
            std::abort();
    }
    return 0;
}
