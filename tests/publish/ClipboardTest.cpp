// Boards through the real clipboard (offscreen): the formats of one board and
// of several, what they hold, boards that read back with the values they
// had, the Board menu's copies, Cut and Paste, the board items, and a
// rendering that fails leaving the view as it was.

#include "HtmlPageSupport.h"
#include "TestSupport.h"

#include "document/DataSource.h"
#include "document/InsertBoards.h"
#include "document/QuorvelDoc.h"
#include "document/ServerItem.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "platform/Exceptions.h"
#include "publish/HtmlDocument.h"
#include "publish/PlainText.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>

namespace {

const QString kPbn = QString::fromUtf16(kPbnMimeType);
const QString kHtml = QString::fromUtf16(kHtmlMimeType);
const QString kText = QString::fromUtf16(kTextMimeType);
const QString kPng = QString::fromUtf16(kPngMimeType);

// Every value of a board as the document resolves it: the known tags by
// index, other tags by name. The display flags tag is the program's own
// record of the flags, compared as flags; Vulnerable as the writer spells
// every file's value ("-" is "None").
std::map<QString, QString> ResolvedValues(CQuorvelDoc& doc, int index)
{
    std::map<QString, QString> values;
    const CPBNGame& game = *doc.GetGame(index);
    for (int tag = 0; tag < std::max(int(TAG_KNOWN_COUNT), game.GetTagCount()); ++tag) {
        if (tag == TAG_QVFLAGS)
            continue;
        const QString name = tag < TAG_KNOWN_COUNT ? QString::fromLatin1(g_pbnTagNames[tag])
                                                   : std::as_const(game).GetTagRecord(tag)
            ? QString(std::as_const(game).GetTagRecord(tag)->m_strName)
            : QString();
        QString value = doc.GetTagValue(tag, index);
        if (tag == TAG_VULNERABLE) {
            static const std::map<QString, QString> kSpelling{
                {"none", "None"}, {"-", "None"}, {"love", "None"}, {"ns", "NS"}, {"ew", "EW"}, {"all", "All"}, {"both", "All"}};
            const auto found = kSpelling.find(value.toLower());
            if (found != kSpelling.end())
                value = found->second;
        }
        if (!value.isEmpty())
            values[name] = value;
    }
    values[QStringLiteral("flags")] = QString::number(game.m_dwFlags & ~std::uint32_t(QVF_MODIFIED | 0x100), 16);
    return values;
}

QByteArray ClipboardBytes(const QString& format)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(format) : QByteArray();
}

class ClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override { QGuiApplication::clipboard()->clear(); }

    void Open(const QString& relative)
    {
        view.reset();
        doc = std::make_unique<CQuorvelDoc>();
        const bool opened = doc->OnOpenDocument(TestDataPath(relative));
        QString messages;
        for (const auto& message : reporter.messages)
            messages += message.text + u'\n';
        ASSERT_TRUE(opened) << relative.toStdString() << "\n" << messages.toStdString();
        MakeView();
    }
    void OpenText(const QByteArray& text)
    {
        const QString path = dir.filePath(QStringLiteral("b%1.pbn").arg(++files));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        view.reset();
        doc = std::make_unique<CQuorvelDoc>();
        ASSERT_TRUE(doc->OnOpenDocument(path));
        MakeView();
    }
    void MakeView()
    {
        view = std::make_unique<CQuorvelView>(*doc);
        view->OnInitialUpdate();
        view->m_htmlCommands = MakeHtmlCommands([](const QString&) {});
    }
    // A new document beside the one shown, to paste into.
    std::unique_ptr<CQuorvelDoc> NewDocument()
    {
        auto target = std::make_unique<CQuorvelDoc>();
        target->OnNewDocument();
        return target;
    }
    // A document whose first board repeats its values ("##") on the second,
    // which gives none of its own.
    std::unique_ptr<CQuorvelDoc> CoveringDocument()
    {
        auto target = NewDocument();
        CPBNGame& game = *target->GetGame(0);
        game.SetTagValue(TAG_EVENT, QStringLiteral("##Other event"), true);
        game.SetTagValue(TAG_DATE, QStringLiteral("##2001.01.01"), true);
        target->NewGame()->SetTagValue(TAG_BOARD, QStringLiteral("99"), true);
        return target;
    }
    // The boards inserted between the two stand alone, and the second board
    // of the covering document keeps the values it had.
    static void ExpectInsertedAlone(CQuorvelDoc& target, CQuorvelDoc& source, const char* what)
    {
        const int count = source.GetGameCount();
        ASSERT_EQ(target.GetGameCount(), count + 2) << what;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(ResolvedValues(target, i + 1), ResolvedValues(source, i)) << what << ", board " << i;
        EXPECT_EQ(target.GetTagValue(TAG_EVENT, count + 1), QStringLiteral("Other event")) << what;
        EXPECT_EQ(target.GetTagValue(TAG_DATE, count + 1), QStringLiteral("2001.01.01")) << what;
    }
    // The document as the writer saves it, without the time it is written.
    QString SavedText(CQuorvelDoc& d)
    {
        std::vector<CGameData> data;
        QStringList lines = d.GetNewPbnText(data).split(QStringLiteral("\r\n"));
        lines.removeIf([](const QString& line) { return line.startsWith(u"%Created:"); });
        return lines.join(QStringLiteral("\r\n"));
    }

    CViewDocumentHost host;
    ScopedDocumentHost hostScope{host};
    CRecordingReporter reporter;
    QTemporaryDir dir;
    int files = 0;
    std::unique_ptr<CQuorvelDoc> doc;
    std::unique_ptr<CQuorvelView> view;
};

const QByteArray kTwoBoards = "[Event \"Cl\xc3\xb8" "b \\S night\"]\n[Board \"1\"]\n[West \"J\xc3\xb8rgen\"]\n[Dealer \"N\"]\n"
                              "[Vulnerable \"None\"]\n"
                              "[Deal \"N:.63.AKQ987.A9732 A8654.KQ5.T.QJT6 J973.J98742.3.K4 KQT2.AT.J6542.85\"]\n"
                              "[Declarer \"S\"]\n[Contract \"3NT\"]\n[Result \"9\"]\n\n"
                              "[Event \"#\"]\n[Board \"2\"]\n[Dealer \"E\"]\n[Vulnerable \"NS\"]\n"
                              "[Deal \"N:AKQ2.JT9.876.543 J87.AKQ.5432.T98 T9.8765.AKQ.AKQJ 6543.432.JT9.762\"]\n\n";

