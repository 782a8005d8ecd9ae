// The clipboard's HTML format: the header's four offsets address the page
// and the fragment byte-exactly, also with text outside ASCII, and the page
// between StartHTML and EndHTML is valid XHTML.

#include "HtmlPageSupport.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "publish/HtmlFragment.h"
#include "publish/HtmlText.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Offsets in header order: StartHTML, EndHTML, StartFragment, EndFragment. They stay zero when ok
// is false.
struct COffsets
{
    bool ok = false;
    qsizetype values[4] = {};
};

COffsets ReadHeader(const QByteArray& data)
{
    // Each number must be exactly ten digits, which keeps the header's length fixed whatever the
    // offsets are.
    static const QRegularExpression header(QStringLiteral(
        "^Version:0\\.9\r\nStartHTML:(\\d{10})\r\nEndHTML:(\\d{10})\r\nStartFragment:(\\d{10})\r\nEndFragment:(\\d{10})\r\n"));
    // The five lines take 13 + 22 + 20 + 26 + 24 = 105 bytes. Latin-1 maps each byte to one
    // character, so page bytes can't disturb the match.
    const QRegularExpressionMatch match = header.match(QString::fromLatin1(data.left(105)));
    COffsets offsets;
    offsets.ok = match.hasMatch();
    // Capture 0 is the whole match, so the numbers start at capture 1.
    for (int k = 0; k < 4 && offsets.ok; ++k)
        offsets.values[k] = match.captured(k + 1).toLongLong();
    return offsets;
}

} // namespace

TEST(HtmlFragmentTest, OffsetsHitTheirMarkers)
{
    CViewDocumentHost host;
    ScopedDocumentHost hostScope{host};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.pbn"));
    {
        // The inner scope closes the file, so its text is on disk before the document opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Non-ASCII, markup characters and a suit escape all end up in the page title checked
        // below.
        file.write("[Event \"Bj\xc3\xb8rn & <Co> \\H\"]\n[Board \"1\"]\n\n");
    }
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CQuorvelView view(doc);
    // Index and pointer are set together so that both name the same board.
    doc.m_nCurGame = 0;
    doc.m_pCurGame = doc.GetGame(0);

    struct CCase
    {
        const char* name;
        QString content;
    };
    // The last case tells bytes from characters: its 20 UTF-16 units become 27 UTF-8 bytes.
    const CCase cases[] = {
        {"empty", QString()},
        {"ascii", QStringLiteral("<p>plain</p>")},
        {"non-ascii", QStringLiteral("<p>Bj\u00f8rn \u2665 \u00e6\u00e6 \U0001F0A1</p>")},
    };
    for (const CCase& c : cases) {
        CHtmlFragment fragment;
        fragment.WriteHeader(view);
        fragment.Write(c.content);
        const QByteArray data = fragment.GetData();
        const COffsets offsets = ReadHeader(data);
        // Stops here on a bad header, since the slices below would use zero offsets.
        ASSERT_TRUE(offsets.ok) << c.name << "\n" << data.left(120).constData();
        const qsizetype startHtml = offsets.values[0], endHtml = offsets.values[1];
        const qsizetype startFragment = offsets.values[2], endFragment = offsets.values[3];
        EXPECT_EQ(startHtml, 105) << c.name;
        EXPECT_TRUE(data.mid(startHtml).startsWith("<!DOCTYPE html PUBLIC")) << c.name;
        EXPECT_EQ(endHtml, data.size()) << c.name;
        // The start marker is 20 bytes long and ends right where the fragment begins.
        EXPECT_EQ(data.mid(startFragment - 20, 20), QByteArray("<!--StartFragment-->")) << c.name;
        EXPECT_TRUE(data.mid(endFragment).startsWith("<!--EndFragment-->")) << c.name;
        // With empty content both offsets coincide and the slice is empty.
        EXPECT_EQ(data.mid(startFragment, endFragment - startFragment), c.content.toUtf8()) << c.name;
        EXPECT_EQ(fragment.GetStartHTML(), std::uint32_t(startHtml));
        EXPECT_EQ(fragment.GetEndFragment(), std::uint32_t(endFragment));
        const QByteArray page = data.mid(startHtml, endHtml - startHtml);
        // The title holds the heart as its UTF-8 character, not as an entity.
        EXPECT_TRUE(page.contains("<title>Bj\xc3\xb8rn &amp; &lt;Co&gt; \xe2\x99\xa5</title>")) << page.left(800).constData();
        EXPECT_EQ(ValidateXhtmlPage(page), QString()) << c.name;
        EXPECT_FALSE(data.contains('\0')) << c.name;
    }
}
