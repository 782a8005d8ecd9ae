// The XHTML page writer: every page of the outside test files and of the
// option matrix validates with xmllint against the XHTML 1.0 Transitional
// DTD (offline); the navigation bar, the hand-record grid, the boilerplate
// merge, the page title, saving, the browser command and its temporary file.

#include "FileSizeLimit.h"
#include "HtmlPageSupport.h"
#include "TestSupport.h"

#include "document/AppServices.h"
#include "document/CmdUI.h"
#include "document/HtmlOptions.h"
#include "document/LayoutFiles.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "platform/Exceptions.h"
#include "publish/HtmlDocument.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// A file dialog that answers with a path.
class CFileDialogHost : public CViewDocumentHost
{
public:
    CFileDialogResult RunFileDialog(const CFileDialogRequest& request) override
    {
        requests.push_back(request.m_strTitle);
        CFileDialogResult result;
        result.m_bOk = !answer.isEmpty();
        result.m_strPath = answer;
        return result;
    }
    QString answer;
    QStringList requests;
};

QByteArray Boards(int count, const QByteArray& extraTags = QByteArray())
{
    QByteArray text;
    for (int i = 1; i <= count; ++i) {
        text += "[Event \"Club & <Pairs>\"]\n[Board \"" + QByteArray::number(i) + "\"]\n" + extraTags
            + "[Dealer \"N\"]\n[Vulnerable \"None\"]\n"
              "[Deal \"N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85\"]\n"
              "[Declarer \"S\"]\n[Contract \"3NT\"]\n[Result \"9\"]\n\n";
    }
    return text;
}

class HtmlDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override { CAppServices::Current().LoadColorSettings(false); }

    // Opens a document from bytes (a file in the test folder).
    void OpenText(const QByteArray& text, const QString& name = QStringLiteral("boards.pbn"))
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        Open(path);
    }
    void Open(const QString& path)
    {
        view.reset();
        doc = std::make_unique<CQuorvelDoc>();
        const bool opened = doc->OnOpenDocument(path);
        QString messages;
        for (const auto& message : reporter.messages)
            messages += message.text + u'\n';
        ASSERT_TRUE(opened) << path.toStdString() << "\n" << messages.toStdString();
        view = std::make_unique<CQuorvelView>(*doc);
        view->OnInitialUpdate();
    }
    CHtmlOptions& Options() { return *doc->m_pHtmlOptions; }

    // The page written into memory with the given flags.
    QString Page(QFile* boilerplate = nullptr)
    {
        CTextStore store;
        store.SetCodePage(65001);
        store.OpenMemory();
        CHtmlDocument writer(*view);
        EXPECT_TRUE(writer.WriteHtmlDocument(store, boilerplate, nullptr, 0));
        QByteArray bytes = store.GetBuffer();
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        return QString::fromUtf8(bytes);
    }

    CFileDialogHost host;
    ScopedDocumentHost hostScope{host};
    CRecordingReporter reporter;
    QTemporaryDir dir;
    std::unique_ptr<CQuorvelDoc> doc;
    std::unique_ptr<CQuorvelView> view;
};

// The content of the navigation bar's table, and the rows it has.
QStringList NavBarRows(const QString& page)
{
    const qsizetype start = page.indexOf(u"<div id=\"qvnavbar\"");
    const qsizetype end = page.indexOf(u"</table>", start);
    if (start < 0 || end < 0)
        return {};
    return page.mid(start, end - start).split(QStringLiteral("</tr><tr>"));
}

} // namespace

// Every outside file as a page: valid XHTML, the boards in it.
TEST_F(HtmlDocumentTest, OutsideFilesValidate)
{
    QStringList files = TestDataFiles(QStringLiteral("pbn-conformance"), {QStringLiteral(".pbn")});
    files += TestDataFiles(QStringLiteral("pbn-real"), {QStringLiteral(".pbn")});
    files << TestDataPath(QStringLiteral("formats/big-deal.pbn")) << TestDataPath(QStringLiteral("lin/club-boards.lin"));
    ASSERT_GE(files.size(), 14);
    for (const QString& path : files) {
        Open(path);
        const QString page = Page();
        EXPECT_EQ(ValidateXhtmlPage(page.toUtf8()), QString()) << path.toStdString();
        EXPECT_TRUE(page.startsWith(u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"")) << path.toStdString();
        EXPECT_TRUE(page.endsWith(u"</body>\r\n</html>\r\n")) << path.toStdString();
    }
}