// One board offers its item's four formats, two boards PBN and HTML; the
// PBN text names UTF-8, parts boards with a blank line and holds no NUL; the
// picture is a PNG whose physical size is the item's extent, white at its
// corners with ink inside.
TEST_F(ClipboardTest, FormatsOfOneBoardAndOfTwo)
{
    OpenText(kTwoBoards);
    CPBNGame* first = doc->GetGame(0);
    CPBNGame* second = doc->GetGame(1);

    std::unique_ptr<CQVDataSource> one = doc->CreateDataSource({second}, false);
    ASSERT_EQ(one->formats(), (QStringList{kPbn, kHtml, kText, kPng}));
    for (const QString& format : one->formats())
        EXPECT_TRUE(one->IsDelayed(format)) << format.toStdString();
    one->RenderAll();
    ASSERT_EQ(one->formats(), (QStringList{kPbn, kHtml, kText, kPng}));
    for (const QString& format : one->formats())
        EXPECT_FALSE(one->IsDelayed(format)) << format.toStdString();

    std::unique_ptr<CQVDataSource> two = doc->CreateDataSource({first, second}, false);
    ASSERT_EQ(two->formats(), (QStringList{kPbn, kHtml}));

    struct CCase
    {
        const char* name;
        CQVDataSource* source;
        int boards;
    };
    for (const CCase& c : {CCase{"one", one.get(), 1}, CCase{"two", two.get(), 2}}) {
        const QByteArray pbn = c.source->data(kPbn);
        EXPECT_TRUE(pbn.startsWith("% PBN 2.1\r\n")) << c.name;
        EXPECT_TRUE(pbn.contains("charset=UTF-8\r\n")) << c.name;
        EXPECT_FALSE(pbn.contains('\0')) << c.name;
        EXPECT_EQ(QString::fromUtf8(pbn).toUtf8(), pbn) << c.name;
        EXPECT_EQ(pbn.count("[Board "), c.boards) << c.name;
        // The second board stands alone: its Event is the first board's.
        EXPECT_TRUE(pbn.contains("[Event \"Cl\xc3\xb8" "b \\S night\"]\r\n[Site \"\"]\r\n[Date \"\"]\r\n[Board \"2\"]"))
            << c.name << "\n" << pbn.constData();
        EXPECT_FALSE(pbn.contains("[Event \"#\"]")) << c.name;
        if (c.boards == 2) {
            EXPECT_TRUE(pbn.contains("\r\n\r\n[Event \"Cl")) << c.name;
        }
        const QByteArray html = c.source->data(kHtml);
        EXPECT_TRUE(html.startsWith("<!DOCTYPE html PUBLIC")) << c.name;
        EXPECT_TRUE(html.endsWith("</html>\r\n")) << c.name;
        EXPECT_FALSE(html.contains("StartHTML:")) << c.name;
        EXPECT_EQ(ValidateXhtmlPage(html), QString()) << c.name;
    }

    // The board as plain text, as the plain-text writer writes it.
    doc->SetCurrentBoard(1, SCB_INDEX_ONLY);
    const QString plain = CaptureStore([&](CTextStore& store) { CPlainTextWriter(*view).WriteBoardText(store); });
    EXPECT_EQ(QString::fromUtf8(one->data(kText)), plain);

    // The picture: 192 dots per inch, its physical size the extent.
    CServerItem* item = doc->GetServerItem(*second, false);
    ASSERT_NE(item, nullptr);
    CItemSize extent;
    ASSERT_TRUE(item->OnGetExtent(CServerItem::ASPECT_CONTENT, extent));
    QImage image = QImage::fromData(one->data(kPng), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.dotsPerMeterX(), 7559);
    EXPECT_EQ(image.dotsPerMeterY(), 7559);
    EXPECT_NEAR(image.width() * 100000.0 / image.dotsPerMeterX(), extent.cx, 2.0);
    EXPECT_NEAR(image.height() * 100000.0 / image.dotsPerMeterY(), extent.cy, 2.0);
    for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                                QPoint(image.width() - 1, image.height() - 1)})
        EXPECT_EQ(image.pixelColor(corner), QColor(Qt::white));
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(ink, 500);
    if (qEnvironmentVariableIsSet("QV_KEEP_PICTURES"))
        image.save(QStringLiteral("/tmp/clip-item.png"));
}

