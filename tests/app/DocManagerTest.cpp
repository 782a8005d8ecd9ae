// The document manager and the file commands: the Save As proposal and its
// folder, a failed Save As, Save of a document read from another format,
// Merge, and the recent-file lists.

#include "AppTestSupport.h"

#include "app/DocManager.h"
#include "document/DocumentHost.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>

namespace {

// Answers every file dialog as scripted and keeps what it was asked.
class CScriptedDialogs : public CDocumentHost
{
public:
    // Keeps the request before it looks for an answer, so a test can examine a dialog that is then
    // cancelled. With no answer left it returns a default result, which the callers take as
    // Cancel. An answer is used up when given, so one left over would go to the next dialog.
    CFileDialogResult RunFileDialog(const CFileDialogRequest& request) override
    {
        requests.push_back(request);
        if (answers.empty())
            return CFileDialogResult{};
        CFileDialogResult answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }

    std::vector<CFileDialogRequest> requests;
    std::vector<CFileDialogResult> answers;

private:
    // Makes this object the host that file dialogs go to for as long as it lives. Being declared
    // last, it is built after the two lists and destroyed before them, so no request can arrive
    // while they do not exist.
    ScopedDocumentHost m_scope{*this};
};

class CRecordingReporter : public CReporter
{
public:
    // Records the text, then gives the scripted answers in order. When they run out it gives the
    // default for that kind of box, so a test that expects no question, or does not care about the
    // answer, needs no script.
    int MessageBox(const QString& text, unsigned type) override
    {
        messages.append(text);
        if (answers.empty())
            return DefaultMessageBoxAnswer(type);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void LogEvent(int, unsigned, const QStringList&) override {}

    QStringList messages;
    // Answers to give, in order; then the default button.
    std::deque<int> answers;

private:
    // Declared last for the same reason as the scope in CScriptedDialogs: the lists must exist
    // before the first message can come and until after the last.
    ScopedReporter m_scope{*this};
};

// Fills in both the single path and the list, because Save As takes one file and Merge takes
// several, and both are served by the same result type.
CFileDialogResult Chosen(const QString& path)
{
    CFileDialogResult result;
    result.m_bOk = true;
    result.m_strPath = path;
    result.m_paths = {path};
    return result;
}

// An empty list gives an empty first path, since value(0) does not fail on a missing element.
// Otherwise the single path is the first of the list.
CFileDialogResult ChosenMany(const QStringList& paths)
{
    CFileDialogResult result = Chosen(paths.value(0));
    result.m_paths = paths;
    return result;
}

// Returns nothing because ASSERT requires it. A failure to open ends this helper but not the test
// that called it. An existing file is emptied first, which lets a test reset a file by writing it
// again.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QString Settings(const char* name)
{
    return CProfile::GetString(QStringLiteral("Settings"), QString::fromLatin1(name));
}

class DocManager : public CAppTest
{
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    // Both are members of the fixture, so they are in place before the test body runs and stay
    // until after TearDown. They are made anew for each test, but shared by the rounds of a loop
    // within one.
    CScriptedDialogs dialogs;
    CRecordingReporter reporter;
};

} // namespace

TEST_F(DocManager, SaveAsProposesTheNameInTheFolderOfTheLastSaveAs)
{
    // The whole path has 314 characters: 5 for the start, 300 for the folder and 9 for the file.
    // Nothing is created there; the text alone passes through the proposal, which must not cut it.
    const QString longFolder = QStringLiteral("/tmp/") + QString(300, QLatin1Char('l'));
    struct CCase
    {
        const char* name;
        QString path;           // the document's path
        std::int64_t date;      // its titles' date
        QString lastSaveAs;     // Settings / SaveAsPath
        QString proposed;       // what the dialog is given
    };
    // Midnight in local time on 1 February 2013. For an untitled document the proposal is made of
    // this date with two digits each for year, month and day, which gives 130201.
    const std::int64_t feb1 = QDateTime(QDate(2013, 2, 1), QTime(0, 0)).toSecsSinceEpoch();
    // The name comes from the document with its ending replaced by .pbn, and the folder from the
    // last Save As if there was one. So /data/club.lin becomes /saves/club.pbn after a save in
    // /saves, and /data/club.pbn without one. With neither path nor date, the name is Untitled.pbn
    // without a folder.
    const CCase cases[] = {
        {"LinFile", QStringLiteral("/data/club.lin"), 0, QStringLiteral("/saves/last.pbn"),
         QStringLiteral("/saves/club.pbn")},
        {"NoSaveAsYet", QStringLiteral("/data/club.lin"), 0, QString(), QStringLiteral("/data/club.pbn")},
        {"UntitledWithADate", QString(), feb1, QStringLiteral("/saves/last.pbn"), QStringLiteral("/saves/130201.pbn")},
        {"Untitled", QString(), 0, QString(), QStringLiteral("Untitled.pbn")},
        {"LongPathKeptWhole", longFolder + QStringLiteral("/club.lin"), 0, QString(),
         longFolder + QStringLiteral("/club.pbn")},
    };
    for (const CCase& c : cases) {
        CProfile::WriteString(QStringLiteral("Settings"), QStringLiteral("SaveAsPath"), c.lastSaveAs);
        CQuorvelDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.SetPathName(c.path);
        doc.m_titles.m_tDate = c.date;
        CQVDocManager manager(app);
        // The recorded requests outlive a round of the loop, and the check for exactly one request
        // would fail from the second case on if they were kept.
        dialogs.requests.clear();
        // No answer is scripted, so the dialog counts as cancelled and Save As returns false. The
        // request it left behind is what this test is about.
        EXPECT_FALSE(manager.OnFileSaveAs(doc)) << c.name;
        ASSERT_EQ(dialogs.requests.size(), 1u) << c.name;
        const CFileDialogRequest& request = dialogs.requests[0];
        EXPECT_EQ(request.m_strInitialPath, c.proposed) << c.name;
        EXPECT_FALSE(request.m_bOpen) << c.name;
        EXPECT_EQ(request.m_strTitle, QStringLiteral("Save As")) << c.name;
        EXPECT_EQ(request.m_strFilter, QStringLiteral("Portable Bridge Notation (*.pbn)|*.pbn||")) << c.name;
        EXPECT_TRUE(request.m_nOptions & CFileDialogRequest::FD_OVERWRITE_PROMPT) << c.name;
        // A cancelled dialog changes no setting and not the document.
        EXPECT_EQ(Settings("SaveAsPath"), c.lastSaveAs) << c.name;
        EXPECT_EQ(doc.GetPathName(), c.path) << c.name;
    }
}

TEST_F(DocManager, SaveAsTakesTheNewPathAndRemembersIt)
{
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    // Without a change to begin with, the later check that the document is no longer modified
    // would hold even if the save had done nothing.
    doc.SetModifiedFlag();
    const QString target = Path(QStringLiteral("saved.pbn"));
    dialogs.answers.push_back(Chosen(target));
    CQVDocManager manager(app);
    ASSERT_TRUE(manager.OnFileSaveAs(doc));
    EXPECT_EQ(doc.GetPathName(), target);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(Settings("SaveAsPath"), target);
    EXPECT_EQ(GetDocumentTitle(doc), QStringLiteral("saved.pbn"));
    // Reading the file into a second document proves that it was written and can be read again. A
    // new document has one board, so one must come back.
    CQuorvelDoc reread;
    ASSERT_TRUE(reread.OnOpenDocument(target));
    EXPECT_EQ(reread.GetGameCount(), 1);
}

TEST_F(DocManager, AFailedSaveAsLeavesTheFileAndTheDocumentAsTheyWere)
{
    // The chosen file exists; the save cannot even begin (the temporary file
    // beside it would have a name longer than the system allows).
    const QString target = Path(QString(250, QLatin1Char('k')));
    // A name of 250 characters still fits the usual limit of 255 bytes, so this file can be made.
    // A temporary name that adds more than five characters to it does not fit.
    WriteFile(target, "kept bytes");
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.SetPathName(QString());
    doc.SetModifiedFlag();
    dialogs.answers.push_back(Chosen(target));
    CQVDocManager manager(app);
    EXPECT_FALSE(manager.OnFileSaveAs(doc));
    EXPECT_EQ(reporter.messages.size(), 1);
    // The save writes to a temporary file beside the target first, so a failure at that step must
    // leave the old bytes in place. The path, the title and the modified mark must also stay, as
    // the changes are still not saved anywhere.
    EXPECT_EQ(ReadWholeFile(target), QByteArray("kept bytes"));
    EXPECT_TRUE(doc.GetPathName().isEmpty());
    EXPECT_EQ(GetDocumentTitle(doc), QStringLiteral("Untitled"));
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DocManager, SaveOfADocumentReadFromAnotherFormatGoesThroughSaveAs)
{
    const QString lin = Path(QStringLiteral("club.lin"));
    // Works on a copy, because the proposal names a file in the document's own folder, and the
    // shared test data must stay as it is.
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("lin/club-boards.lin")), lin));
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(lin));
    // This flag, set when the file was read, is what sends a plain Save through the Save As
    // dialog. The test cannot show anything without it, so it stops here if the flag is missing.
    ASSERT_TRUE(doc.m_dwDocFlags & DF_NOT_PBN);
    CQVDocManager manager(app);

    // Cancelled: nothing written, still to be saved as PBN.
    EXPECT_FALSE(manager.DoFileSave(doc));
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].m_strInitialPath, Path(QStringLiteral("club.pbn")));
    EXPECT_TRUE(doc.m_dwDocFlags & DF_NOT_PBN);
    // The source must be byte for byte what it was, so a cancelled save has not written PBN text
    // into the .lin file.
    EXPECT_EQ(ReadWholeFile(lin), ReadWholeFile(TestDataPath(QStringLiteral("lin/club-boards.lin"))));

    dialogs.answers.push_back(Chosen(Path(QStringLiteral("club.pbn"))));
    ASSERT_TRUE(manager.DoFileSave(doc));
    EXPECT_FALSE(doc.m_dwDocFlags & DF_NOT_PBN);
    EXPECT_EQ(doc.GetPathName(), Path(QStringLiteral("club.pbn")));
    // From now on Save writes to that file without asking.
    doc.SetModifiedFlag();
    ASSERT_TRUE(manager.DoFileSave(doc));
    // Two is the cancelled dialog and the accepted one. The third save added none, because the
    // flag is cleared and the document now has a PBN path.
    EXPECT_EQ(dialogs.requests.size(), 2u);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DocManager, MergeInsertsTheFilesInOrderAndReportsWhatCannotBeRead)
{
    const QString pbn = TestDataPath(QStringLiteral("formats/big-deal.pbn"));
    const QString dup = TestDataPath(QStringLiteral("formats/big-deal.dup"));
    const QString lin = TestDataPath(QStringLiteral("lin/club-boards.lin"));
    const QString missing = Path(QStringLiteral("missing.pbn"));
    const QString headerOnly = Path(QStringLiteral("header.pbn"));
    // This file can be read but holds no boards. Merge must therefore insert nothing and report
    // nothing, unlike the missing file, which also inserts nothing but gives one message.
    WriteFile(headerOnly, "% PBN 2.1\r\n% EXPORT\r\n");
    // The expected numbers are counted by opening the files, so the test still holds when the data
    // files change. A file that cannot be read gives -1, which the assertions below refuse, as
    // they do a file with no boards.
    auto countOf = [](const QString& path) {
        CQuorvelDoc doc;
        return doc.OnOpenDocument(path) ? doc.GetGameCount() : -1;
    };
    const int nPbn = countOf(pbn);
    const int nDup = countOf(dup);
    const int nLin = countOf(lin);
    ASSERT_GT(nPbn, 0);
    ASSERT_GT(nDup, 0);
    ASSERT_GT(nLin, 0);

    struct CCase
    {
        const char* name;
        QStringList files;
        int boards;             // inserted
        int messages;           // reported
        const char* label;      // the undo step, empty for none
    };
    // The label counts the files that gave boards, not those chosen: with the missing file and
    // big-deal.pbn picked together, it names big-deal.pbn as if it had been picked alone. %1 is
    // filled in with the number of boards further down.
    const CCase cases[] = {
        {"ThreeFiles", {pbn, dup, lin}, nPbn + nDup + nLin, 0, "Merge %1 Boards from 3 Documents"},
        {"OneFile", {lin}, nLin, 0, "Merge %1 Boards from club-boards.lin"},
        {"UnreadableFileAmongOthers", {missing, pbn}, nPbn, 1, "Merge %1 Boards from big-deal.pbn"},
        {"NothingReadable", {missing}, 0, 1, ""},
        {"OnlyAHeader", {headerOnly}, 0, 0, ""},
    };
    for (const CCase& c : cases) {
        reporter.messages.clear();
        CQuorvelDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        const std::size_t undoBefore = doc.m_undo.size();
        dialogs.answers.push_back(ChosenMany(c.files));
        CQVDocManager manager(app);
        EXPECT_EQ(manager.OnFileMerge(doc), c.boards) << c.name;
        EXPECT_EQ(reporter.messages.size(), c.messages) << c.name;
        // The last chosen file is remembered even when it could not be read, as in the case with
        // the missing file alone.
        EXPECT_EQ(Settings("OpenPath"), c.files.back()) << c.name;
        if (c.boards == 0) {
            // The untouched board stays, and nothing is to undo or save.
            EXPECT_EQ(doc.GetGameCount(), 1) << c.name;
            EXPECT_EQ(doc.m_nCurGame, 0) << c.name;
            EXPECT_EQ(doc.m_undo.size(), undoBefore) << c.name;
            EXPECT_FALSE(doc.IsModified()) << c.name;
            continue;
        }
        // The untouched board gave way; the boards are in the files' order.
        ASSERT_EQ(doc.GetGameCount(), c.boards) << c.name;
        // The last inserted board becomes the current one. As the untouched board is gone, this is
        // also the last board of the document, hence the count less one.
        EXPECT_EQ(doc.m_nCurGame, c.boards - 1) << c.name;
        EXPECT_TRUE(doc.IsModified()) << c.name;
        // However many files were merged, there is one undo step, so that a single Undo takes all
        // the boards out again and brings back the board that gave way.
        ASSERT_EQ(doc.m_undo.size(), undoBefore + 1) << c.name;
        EXPECT_EQ(doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QString::fromLatin1(c.label).arg(c.boards))
            << c.name;
        // Undo gives the new document back.
        doc.OnEditUndo();
        EXPECT_EQ(doc.GetGameCount(), 1) << c.name;
    }
}