// The option matrix over rich files: each render mode and option bit, both
// navigation bars, the hand-record and curtain-card layouts, Float with and
// without divs, PreAll, and a full XHTML page as boilerplate.
TEST_F(HtmlDocumentTest, OptionVariantsValidate)
{
    const QString boilerplatePath = dir.filePath(QStringLiteral("site.html"));
    {
        QFile file(boilerplatePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                   "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                   "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n<title>Our club</title>\n"
                   "<style type=\"text/css\">p { margin: 0 }</style>\n</head>\n<body class=\"site\">\r\n"
                   "<p>Welcome to the club &amp; bar</p>\n</body>\n</html>\n");
    }
    struct CVariant
    {
        const char* name;
        std::function<void(CQuorvelDoc&, CHtmlOptions&)> set;
        bool boilerplate = false;
    };
    const std::uint32_t bits[] = {HTO_NODIVSPAN, HTO_NOSTYLE, HTO_NOFONTS, HTO_NODHTML, HTO_NOHYPERLINKING,
                                  HTO_LINKVALIDATOR, HTO_LINKQUORVEL, HTO_NOHR, HTO_SHOWSTATS};
    std::vector<CVariant> variants;
    for (int mode = 0; mode < HTML_SUIT_MODES; ++mode) {
        variants.push_back({"render mode", [mode](CQuorvelDoc&, CHtmlOptions& o) { o.m_nSuitRender.fill(mode); }});
    }
    for (std::uint32_t bit : bits)
        variants.push_back({"option bit", [bit](CQuorvelDoc&, CHtmlOptions& o) { o.m_nFlags |= bit; }});
    variants.push_back({"horizontal bar", [](CQuorvelDoc&, CHtmlOptions& o) {
                            o.m_nFlags |= HTO_NAVBAR | HTO_NAVBAREVENT | HTO_NAVBARTEXT | HTO_SHOWSTATS;
                        }});
    variants.push_back({"vertical bar", [](CQuorvelDoc&, CHtmlOptions& o) {
                            o.m_nFlags |= HTO_NAVBAR | HTO_NAVBARVERT | HTO_NAVBARTEXT | HTO_SHOWSTATS;
                        }});
    variants.push_back({"hand record", [](CQuorvelDoc& d, CHtmlOptions& o) {
                            d.m_nLayoutKind = 18;
                            d.m_dwOptions |= QVO_GUTTERH | QVO_GUTTERV;
                            o.m_nFlags |= HTO_LINKQUORVEL | HTO_LINKVALIDATOR;
                        }});
    variants.push_back({"hand record no style", [](CQuorvelDoc& d, CHtmlOptions& o) {
                            d.m_nLayoutKind = 18;
                            o.m_nFlags |= HTO_NOSTYLE;
                        }});
    variants.push_back({"curtain cards", [](CQuorvelDoc& d, CHtmlOptions&) {
                            d.m_nLayoutKind = 60;
                            d.m_dwOptions |= QVO_GUTTERV;
                        }});
    variants.push_back({"float", [](CQuorvelDoc& d, CHtmlOptions&) { d.m_dwOptions |= QVO_FLOAT; }});
    variants.push_back({"float without divs", [](CQuorvelDoc& d, CHtmlOptions& o) {
                            d.m_dwOptions |= QVO_FLOAT;
                            o.m_nFlags |= HTO_NODIVSPAN;
                        }});
    variants.push_back({"pre all", [](CQuorvelDoc& d, CHtmlOptions& o) {
                            d.m_dwOptions |= QVO_PREALL;
                            o.m_nSuitRender = {HTML_SUIT_IMG, HTML_SUIT_NATIVE, HTML_SUIT_ENTITY, HTML_SUIT_UTF8};
                        }});
    variants.push_back({"boilerplate", [](CQuorvelDoc&, CHtmlOptions& o) { o.m_nFlags |= HTO_NAVBAR; }, true});

    for (const char* file : {"pbn-real/Schiphol.pbn", "pbn-real/ruter71.pbn", "pbn-conformance/correct_20.pbn"}) {
        const QString path = TestDataPath(QString::fromLatin1(file));
        for (const CVariant& variant : variants) {
            Open(path);
            if (HasFatalFailure())
                return;
            doc->m_strTitleBoxText = QStringLiteral("Title & <box>\\nsecond line");
            doc->m_strLastPageText = QStringLiteral("Thanks <b>all");
            doc->m_titles.m_strSite = QStringLiteral("Site & Co");
            doc->m_titles.m_strEvent = QStringLiteral("Event \\S <x>");
            doc->m_pageFooter.m_strTexts[0] = QStringLiteral("Left & <b>bold");
            doc->m_pageFooter.m_strTexts[2] = QStringLiteral("Page %p");
            variant.set(*doc, Options());
            QFile boilerplate(boilerplatePath);
            if (variant.boilerplate) {
                ASSERT_TRUE(boilerplate.open(QIODevice::ReadOnly));
            }
            const QString page = Page(variant.boilerplate ? &boilerplate : nullptr);
            EXPECT_EQ(ValidateXhtmlPage(page.toUtf8()), QString()) << variant.name << " " << path.toStdString();
        }
    }
}