// Each board of the files alone, and all of them, copied and pasted into a
// new document reads back with every value the document resolved for it,
// the inherited ones ("#", "##") included.
TEST_F(ClipboardTest, BoardsReadBackWithTheirValues)
{
    for (const char* file : {"pbn-conformance/correct_20.pbn", "pbn-real/ruter71.pbn"}) {
        Open(QString::fromLatin1(file));
        const int count = doc->GetGameCount();
        ASSERT_GT(count, 5) << file;
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(doc->CopyBoardsToClipboard({doc->GetGame(i)})) << file << " " << i;
            std::unique_ptr<CQuorvelDoc> target = NewDocument();
            target->OnBoardPaste();
            ASSERT_EQ(target->GetGameCount(), 1) << file << " " << i;
            EXPECT_EQ(ResolvedValues(*target, 0), ResolvedValues(*doc, i)) << file << " board " << i;
        }
        std::vector<CPBNGame*> all;
        for (int i = 0; i < count; ++i)
            all.push_back(doc->GetGame(i));
        // All of them, after a board whose "##" values would cover them.
        ASSERT_TRUE(doc->CopyBoardsToClipboard(all));
        std::unique_ptr<CQuorvelDoc> target = CoveringDocument();
        target->SetCurrentBoard(0, SCB_SELECT);
        target->OnBoardPaste();
        ExpectInsertedAlone(*target, *doc, file);
        EXPECT_EQ(target->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO),
                  QStringLiteral("Board Paste %1 Boards").arg(count));

        // The same by a dropped file, read in a document of its own first.
        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(TestDataPath(QString::fromLatin1(file)))});
        target = CoveringDocument();
        ASSERT_EQ(target->InsertBoards(0, &dropped, {}, QStringLiteral("Drop")), count) << file;
        ExpectInsertedAlone(*target, *doc, file);

        // And PBN text of another program, its own "#" and "##" values kept.
        auto text = new QMimeData;
        text->setData(kPbn, ReadWholeFile(TestDataPath(QString::fromLatin1(file))));
        QGuiApplication::clipboard()->setMimeData(text);
        target = CoveringDocument();
        target->SetCurrentBoard(0, SCB_SELECT);
        target->OnBoardPaste();
        ExpectInsertedAlone(*target, *doc, file);
    }
    EXPECT_TRUE(reporter.messages.empty());
}

// The clipboard holds bytes: they stay the same after the document that
// made them has gone (the sanitizer watches every read).
TEST_F(ClipboardTest, ClipboardBytesOutliveTheDocument)
{
    OpenText(kTwoBoards);
    doc->SetCurrentBoard(1, SCB_SELECT);
    view->OnBoardCopy();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->formats(), (QStringList{kPbn, kHtml, kText, kPng}));
    std::map<QString, QByteArray> before;
    for (const QString& format : data->formats())
        before[format] = data->data(format);
    doc->OnNewDocument();
    view.reset();
    doc.reset();
    for (const auto& [format, bytes] : before) {
        EXPECT_FALSE(bytes.isEmpty()) << format.toStdString();
        EXPECT_EQ(ClipboardBytes(format), bytes) << format.toStdString();
    }
}

// Board Cut and Board Paste are one step each; undoing both gives the
// document back byte for byte. Paste is offered for PBN text and local
// files only.
TEST_F(ClipboardTest, CutPasteAndWhenPasteIsOffered)
{
    OpenText(kTwoBoards);
    const QString original = SavedText(*doc);
    doc->SetCurrentBoard(0, SCB_SELECT);
    view->OnBoardCut();
    EXPECT_EQ(doc->GetGameCount(), 1);
    EXPECT_EQ(doc->m_undo.size(), 1u);
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Board Cut"));
    // The board left still has the Event it took from the board cut.
    EXPECT_EQ(doc->GetTagValue(TAG_EVENT, 0), QString::fromUtf8("Cl\xc3\xb8" "b \\S night"));

    CCmdUI paste(CQuorvelDoc::ID_BOARD_PASTE);
    doc->OnUpdateBoardPaste(paste);
    EXPECT_TRUE(paste.m_bEnabled);
    doc->OnBoardPaste();
    EXPECT_EQ(doc->GetGameCount(), 2);
    EXPECT_EQ(doc->m_undo.size(), 2u);
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Board Paste 1 Board"));
    doc->OnEditUndo();
    doc->OnEditUndo();
    EXPECT_EQ(SavedText(*doc), original);

    const QString local = dir.filePath(QStringLiteral("local.pbn"));
    struct CCase
    {
        const char* name;
        std::function<void(QMimeData&)> fill;
        bool enabled;
    };
    const CCase cases[] = {
        {"pbn text", [](QMimeData& d) { d.setData(kPbn, "[Board \"1\"]\r\n"); }, true},
        {"local file", [&](QMimeData& d) { d.setUrls({QUrl::fromLocalFile(local)}); }, true},
        {"remote only", [](QMimeData& d) { d.setUrls({QUrl(QStringLiteral("https://example.org/b.pbn"))}); }, false},
        {"plain text", [](QMimeData& d) { d.setText(QStringLiteral("[Board \"1\"]")); }, false},
    };
    for (const CCase& c : cases) {
        auto* data = new QMimeData;
        c.fill(*data);
        QGuiApplication::clipboard()->setMimeData(data);
        CCmdUI state(CQuorvelDoc::ID_BOARD_PASTE);
        doc->OnUpdateBoardPaste(state);
        EXPECT_EQ(state.m_bEnabled, c.enabled) << c.name;
    }
}

