/*
 * Builds three small TrueType fonts in memory, writes them to a temporary folder and registers
 * each with fontconfig for this process. The first call does all the work; later calls return the
 * same stored paths. An empty path means that font could not be written.
 */
#include "FixtureFonts.h"

#include "../pdf/FontBuilder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <fontconfig/fontconfig.h>

namespace {

QString WriteFont(const QString& folder, const QString& file, const QByteArray& data)
{
    const QString path = QDir(folder).filePath(file);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
        return QString();
    // Closing flushes Qt's buffer, so fontconfig scans a complete file on the next line.
    out.close();
    FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(QFile::encodeName(path).constData()));
    return path;
}

} // namespace

const CFixtureFonts& FixtureFonts()
{
    // Removed with its fonts when the test program ends.
    static QTemporaryDir folder;
    static const CFixtureFonts fonts = [] {
        FcInit();
        CFixtureFonts made;
        std::vector<QByteArray> outlines;
        for (int i = 1; i <= 6; ++i)
            outlines.push_back(SimpleGlyph(10 * i, 300));
        // GillSans Bridge: the suits at the brackets, reached through a
        // symbol map as fonts of that kind have them.
        CFontBuilder gill = CFontBuilder::Basic(outlines, {});
        // Symbol fonts keep their characters at 0xF000 plus the byte code, so '[' (0x5B) sits at
        // 0xF05B.
        const std::map<std::uint16_t, std::uint16_t> symbolMap = {
            {0xF020, 1}, {0xF041, 2}, {0xF05B, 3}, {0xF05D, 4}, {0xF07B, 5}, {0xF07D, 6}};
        gill.Set("cmap", CmapTable({{3, 0, Cmap4Subtable(symbolMap)}}));
        gill.Set("name", FamilyNameTable(QStringLiteral("GillSans Bridge")));
        made.m_strGillSans = WriteFont(folder.path(), QStringLiteral("GillSansBridge.ttf"), gill.Build());

        std::map<std::uint16_t, std::uint16_t> ascii;
        // Glyphs 1 to 6 repeat: 'A' is 65, 65 % 6 is 5, giving glyph 6. Stopping before 0x7F
        // leaves U+00A0 unmapped.
        for (std::uint16_t c = 0x20; c < 0x7F; ++c)
            ascii[c] = static_cast<std::uint16_t>(1 + c % 6);
        CFontBuilder plain = CFontBuilder::Basic(outlines, ascii);
        plain.Set("name", FamilyNameTable(QStringLiteral("QV NoNbsp Sans")));
        made.m_strNoNbsp = WriteFont(folder.path(), QStringLiteral("NoNbsp.ttf"), plain.Build());

        CFontBuilder gone = CFontBuilder::Basic(outlines, ascii);
        gone.Set("name", FamilyNameTable(QStringLiteral("QV Vanished")));
        made.m_strVanished = WriteFont(folder.path(), QStringLiteral("Vanished.ttf"), gone.Build());
        // Delete only after registration: fontconfig has already scanned the family, so it stays
        // listed with no file behind it.
        QFile::remove(made.m_strVanished);
        return made;
    }();
    return fonts;
}