// The bar's rows: 14 boards with statistics give 15 cells in rows of 8; 13
// boards without give one row of 13. Its height is rounded up.
TEST_F(HtmlDocumentTest, NavigationBar)
{
    struct CCase
    {
        int boards;
        bool stats;
        double height;
        std::vector<int> cells;     // per row
        int pixels;
    };
    const CCase cases[] = {
        {14, true, 0.75, {8, 7}, 72},
        {13, false, 0.7, {13}, 68},
        {14, false, 0.75, {7, 7}, 72},
        {1, false, 0.75, {1}, 72},
    };
    for (const CCase& c : cases) {
        OpenText(Boards(c.boards));
        Options().m_nFlags |= HTO_NAVBAR | (c.stats ? std::uint32_t(HTO_SHOWSTATS) : 0u);
        Options().m_dNavBarHeight = c.height;
        const QString page = Page();
        const QStringList rows = NavBarRows(page);
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(c.cells.size())) << c.boards;
        for (std::size_t r = 0; r < c.cells.size(); ++r)
            EXPECT_EQ(rows[qsizetype(r)].count(u"<td "), c.cells[r]) << c.boards << " row " << r;
        EXPECT_TRUE(page.contains(QStringLiteral("height: %1px;").arg(c.pixels))) << c.boards;
        EXPECT_TRUE(page.contains(QStringLiteral("id=\"qvcontent\" style=\"position: absolute; top: %1px;").arg(c.pixels + 4)));
        EXPECT_EQ(page.count(u"<p>&nbsp;</p>\r\n"), c.stats ? 24 : 18);
        EXPECT_EQ(ValidateXhtmlPage(page.toUtf8()), QString());
    }
    EXPECT_EQ(CHtmlDocument::GetNavBarPixels(0.75), 72);
    EXPECT_EQ(CHtmlDocument::GetNavBarPixels(0.7), 68);
    EXPECT_EQ(CHtmlDocument::GetNavBarPixels(1.0), 96);

    // The vertical bar: a Top cell first, two cells a row.
    OpenText(Boards(3));
    Options().m_nFlags |= HTO_NAVBAR | HTO_NAVBARVERT;
    const QString page = Page();
    EXPECT_TRUE(page.contains(u"onclick=\"window.location.hash=''\">Top</td>"));
    EXPECT_EQ(NavBarRows(page).size(), 2);
    EXPECT_FALSE(page.contains(u"id=\"qvcontent\""));
}