TEST_F(DocManager, MergeKeepsTheBoardsOfAChangedDocumentAndInsertsAfterTheCurrentOne)
{
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("formats/big-deal.pbn"))));
    const int before = doc.GetGameCount();
    // The test needs a board after the current one, to see that it is pushed back by the
    // insertion.
    ASSERT_GE(before, 2);
    const QString firstDeal = doc.GetGame(0)->GetTagValue(TAG_DEAL);
    const QString secondDeal = doc.GetGame(1)->GetTagValue(TAG_DEAL);
    // Makes the first board current, so the new ones belong between it and the second. With n
    // inserted, board 0 stays, the new ones take 1 to n, the old second moves to n + 1, and the
    // current board is n.
    doc.SetCurrentBoard(0, SCB_SELECT);
    dialogs.answers.push_back(ChosenMany({TestDataPath(QStringLiteral("lin/club-boards.lin"))}));
    CQVDocManager manager(app);
    const int inserted = manager.OnFileMerge(doc);
    ASSERT_GT(inserted, 0);
    ASSERT_EQ(doc.GetGameCount(), before + inserted);
    EXPECT_EQ(doc.GetGame(0)->GetTagValue(TAG_DEAL), firstDeal);
    EXPECT_EQ(doc.GetGame(inserted + 1)->GetTagValue(TAG_DEAL), secondDeal);
    EXPECT_EQ(doc.m_nCurGame, inserted);
}

