// Cut, Copy and Paste of commentary text: each format of a selection with a
// suit, a backslash and bold text, checked by the outside RTF and XML tools;
// pasted text and boards; Cut as one step; a copy that later edits leave
// alone.

#include "EditingFixture.h"

#include "document/CmdUI.h"
#include "document/InsertBoards.h"

#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryFile>

namespace {

constexpr int kFinal = SECTION_FINAL_COMMENTARY;

class CommentaryClipboard : public EditingFixture
{
protected:
    // Puts a suit, an escaped backslash and bold text into the second board's commentary. The
    // replacement depends on the fixture's exact text "{Second board.}"; if that changes, nothing
    // is replaced and the tests that compare the stored text fail.
    QByteArray Content() const override
    {
        QByteArray pbn = EditingFixturePbn();
        pbn.replace("{Second board.}", "{A\\s\\\\<b>x</b>}");
        return pbn;
    }
    void SetUp() override
    {
        // The base set-up has to come first, as the document must be loaded before its second
        // board, index 1, can be made current.
        EditingFixture::SetUp();
        doc.SetCurrentBoard(1, 0);
        Settle();
    }
    const QMimeData* Clipboard() { return host.GetClipboardData(); }
    // Runs a tool on bytes in a file; its standard output.
    static QByteArray RunTool(const QString& program, QStringList arguments, const QByteArray& input, int* exitCode)
    {
        // The temporary file is deleted when this object goes out of scope, so the tool has to
        // finish before the function returns.
        QTemporaryFile file;
        EXPECT_TRUE(file.open());
        file.write(input);
        // Closing flushes the written bytes, so the tool reads the whole input; the file itself
        // stays until the object is destroyed.
        file.close();
        arguments << file.fileName();
        QProcess process;
        process.start(program, arguments);
        // Also fails when the program could not be started, for instance because it is not
        // installed.
        EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
        *exitCode = process.exitCode();
        // Error output is appended to the standard output, so a tool's complaints show up in the
        // message of a failed check.
        return process.readAllStandardOutput() + process.readAllStandardError();
    }
};

TEST_F(CommentaryClipboard, CopyRendersEveryFormatOfTheSelection)
{
    // Guards the input: the suit is still written \s as in the file, while the copied markup below
    // has it as \S.
    ASSERT_EQ(Stored(kFinal), QStringLiteral("A\\s\\\\<b>x</b>"));
    view.OnEditSelectAll();
    CCmdUI copy(CEditingView::ID_EDIT_COPY);
    view.OnUpdateEditCopy(copy);
    ASSERT_TRUE(copy.m_bEnabled);
    ASSERT_TRUE(view.OnEditCopy());
    const QMimeData* data = Clipboard();
    ASSERT_TRUE(data);
    // The lists are compared in order, so a change in the order of the formats fails as well as a
    // missing one.
    EXPECT_EQ(data->formats(), (QStringList{QStringLiteral("text/x-qvtext"), QStringLiteral("text/rtf"),
                                            QStringLiteral("text/html"), QStringLiteral("text/plain")}));
    // Plain text has the suit as its Unicode character, the escaped backslash as a single one and
    // no bold tags.
    EXPECT_EQ(QString::fromUtf8(data->data(QStringLiteral("text/plain"))), QStringLiteral("A\u2660\\x"));
    EXPECT_EQ(QString::fromUtf8(data->data(QStringLiteral("text/x-qvtext"))), QStringLiteral("A\\S\\\\<b>x</b>"));

    int exitCode = -1;
    const QByteArray text = RunTool(QStringLiteral("unrtf"), {QStringLiteral("--text")},
                                    data->data(QStringLiteral("text/rtf")), &exitCode);
    EXPECT_EQ(exitCode, 0) << text.toStdString();
    // The suit is a glyph of the pip font between the two.
    EXPECT_TRUE(QString::fromUtf8(text).contains(QRegularExpression(QStringLiteral("A.\\\\x"))))
        << text.toStdString();
    const QByteArray html = RunTool(QStringLiteral("unrtf"), {QStringLiteral("--html")},
                                    data->data(QStringLiteral("text/rtf")), &exitCode);
    EXPECT_TRUE(html.contains("<b>x</b>")) << html.toStdString();

    const QByteArray page = data->data(QStringLiteral("text/html"));
    // With --noout xmllint prints only its messages, and --nonet keeps it from fetching anything
    // over the network. Exit code 0 means the page is well-formed XML.
    const QByteArray report = RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet")},
                                      page, &exitCode);
    EXPECT_EQ(exitCode, 0) << report.toStdString() << page.toStdString();
    // Bold may be written as a b element or as a styled span; either will do.
    EXPECT_TRUE(page.contains("x</b>") || page.contains("x</span>")) << page.toStdString();
    EXPECT_TRUE(page.contains("\\")) << page.toStdString();
}