// Hand-record grid with 5 boards: title (two columns) and two boards, then
// three boards.
TEST_F(HtmlDocumentTest, HandRecordGrid)
{
    OpenText(Boards(5));
    doc->m_nLayoutKind = 18;
    const QString page = Page();
    const qsizetype grid = page.indexOf(u"<table class=\"qvhd\" border=\"1\"");
    ASSERT_GE(grid, 0);
    EXPECT_TRUE(page.mid(grid).startsWith(
        u"<table class=\"qvhd\" border=\"1\" rules=\"none\" style=\"border-collapse: collapse\">"
        "<col width=\"25%\" /><col width=\"25%\" /><col width=\"25%\" /><col width=\"25%\" />\r\n<tr><td colspan=\"2\">"));
    const QString rowBreak = QStringLiteral("</td></tr><tr><td valign=\"top\">");
    ASSERT_EQ(page.count(rowBreak), 1);
    const qsizetype split = page.indexOf(rowBreak);
    EXPECT_EQ(page.left(split).count(u"<td valign=\"top\">"), 2);
    EXPECT_EQ(page.mid(split).count(u"<td valign=\"top\">"), 3);
    EXPECT_TRUE(page.contains(u"<a name=\"qvstats\"></a>")) << "statistics unless NoHRStats";
    EXPECT_EQ(ValidateXhtmlPage(page.toUtf8()), QString());

    doc->m_dwOptions |= QVO_NOHRSTATS;
    EXPECT_FALSE(Page().contains(u"qvstats"));
}