// Copy As Plain Text is the plain-text writer's text; Copy As HTML Code the
// options comment and the board's HTML as text; Copy All Boards As HTML Code
// every board. None is an undo step.
TEST_F(ClipboardTest, TextCopies)
{
    OpenText(kTwoBoards);
    doc->SetCurrentBoard(1, SCB_SELECT);
    const QString plain = CaptureStore([&](CTextStore& store) { CPlainTextWriter(*view).WriteBoardText(store); });

    doc->OnCopyAsPlainText();
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(), QStringList{kText});
    EXPECT_EQ(QString::fromUtf8(ClipboardBytes(kText)), plain);

    doc->OnCopyAsHtmlCode();
    const QString code = QString::fromUtf8(ClipboardBytes(kText));
    EXPECT_TRUE(code.startsWith(u"<!--")) << code.left(200).toStdString();
    EXPECT_EQ(code.count(QStringLiteral("<a name=\"")), 1) << code.toStdString();
    EXPECT_FALSE(code.contains(u"<html")) << code.toStdString();

    doc->OnCopyAllAsHtmlCode();
    const QString all = QString::fromUtf8(ClipboardBytes(kText));
    EXPECT_EQ(all.count(QStringLiteral("<a name=\"")), 2) << all.toStdString();
    EXPECT_EQ(ValidateXhtmlBody(all), QString());
    EXPECT_TRUE(doc->m_undo.empty());
}

// A board's item: its PBN text, its extent kept until the board's layout
// changes, and what an item whose board has gone answers; undo gives the
// board its item back, and a new document frees the spares.
TEST_F(ClipboardTest, BoardItems)
{
    OpenText(kTwoBoards);
    CPBNGame* second = doc->GetGame(1);
    CServerItem* item = doc->GetServerItem(*second, true);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemName(), QStringLiteral("Board2"));
    EXPECT_EQ(doc->GetServerItem(*second, true), item);

    const QByteArray text = item->Serialize();
    EXPECT_TRUE(text.startsWith("% PBN 2.1\r\n"));
    EXPECT_TRUE(text.contains("charset=UTF-8"));
    EXPECT_EQ(text.count("[Board "), 1);
    EXPECT_TRUE(text.contains("[Event \"Cl\xc3\xb8" "b \\S night\"]")) << text.constData();

    CItemSize extent;
    ASSERT_TRUE(item->OnGetExtent(CServerItem::ASPECT_CONTENT, extent));
    EXPECT_GT(extent.cx, 2540);
    EXPECT_GT(extent.cy, 2540);
    EXPECT_FALSE(item->OnGetExtent(2, extent));
    ASSERT_EQ(second->m_measured[1].m_bValid, 1);
    second->m_measured[1].m_cx += 96;   // kept: measured once
    CItemSize kept;
    item->OnGetExtent(CServerItem::ASPECT_CONTENT, kept);
    EXPECT_EQ(kept.cx, extent.cx + 2540);
    doc->SetCurrentBoard(1, SCB_SELECT);
    doc->OnBoardRotate();
    EXPECT_EQ(second->m_measured[1].m_bValid, 0);
    CItemSize rotated;
    item->OnGetExtent(CServerItem::ASPECT_CONTENT, rotated);
    EXPECT_EQ(second->m_measured[1].m_bValid, 1);
    EXPECT_NE(rotated.cx, kept.cx);

    CItemSize drawn;
    QByteArray png;
    EXPECT_TRUE(item->OnDraw(&png, drawn));
    EXPECT_EQ(drawn, rotated);
    EXPECT_FALSE(png.isEmpty());

    // The board goes: the item waits, detached.
    const std::uint32_t id = item->GetId();
    doc->SetCurrentBoard(1, SCB_SELECT);
    doc->DeleteBoard(QStringLiteral("Board Delete"));
    EXPECT_EQ(item->GetGame(), nullptr);
    EXPECT_EQ(CPBNGame::GetSpareServerItemCount(doc.get()), 1);
    CItemSize detached;
    EXPECT_TRUE(item->OnDraw(nullptr, detached));
    EXPECT_EQ(detached, (CItemSize{7620, 6350}));
    EXPECT_TRUE(item->OnGetExtent(CServerItem::ASPECT_CONTENT, detached));
    EXPECT_EQ(detached, (CItemSize{0, 0}));
    EXPECT_TRUE(item->Serialize().isEmpty());

    // Undo: the board comes back with the same item.
    doc->OnEditUndo();
    ASSERT_EQ(doc->GetGameCount(), 2);
    EXPECT_EQ(doc->GetGame(1)->GetServerItem(), item);
    EXPECT_EQ(item->GetId(), id);
    EXPECT_EQ(item->GetGame(), doc->GetGame(1));
    EXPECT_EQ(CPBNGame::GetSpareServerItemCount(doc.get()), 0);
    // The board's flags are its own, without the item's name.
    EXPECT_FALSE(doc->GetGame(1)->GetTagValue(TAG_QVFLAGS).contains(u"ServerItem"));

    // A new document: the spare items go.
    doc->OnEditRedo();
    EXPECT_EQ(CPBNGame::GetSpareServerItemCount(doc.get()), 1);
    doc->OnNewDocument();
    EXPECT_EQ(CPBNGame::GetSpareServerItemCount(doc.get()), 0);
}