TEST_F(CommentaryClipboard, PastedTextKeepsItsSuitAndBold)
{
    // The host takes over the data, so it is filled before the move and not touched afterwards.
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/plain"), QStringLiteral("\u2660 <b>y</b>").toUtf8());
    host.SetClipboardData(std::move(data));
    Place(kFinal, 0);
    CCmdUI paste(CEditingView::ID_EDIT_PASTE);
    view.OnUpdateEditPaste(paste);
    ASSERT_TRUE(paste.m_bEnabled);
    const int before = UndoCount();
    view.OnEditPaste();
    // The plain text is read as markup: the spade character becomes \S and the tags stay bold. It
    // lands before the "A" because the caret was at 0, and the older suit now reads \S too.
    EXPECT_EQ(Stored(kFinal), QStringLiteral("\\S <b>y</b>A\\S\\\\<b>x</b>"));
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(NewestLabel(), QStringLiteral("Edit Paste"));
}

TEST_F(CommentaryClipboard, PastedBoardsAreInsertedAfterTheCurrentOne)
{
    auto data = std::make_unique<QMimeData>();
    // An empty line separates the two boards, and their lines end in CR LF.
    data->setData(QString::fromUtf16(kPbnMimeType),
                  QByteArrayLiteral("[Board \"7\"]\r\n[Dealer \"N\"]\r\n\r\n[Board \"8\"]\r\n[Dealer \"E\"]\r\n"));
    host.SetClipboardData(std::move(data));
    // SetUp left the second board current. From the first one, the pasted boards take indexes 1
    // and 2 and the old second board moves to 3, which makes four in all.
    doc.SetCurrentBoard(0, 0);
    view.OnEditPaste();
    ASSERT_EQ(doc.GetGameCount(), 4);
    EXPECT_EQ(doc.GetGame(1)->GetTagValue(TAG_BOARD), QStringLiteral("7"));
    EXPECT_EQ(NewestLabel(), QStringLiteral("Board Paste 2 Boards"));
}

TEST_F(CommentaryClipboard, CutIsOneStepAndACopyStaysAsMade)
{
    // Selects just the "A", the text from position 0 to 1, so the suit becomes the start of what
    // remains.
    Place(kFinal, 0, 1);
    const int before = UndoCount();
    // The text passed in becomes the label of the undo step.
    view.OnEditCut(QStringLiteral("Cut"));
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(NewestLabel(), QStringLiteral("Cut"));
    EXPECT_EQ(Stored(kFinal), QStringLiteral("\\S\\\\<b>x</b>"));
    EXPECT_EQ(QString::fromUtf8(Clipboard()->data(QStringLiteral("text/plain"))), QStringLiteral("A"));
    // Later edits leave what was copied as it was.
    view.OnChar(QStringLiteral("zz"));
    EXPECT_EQ(QString::fromUtf8(Clipboard()->data(QStringLiteral("text/x-qvtext"))), QStringLiteral("A"));
    // Nothing selected: nothing to copy.
    CCmdUI copy(CEditingView::ID_EDIT_COPY);
    view.OnUpdateEditCopy(copy);
    EXPECT_FALSE(copy.m_bEnabled);
}

} // namespace