TEST_F(DocManager, OpenRemembersTheFileAndFeedsTheRecentLists)
{
    const QString file = Path(QStringLiteral("open me.pbn"));
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("formats/big-deal.pbn")), file));
    // Takes the application's own manager instead of making one, because OpenDocumentFile and
    // OnFileOpen are called on the application and the recent list checked below has to be the one
    // they feed.
    CQVDocManager& manager = app.EnsureDocManager();

    // Before start-up is over (a file named on the command line) the recent
    // lists are not touched.
    ASSERT_TRUE(app.OpenDocumentFile(file));
    EXPECT_EQ(manager.GetRecentFiles().GetCount(), 0);

    // The desktop's list already holds another program's entry: it stays.
    const QString xbel =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("recently-used.xbel"));
    QDir().mkpath(QFileInfo(xbel).path());
    WriteFile(xbel, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
                    "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                    "<bookmark href=\"file:///tmp/other.txt\" added=\"2020-01-01T00:00:00Z\" "
                    "modified=\"2020-01-01T00:00:00Z\" visited=\"2020-01-01T00:00:00Z\"><info><metadata "
                    "owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/></metadata></info>"
                    "</bookmark>\n</xbel>\n");

    // Marks the start-up as over, which is the condition for an opened file to enter the recent
    // lists. The same file that left the count at 0 above now brings it to 1.
    app.m_dwAppFlags |= AF_STARTUP_OVER;
    dialogs.answers.push_back(Chosen(file));
    ASSERT_TRUE(app.OnFileOpen());
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_TRUE(dialogs.requests[0].m_bOpen);
    EXPECT_TRUE(dialogs.requests[0].m_strFilter.startsWith(QStringLiteral("All Supported Bridge Documents")));
    EXPECT_EQ(Settings("OpenPath"), file);
    ASSERT_EQ(manager.GetRecentFiles().GetCount(), 1);
    EXPECT_EQ(manager.GetRecentFiles().GetEntry(0), file);
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Recent File List"), QStringLiteral("File1")), file);

    // Opened twice, listed once; the list is well-formed XML to xmllint.
    dialogs.answers.push_back(Chosen(file));
    ASSERT_TRUE(app.OnFileOpen());
    const QByteArray list = ReadWholeFile(xbel);
    EXPECT_EQ(list.count("file:///tmp/other.txt"), 1);
    // The space in "open me.pbn" is written as %20 in the list's address. One occurrence after two
    // openings means that the second renewed the entry instead of adding another.
    EXPECT_EQ(list.count("open%20me.pbn"), 1) << list.constData();
    EXPECT_TRUE(list.contains("text/x-pbn"));
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), xbel});
    // Also fails when xmllint is not installed, since a process that did not start cannot finish.
    // The exit code is 0 when the file is well-formed.
    ASSERT_TRUE(xmllint.waitForFinished(10000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().constData();
}

TEST_F(DocManager, ASaveOverAFileAnotherCopyChangedAsksFirst)
{
    // Two copies of the program have the same file open; the first saves a
    // change, then the second saves its own.
    const QString path = Path(QStringLiteral("shared.pbn"));
    WriteFile(path, "% PBN 2.1\r\n[Event \"Club\"]\r\n[Board \"1\"]\r\n\r\n[Event \"Club\"]\r\n[Board \"2\"]\r\n");
    // Opens the file in a fresh document for each question, so the answer comes from the disk and
    // not from either copy in memory. A board that does not exist gives an empty text instead of a
    // null pointer being used.
    const auto eventOf = [](const QString& file, int board) {
        CQuorvelDoc read;
        EXPECT_TRUE(read.OnOpenDocument(file));
        return read.GetGame(board) ? read.GetGame(board)->GetTagValue(TAG_EVENT) : QString();
    };
    struct Case
    {
        const char* name;
        std::deque<int> answers;
        bool saved;
        const char* firstEvent;     // board 1 on disk afterwards
        const char* secondEvent;    // board 2
        bool savedAs;
    };
    // The second copy was read before the first saved, so it still has "Club" on board 1.
    // Overwrite therefore puts "Club" and "B" on disk and the first copy's "A" is lost. After
    // Cancel or Save As the shared file keeps "A" and "Club", and with Save As "B" goes to the
    // other file.
    const Case cases[] = {
        {"Cancel", {IDCANCEL}, false, "A", "Club", false},
        {"Overwrite", {IDYES}, true, "Club", "B", false},
        {"SaveAsInstead", {IDNO}, true, "A", "Club", true},
    };
    for (const Case& c : cases) {
        WriteFile(path, "% PBN 2.1\r\n[Event \"Club\"]\r\n[Board \"1\"]\r\n\r\n[Event \"Club\"]\r\n[Board \"2\"]\r\n");
        CQuorvelDoc first;
        CQuorvelDoc second;
        ASSERT_TRUE(first.OnOpenDocument(path));
        // Both copies must be open before either saves. Opened after the first save, the second
        // would already know the changed file and would have nothing to ask.
        ASSERT_TRUE(second.OnOpenDocument(path));
        CQVDocManager manager(app);
        first.GetGame(0)->SetTag(TAG_EVENT, QStringLiteral("A"));
        first.SetModifiedFlag();
        // Nobody else wrote the file: the first copy saves without a question.
        reporter.messages.clear();
        ASSERT_TRUE(manager.DoFileSave(first)) << c.name;
        EXPECT_TRUE(reporter.messages.isEmpty()) << c.name;

        second.GetGame(1)->SetTag(TAG_EVENT, QStringLiteral("B"));
        second.SetModifiedFlag();
        reporter.answers = c.answers;
        const QString other = Path(QStringLiteral("other.pbn"));
        // Clears the way for the check that the other file exists exactly when Save As was chosen;
        // a file already there would spoil it.
        QFile::remove(other);
        // The path is queued just for the case that reaches the Save As dialog. In the other cases
        // nothing would take it, and it would be left for a later dialog.
        if (c.savedAs)
            dialogs.answers.push_back(Chosen(other));
        EXPECT_EQ(manager.DoFileSave(second), c.saved) << c.name;
        // One message means that the question about the changed file was asked once and that the
        // save itself reported no failure.
        ASSERT_EQ(reporter.messages.size(), 1) << c.name;
        EXPECT_TRUE(reporter.messages[0].startsWith(path + QStringLiteral(" was changed by another program")))
            << c.name;
        EXPECT_EQ(eventOf(path, 0), QLatin1String(c.firstEvent)) << c.name;
        EXPECT_EQ(eventOf(path, 1), QLatin1String(c.secondEvent)) << c.name;
        EXPECT_EQ(QFile::exists(other), c.savedAs) << c.name;
        if (c.savedAs) {
            EXPECT_EQ(eventOf(other, 1), QStringLiteral("B")) << c.name;
        }
        // Once saved over, the file is this copy's again: no more questions.
        if (c.saved && !c.savedAs) {
            // The save has to renew what the copy knows of the file on disk. If it did not, the
            // program would take its own write for a foreign one and ask again here.
            reporter.messages.clear();
            second.SetModifiedFlag();
            EXPECT_TRUE(manager.DoFileSave(second)) << c.name;
            EXPECT_TRUE(reporter.messages.isEmpty()) << c.name;
        }
    }
}