// A writer that fails (reporting, throwing anything, or moving the current
// board first) leaves the view's flags, output mode and current board as
// they were, and puts nothing on the clipboard.
TEST_F(ClipboardTest, FailedRenderingLeavesTheViewAsItWas)
{
    OpenText(kTwoBoards);
    doc->SetCurrentBoard(1, SCB_SELECT);
    view->RecalcLayout();
    const std::uint32_t flags = view->m_viewFlags;
    const int mode = view->m_nOutputMode;
    struct CCase
    {
        const char* name;
        std::function<void()> failure;
        bool reported;
    };
    const CCase cases[] = {
        {"file error", [] { throw CFileException(CFileException::diskFull); }, true},
        {"out of memory", [] { throw std::bad_alloc(); }, true},
        {"anything", [] { throw 42; }, false},
    };
    for (const CCase& c : cases) {
        reporter.messages.clear();
        QGuiApplication::clipboard()->clear();
        CQuorvelDoc& d = *doc;
        view->m_htmlCommands.writeBoardText = [&](CQuorvelView& v, CTextStore&) {
            EXPECT_TRUE(v.m_viewFlags & VF_PICTURE) << c.name;
            EXPECT_EQ(v.m_nOutputMode, int(CQuorvelView::OUTPUT_CLIPBOARD)) << c.name;
            d.m_pCurGame = d.GetGame(0);
            d.m_nCurGame = 0;
            c.failure();
        };
        if (c.reported) {
            doc->OnCopyAsPlainText();
            EXPECT_EQ(reporter.messages.size(), 1u) << c.name;
        } else {
            EXPECT_ANY_THROW(doc->OnCopyAsPlainText()) << c.name;
        }
        EXPECT_EQ(view->m_viewFlags, flags) << c.name;
        EXPECT_EQ(view->m_nOutputMode, mode) << c.name;
        EXPECT_EQ(doc->m_nCurGame, 1) << c.name;
        EXPECT_EQ(doc->m_pCurGame, doc->GetGame(1)) << c.name;
        const QMimeData* left = QGuiApplication::clipboard()->mimeData();
        EXPECT_TRUE(!left || left->formats().isEmpty()) << c.name;
    }
}

} // namespace
