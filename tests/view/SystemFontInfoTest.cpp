/*
 * Checks the report on which fonts can be written to PDF, first for a hand-made list and then for
 * the installed fonts. Two font files are written to a temporary folder, one readable but refused
 * and one plain junk, and listed ahead of a real installed font. Each entry must get its own line
 * in list order, so a failure on one cannot stop the next. The last part runs the dialog path and
 * reads what a recording host was given.
 */
#include "../pdf/FontBuilder.h"

#include "document/DocumentHost.h"
#include "view/SystemFontInfo.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CTextDialogHost : public CDocumentHost
{
public:
    void ShowTextDialog(const QString& t, const QString& text) override
    {
        title = t;
        shown = text;
    }
    QString title;
    QString shown;
};

} // namespace

TEST(SystemFontInfoTest, ABadFontGetsItsReasonAndTheRestGoOn)
{
    QTemporaryDir folder;
    // A font FreeType reads but whose only character map is not a Windows
    // one: the PDF font reader refuses it.
    CFontBuilder builder = CFontBuilder::Basic({SimpleGlyph(10, 300)}, {});
    // The single subtable has platform 0, encoding 3, and maps 0x41 ('A') to glyph 1; a Windows
    // map would have platform 3.
    builder.Set("cmap", CmapTable({{0, 3, Cmap4Subtable({{0x41, 1}})}}));
    const QString bad = folder.filePath(QStringLiteral("bad.ttf"));
    QFile out(bad);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(builder.Build());
    // Closing flushes the bytes, so the report can read the complete font by its path.
    out.close();
    const QString garbage = folder.filePath(QStringLiteral("garbage.ttf"));
    QFile junk(garbage);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a font at all");
    junk.close();

    std::vector<CSystemFontEntry> fonts = ListSystemFonts();
    ASSERT_FALSE(fonts.empty());
    const auto liberation = std::find_if(fonts.begin(), fonts.end(), [](const CSystemFontEntry& e) {
        return e.m_strFullName == u"Liberation Serif";
    });
    // The iterator is dereferenced below, so the test stops here when Liberation Serif is not
    // installed.
    ASSERT_NE(liberation, fonts.end());
    std::vector<CSystemFontEntry> sample = {
        {bad, 0, QStringLiteral("Bad Face"), QStringLiteral("Regular"), QStringLiteral("TrueType")},
        {garbage, 0, QStringLiteral("Garbage"), QStringLiteral("Bold"), QStringLiteral("TrueType")},
        *liberation,
    };
    const QString report = BuildSystemFontInfo(sample);
    const QStringList lines = report.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Quorvel 'Write As PDF' support status for all fonts"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Bad Face,type=TRUETYPE[ regular TT-OpenType]")) ||
                lines[2].startsWith(QStringLiteral("Bad Face,type=TRUETYPE[ regular]"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral(": Exception: Bad Face: Font not supported for PDF subsetting")))
        << lines[2].toStdString();
    // The style Bold appears after the name, while Regular is left out of the Bad Face line.
    EXPECT_EQ(lines[3], QStringLiteral("Garbage,Bold,type=TRUETYPE: Could not create font"));
    EXPECT_EQ(lines[4], QStringLiteral("Liberation Serif,type=TRUETYPE[ regular TT-OpenType],Embedding=Installable: OK"));

    CTextDialogHost host;
    ViewSystemFontInfo(host, host);
    EXPECT_EQ(host.title, QStringLiteral("System Font Info"));
    // The position in the full list depends on the installed fonts, so only the line's presence is
    // checked.
    EXPECT_TRUE(host.shown.contains(QStringLiteral("Liberation Serif,type=TRUETYPE[ regular TT-OpenType],Embedding=Installable: OK")));
    EXPECT_TRUE(host.shown.contains(QStringLiteral("Standard Symbols PS,type=TRUETYPE[ regular PS-OpenType]")));
}