// Boilerplate parts: the head part keeps the file's "</head>" and drops its
// document-level start tags; the body part drops "</body>" and "</html>"; a
// file without "</head>" is all body and our head is closed; a head title
// suppresses ours; a file that is not UTF-8 reads as Windows-1252.
TEST_F(HtmlDocumentTest, BoilerplateSplit)
{
    struct CCase
    {
        const char* name;
        QByteArray file;
        QByteArray head;
        QByteArray body;
        bool title;
    };
    const CCase cases[] = {
        {"full page",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE html>\n<html xmlns=\"x\">\n<HEAD>\n<title>T</title>\n</head>\n<body id=\"b\">\r\n"
         "<p>x</p>\n</BODY>\n</html>\n",
         "\n\n\n\n<title>T</title>\n</head>", "<p>x</p>\n\n\n", true},
        {"no head end", "<p>only body</p>\n", "", "<p>only body</p>\n", false},
        {"comment hides head end", "<!-- </head> -->\n<meta name=\"a\" content=\"b\" />\n</head >\n<p>y</p>",
         "<!-- </head> -->\n<meta name=\"a\" content=\"b\" />\n</head >", "\n<p>y</p>", false},
        {"head end without body tag", "<link rel=\"x\" href=\"y\" /></head><p>z</p>", "<link rel=\"x\" href=\"y\" /></head>",
         "<p>z</p>", false},
        {"headings are not heads", "<header>h</header></head>\n<body>\n<h1>b</h1>", "<header>h</header></head>", "<h1>b</h1>",
         false},
        {"windows-1252", "</head><body><p>Caf\xe9 \x93q\x94</p>", "</head>", "<p>Caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d</p>", false},
    };
    for (const CCase& c : cases) {
        const CHtmlBoilerplate parts = SplitHtmlBoilerplate(c.file);
        EXPECT_EQ(parts.m_head, c.head) << c.name;
        EXPECT_EQ(parts.m_body, c.body) << c.name;
        EXPECT_EQ(parts.m_bHasTitle, c.title) << c.name;
    }

    // In a page: a boilerplate without "</head>" still gives a closed head
    // and a valid page; one with a title suppresses the generated title.
    OpenText(Boards(1));
    for (const QByteArray& content : {QByteArray("<p>Site <b>news</b> &amp; more</p>\n"),
                                      QByteArray("<title>Mine</title></head><body><p>b</p></body></html>")}) {
        const QString path = dir.filePath(QStringLiteral("bp.html"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
        out.close();
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QString page = Page(&in);
        EXPECT_EQ(ValidateXhtmlPage(page.toUtf8()), QString()) << content.constData();
        EXPECT_EQ(page.count(u"<title>"), 1);
        EXPECT_TRUE(page.contains(u"<!-- Start of site boilerplate <body> code -->\r\n"));
    }
}

// The page title: leading "#" removed, backslash escapes resolved, the
// document title when nothing is left, document text escaped once.
TEST_F(HtmlDocumentTest, PageTitle)
{
    struct CCase
    {
        const char* event;
        const char* title;
    };
    const CCase cases[] = {
        {"##Club \\S\\h night", "Club \u2660\u2665 night"},
        {"\\nA\\n\\nB\\x", "A B"},
        {"###", "boards"},
        {"", "boards"},
        {"Fish & <Chips>", "Fish &amp; &lt;Chips&gt;"},
    };
    for (const CCase& c : cases) {
        OpenText(Boards(1));
        doc->m_titles.m_strEvent = QString::fromUtf8(c.event);
        const QString page = Page();
        EXPECT_TRUE(page.contains(QStringLiteral("<title>%1</title>").arg(QString::fromUtf8(c.title))))
            << c.event << "\n" << page.left(600).toStdString();
    }
}

// Boards without visible content: head and footer, no boards; the commands
// need only a board.
TEST_F(HtmlDocumentTest, NothingVisible)
{
    OpenText("[Event \"\"]\n[Board \"1\"]\n[QVFlags \"0\"]\n\n");
    std::vector<CPBNGame*> boards;
    CHtmlDocument(*view).CollectVisibleGames(boards);
    EXPECT_TRUE(boards.empty());
    EXPECT_TRUE(CHtmlDocument::IsHtmlOutputEnabled(*doc));
    const QString page = Page();
    EXPECT_EQ(ValidateXhtmlPage(page.toUtf8()), QString());
    EXPECT_TRUE(page.contains(u"QuorvelPopup"));

    CCmdUI enabled;
    view->OnUpdateHtmlOutput(enabled);
    EXPECT_TRUE(enabled.m_bEnabled);

    CQuorvelDoc empty;
    EXPECT_FALSE(CHtmlDocument::IsHtmlOutputEnabled(empty));
    CQuorvelView emptyView(empty);
    CCmdUI disabled;
    disabled.m_bEnabled = true;
    emptyView.OnUpdateHtmlOutput(disabled);
    EXPECT_FALSE(disabled.m_bEnabled);
}

// A page with a long commentary goes to the file a stretch at a time: a
// write that fails before the page is done, in the head, inside the
// commentary or near its end, is reported as a full disk and leaves the old
// page as it was, with no other file beside it.
TEST_F(HtmlDocumentTest, FailedWriteOfALongPageKeepsTheOldPage)
{
    QByteArray commentary;
    for (int i = 0; commentary.size() < 600000; ++i)
        commentary += (i % 12 == 0 ? "\r\n" : " ") + QByteArray(i % 3 == 0 ? "partner" : "4\\S");
    OpenText(Boards(2, "{" + commentary + "}\n"));
    CHtmlDocument writer(*view);
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    const QString reference = dir.filePath(QStringLiteral("reference.htm"));
    ASSERT_TRUE(writer.SaveHtmlFile(reference, nullptr));
    QFile written(reference);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const qint64 size = written.size();
    written.close();
    ASSERT_GT(size, 600000);
    ASSERT_TRUE(QFile::remove(reference));
    const QByteArray old = "<html>the old page</html>";
    for (const qint64 limit : {qint64(100), qint64(300000), size - 10}) {
        SCOPED_TRACE("fails after " + std::to_string(limit) + " bytes");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(old);
        }
        reporter.messages.clear();
        bool saved = true;
        {
            const CFileSizeLimit lowered{rlim_t(limit)};
            saved = writer.SaveHtmlFile(path, nullptr);
        }
        EXPECT_FALSE(saved);
        ASSERT_EQ(reporter.messages.size(), 1u);
        EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("The disk is full while accessing %1.").arg(path)))
            << reporter.messages[0].text.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), old);
        const QStringList left{QStringLiteral("boards.pbn"), QStringLiteral("page.htm")};
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), left);
    }
}

// Saving: the file validates and the current board comes back; an
// unwritable path is reported and leaves no file; Save As asks for the name.
TEST_F(HtmlDocumentTest, SaveHtmlFile)
{
    OpenText(Boards(3));
    doc->m_nCurGame = 2;
    doc->m_pCurGame = doc->GetGame(2);
    CHtmlDocument writer(*view);
    const QString path = dir.filePath(QStringLiteral("out.htm"));
    ASSERT_TRUE(writer.SaveHtmlFile(path, nullptr));
    EXPECT_EQ(doc->m_nCurGame, 2);
    EXPECT_EQ(doc->m_pCurGame, doc->GetGame(2));
    EXPECT_EQ(ValidateXhtmlFile(path), QString());

    const QString bad = dir.filePath(QStringLiteral("missing/out.htm"));
    EXPECT_FALSE(writer.SaveHtmlFile(bad, nullptr));
    EXPECT_FALSE(QFile::exists(bad));
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_FALSE(reporter.messages[0].text.isEmpty());

    host.answer = dir.filePath(QStringLiteral("asked.htm"));
    writer.OnFileSaveAsHtml();
    EXPECT_EQ(host.requests, QStringList{"Save As HTML"});
    EXPECT_EQ(ValidateXhtmlFile(host.answer), QString());
}

// The boilerplate that cannot be opened: OK writes without it, Cancel
// abandons the command; no path asks nothing.
TEST_F(HtmlDocumentTest, BoilerplateMissing)
{
    OpenText(Boards(1));
    CHtmlDocument writer(*view);
    QFile file;
    EXPECT_FALSE(writer.OpenHtmlBoilerplate(file));
    EXPECT_TRUE(reporter.messages.empty());

    Options().SetBoilerplatePath(dir.filePath(QStringLiteral("nowhere.html")));
    reporter.answers = {IDOK};
    EXPECT_FALSE(writer.OpenHtmlBoilerplate(file));
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_TRUE(reporter.messages[0].text.startsWith(u"Unable to open HTML boilerplate file:\r\n"));
    EXPECT_EQ(reporter.messages[0].type, MB_OKCANCEL | MB_ICONWARNING);

    reporter.answers = {IDCANCEL};
    EXPECT_THROW(writer.OpenHtmlBoilerplate(file), CUserException);

    // Cancel from Save As: nothing asked, nothing written.
    reporter.answers = {IDCANCEL};
    host.answer = dir.filePath(QStringLiteral("never.htm"));
    writer.OnFileSaveAsHtml();
    EXPECT_TRUE(host.requests.isEmpty());
    EXPECT_FALSE(QFile::exists(host.answer));
}

// Display in Web Browser: the page goes into a new temporary file named
// after the document, whose file URL is opened; taken names get "-1" on, and
// when all 1000 are taken nothing is made and the user is told.
TEST_F(HtmlDocumentTest, DisplayInBrowser)
{
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    OpenText(Boards(2), QStringLiteral("club night.pbn"));
    QStringList urls;
    // Through the view's members, wired as the app wires them.
    view->OnFileDisplayInBrowser();
    EXPECT_FALSE(view->SaveHtmlFile(dir.filePath(QStringLiteral("unwired.htm")), nullptr));
    EXPECT_TRUE(urls.isEmpty());
    view->m_htmlCommands = MakeHtmlCommands([&](const QString& url) { urls.append(url); });

    view->OnFileDisplayInBrowser();
    view->OnFileDisplayInBrowser();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(QUrl(urls[0]).toLocalFile(), QDir(temp.path()).filePath(QStringLiteral("club night.htm")));
    EXPECT_EQ(QUrl(urls[1]).toLocalFile(), QDir(temp.path()).filePath(QStringLiteral("club night-1.htm")));
    EXPECT_EQ(ValidateXhtmlFile(QUrl(urls[1]).toLocalFile()), QString());

    for (int i = 2; i < 1000; ++i) {
        QFile taken(QDir(temp.path()).filePath(QStringLiteral("club night-%1.htm").arg(i)));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    const int before = static_cast<int>(QDir(temp.path()).entryList(QDir::Files).size());
    view->OnFileDisplayInBrowser();
    EXPECT_EQ(urls.size(), 2);
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files).size(), before);
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_TRUE(reporter.messages[0].text.startsWith(u"Unable to create a temporary file in the folder '"));
    EXPECT_TRUE(reporter.messages[0].text.endsWith(u"delete .htm files beginning with 'club night'."));
    qputenv("TMPDIR", oldTemp);
}

// A real browser draws the page: not blank, and the hearts red.
TEST_F(HtmlDocumentTest, BrowserScreenshot)
{
    OpenText(Boards(1));
    Options().m_nSuitRender.fill(HTML_SUIT_UTF8);
    // The hand-record title block shows the event with its suit symbol.
    doc->m_nLayoutKind = 18;
    doc->m_titles.m_strEvent = QStringLiteral("Hearts \\H\\H\\H night");
    for (int slot : {1, 5})
        doc->m_fonts[std::size_t(slot)].Set(QStringLiteral("DejaVu Sans"), 36, 700, 0);
    CHtmlDocument writer(*view);
    const QString page = dir.filePath(QStringLiteral("shot.htm"));
    ASSERT_TRUE(writer.SaveHtmlFile(page, nullptr));
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    QProcess chromium;
    chromium.start(QStringLiteral("chromium"),
                   {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                    QStringLiteral("--hide-scrollbars"), QStringLiteral("--window-size=800,600"),
                    QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("chromium")),
                    QStringLiteral("--screenshot=") + shot, QUrl::fromLocalFile(page).toString()});
    ASSERT_TRUE(chromium.waitForFinished(120000));
    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << chromium.readAllStandardError().toStdString();
    int dark = 0;
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 96 && c.green() < 96 && c.blue() < 96)
                ++dark;
            if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
                ++red;
        }
    }
    EXPECT_GT(dark, 200) << "text drawn";
    EXPECT_GT(red, 20) << "a red heart";
    if (!qEnvironmentVariableIsEmpty("QV_KEEP_SCREENSHOT"))
        QFile::copy(shot, qEnvironmentVariable("QV_KEEP_SCREENSHOT"));
}

// Names and commentary in right-to-left scripts: each carries its direction
// (a Hebrew or Arabic name and a right-to-left commentary right to left, a
// Latin line with Hebrew in it left to right), Latin names none, and the
// page still validates.
TEST_F(HtmlDocumentTest, RightToLeftTextCarriesItsDirection)
{
    OpenText("[Event \"Mixed\"]\n[Board \"1\"]\n"
             "[West \"\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA\"]\n"
             "[North \"\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF\"]\n"
             "[East \"Mixed abc \xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA 123\"]\n"
             "[South \"Smith\"]\n"
             "[Dealer \"N\"]\n[Vulnerable \"None\"]\n"
             "[Deal \"N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85\"]\n"
             "{\xD7\x94\xD7\xA7\xD7\x9C\xD7\xA3 \xD7\xA9\xD7\x9C \xD7\x9E\xD7\xA2\xD7\xA8\xD7\x91 \xD7\xA0\xD7\x9B\xD7\x95\xD7\x9F 3NT}\n"
             "[Declarer \"S\"]\n[Contract \"3NT\"]\n[Result \"9\"]\n"
             "[Auction \"N\"]\n1NT Pass 3NT Pass\nPass Pass\n\n");
    doc->GetGame(0)->m_dwFlags |= 0xFF;
    const QString page = Page();
    for (const char* marked : {"<span dir=\"rtl\">\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA</span>",
                               "<span dir=\"rtl\">\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF</span>",
                               "<span dir=\"ltr\">Mixed abc \xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA 123</span>"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(marked))) << marked << "\n" << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("dir=\"rtl\">Smith"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("dir=\"ltr\">Smith"))) << page.toStdString();
    // The commentary's block or paragraphs are marked right to left.
    static const QRegularExpression commentary(
        QString::fromUtf8("<(p|div)[^>]* dir=\"rtl\"[^>]*>\\s*(<p>\\s*)?\xD7\x94\xD7\xA7\xD7\x9C\xD7\xA3"));
    EXPECT_TRUE(commentary.match(page).hasMatch()) << page.toStdString();
    const QString path = dir.filePath(QStringLiteral("rtl.htm"));
    CHtmlDocument writer(*view);
    ASSERT_TRUE(writer.SaveHtmlFile(path, nullptr));
    EXPECT_EQ(ValidateXhtmlFile(path), QString());
}
