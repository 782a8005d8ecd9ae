// GIB double dummy: the fake engine's argument-line mode answers each
// question from the solver, so the table the dialog fills must be the
// oracle's; its deal files, its answers and its failures.

#include "DDATestSupport.h"
#include "EngineTestSupport.h"

#include "engines/ChildProcess.h"
#include "engines/Engines.h"
#include "engines/GibBidPlay.h"
#include "engines/GibDoubleDummy.h"
#include "model/PBNGame.h"

#include <QtCore/QTemporaryDir>

namespace {

int KnownEntries(const CDDA& table)
{
    int known = 0;
    for (int seat = 0; seat < 4; ++seat)
        for (int strain = 0; strain < 5; ++strain)
            known += table.GetTricks(seat, strain) != CDDA::UNKNOWN;
    return known;
}

class GibDoubleDummyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.gibFolder = folder.path();
        InstallProgram(QStringLiteral(QV_FAKE_GIB), folder.filePath(QStringLiteral("Bridge")));
        qputenv("FAKE_GIB_RECORD", record.toLocal8Bit());
        for (const char* name : kSwitches)
            qunsetenv(name);
        CNoGibDialog::SetRunner([this](CNoGibDialog& dialog) {
            notFound.append(dialog.m_strMessage);
            return 1;
        });
        engineHost.withUI = true;
        // The user's button, pressed once the calculation has ended: the
        // calculation's pumps dispatch no events, the dialog's own loop does.
        engineHost.onDDAShown = [this](CDDADialog& dialog, CFakeDDAWindow&) {
            shown = &dialog;
            const int generation = ++shows;
            Later([this, generation] {
                if (generation != shows || !engineHost.ddaWindow)
                    return;     // that dialog has gone
                shownTable = shown->m_dda;
                if (pressOK)
                    shown->OnOK();
                else
                    shown->OnCancel();
            });
        };
        CChildProcess::SetPumpHook([this] {
            if (onPump)
                onPump();
            return true;
        });
        const QString text = OracleDocumentText(OracleDeals(10));
        const QString path = scratch.filePath(QStringLiteral("list10.pbn"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toLatin1());
        file.close();
        ASSERT_TRUE(doc.LoadFile(path));
        doc.SetCurrentBoard(0, SCB_SELECT);
    }
    void TearDown() override
    {
        // A button step still queued finds its dialog gone.
        QCoreApplication::sendPostedEvents();
        CNoGibDialog::SetRunner({});
        CChildProcess::SetPumpHook({});
        qunsetenv("FAKE_GIB_RECORD");
        for (const char* name : kSwitches)
            qunsetenv(name);
    }
    // The deal files the engine was given, each as its five lines.
    std::vector<QStringList> Questions()
    {
        QString text = QString::fromLatin1(ReadWholeFile(record));
        EXPECT_TRUE(text.startsWith(QStringLiteral("-u\n")));
        QStringList lines = text.mid(3).split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.takeLast(), QString());
        std::vector<QStringList> questions;
        for (qsizetype i = 0; i + 5 <= lines.size(); i += 5)
            questions.push_back(lines.mid(i, 5));
        return questions;
    }
    QString Stored(int board) { return doc.GetGame(board)->GetTagValue(TAG_DOUBLEDUMMYTRICKS); }
    void Run() { engines.OnGibCommand(doc, ID_GIB_DOUBLE_DUMMY); }

    static constexpr const char* kSwitches[] = {"FAKE_GIB_ANSWERS", "FAKE_GIB_QUIT_AFTER", "FAKE_GIB_SPLIT",
                                                "FAKE_GIB_SILENT", "FAKE_GIB_VERSION"};
    QTemporaryDir folder;
    QTemporaryDir scratch;
    QString record = scratch.filePath(QStringLiteral("record"));
    CEngineTestHost host;
    CFakeEngineHost engineHost;
    ScopedEngineHost engineScope{engineHost};
    CRecordingReporter reporter;
    CQuorvelDoc doc;
    CEngines engines;
    QStringList notFound;
    CDDADialog* shown = nullptr;     // the last dialog shown
    int shows = 0;
    CDDA shownTable;                // its table when the button was pressed
    std::function<void()> onPump;
    bool pressOK = true;
};

} // namespace

// Every list10 deal: the engine's twenty answers make the oracle's table,
// stored as one undo step with a forced recovery save; the status line
// names the engine's version. A second run on the complete table shows it
// without asking and stores nothing.
TEST_F(GibDoubleDummyTest, List10GivesTheOraclesTables)
{
    const std::vector<CDdOracleDeal> deals = OracleDeals(10);
    EXPECT_FALSE(engines.IsGibCommandEnabled(*std::make_unique<CQuorvelDoc>(), ID_GIB_DOUBLE_DUMMY));
    EXPECT_TRUE(engines.IsGibCommandEnabled(doc, ID_GIB_DOUBLE_DUMMY));
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        doc.SetCurrentBoard(i, SCB_SELECT);
        Run();
        EXPECT_EQ(Stored(i), OracleTable(deals[static_cast<std::size_t>(i)]).FormatTricks());
        EXPECT_EQ(Questions().size(), 20u);
    }
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_EQ(doc.m_undo.size(), 10u);
    EXPECT_EQ(doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Double Dummy"));
    EXPECT_EQ(host.recoverySaves, std::vector<bool>(10, true));
    EXPECT_EQ(host.hints.back(), 4u);
    EXPECT_TRUE(engineHost.lastStatus.startsWith(QStringLiteral("GIB version 6.2.0 Solve Time ")))
        << engineHost.lastStatus.toStdString();

    QFile::remove(record);
    Run();
    EXPECT_FALSE(QFileInfo::exists(record));    // the engine was not started
    EXPECT_EQ(doc.m_undo.size(), 10u);
}

// The deal file puts the declarer's partner first, so that the declarer is
// South and the next hand, on lead, West; the questions go declarer N, S,
// E, W and strain N, S, H, D, C.
TEST_F(GibDoubleDummyTest, DealFilesAndTheOrderOfTheQuestions)
{
    Run();
    const std::vector<QStringList> questions = Questions();
    ASSERT_EQ(questions.size(), 20u);
    QString hands[4];
    ASSERT_TRUE(doc.GetGame(0)->GetHandsText(hands));
    const int declarers[4] = {0, 2, 1, 3};
    for (int d = 0; d < 4; ++d) {
        for (int s = 0; s < 5; ++s) {
            const QStringList& q = questions[static_cast<std::size_t>(d * 5 + s)];
            const int partner = (declarers[d] + 2) % 4;
            for (int line = 0; line < 4; ++line)
                EXPECT_EQ(q[line], QLatin1Char("NESW"[line]) + QStringLiteral(" ") + hands[(partner + line) % 4]);
            EXPECT_EQ(q[4], QStringLiteral("W %1").arg(QLatin1Char("NSHDC"[s])));
        }
    }
    // Declarer East: West's hand on N's line, North's on E's, East's on S's,
    // South's on W's.
    EXPECT_EQ(questions[10].mid(0, 4), (QStringList{QStringLiteral("N ") + hands[3], QStringLiteral("E ") + hands[0],
                                                    QStringLiteral("S ") + hands[1], QStringLiteral("W ") + hands[2]}));
}

// Answers: the first character of the prompt's line; A-D are 10-13, a
// lower-case letter is unknown; an answer written in pieces is still one
// line. An incomplete table given with OK leaves the board without one.
TEST_F(GibDoubleDummyTest, AnswersAreTheFirstCharacterOfThePromptsLine)
{
    struct Case {
        int question;   // in the asking order
        char answer;
        bool split;
        int tricks;
    };
    const CDDA oracle = OracleTable(OracleDeals(1)[0]);
    // The oracle's answers in the asking order, so that the engine need not
    // solve.
    QByteArray answers;
    for (const int seat : CDDA::kWrittenDeclarers)
        for (const int strain : CDDA::kWrittenStrains)
            answers += "0123456789ABCD"[oracle.GetTricks(seat, strain)];
    const Case cases[] = {
        {0, 'A', false, 10},
        {0, 'a', false, CDDA::UNKNOWN},
        {1, 'D', false, 13},
        {5, 'x', false, CDDA::UNKNOWN},
        {19, '3', true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        doc.GetGame(0)->SetDoubleDummy(nullptr);
        QByteArray given = answers;
        given[c.question] = c.answer;
        qputenv("FAKE_GIB_ANSWERS", given);
        if (c.split)
            qputenv("FAKE_GIB_SPLIT", "1");
        else
            qunsetenv("FAKE_GIB_SPLIT");
        Run();
        CDDA expected = oracle;
        expected.SetTricks(CDDA::kWrittenDeclarers[c.question / 5], CDDA::kWrittenStrains[c.question % 5], c.tricks);
        EXPECT_EQ(CDDADialog::GridText(shownTable), CDDADialog::GridText(expected));
        EXPECT_EQ(Stored(0), expected.FormatTricks());
    }
    EXPECT_TRUE(reporter.messages.empty());
}

// Cancel during the run stops before the next question; nothing is stored
// and the engine is gone.
TEST_F(GibDoubleDummyTest, CancelStopsBeforeTheNextQuestion)
{
    onPump = [this] {
        if (shown && engineHost.ddaWindow && KnownEntries(shown->m_dda) == 3)
            shown->OnCancel();
    };
    Run();
    EXPECT_EQ(Questions().size(), 3u);
    EXPECT_EQ(engineHost.lastGrid.count(QStringLiteral("  -")), 17) << engineHost.lastGrid.toStdString();
    EXPECT_EQ(Stored(0), QString());
    EXPECT_TRUE(doc.m_undo.empty());
    EXPECT_EQ(CountChildren(), 0);
}

// A missing engine shows the not-found dialog and no Double Dummy dialog.
// An engine that ends early leaves the rest unknown and is reported; one
// that never prompts is stopped by Cancel; one that cannot be started is
// reported. None stores a table or leaves a process behind.
TEST_F(GibDoubleDummyTest, EngineFailures)
{
    QFile::remove(folder.filePath(QStringLiteral("Bridge")));
    Run();
    EXPECT_EQ(notFound, QStringList{QStringLiteral("GIB not found in folder ") + folder.path()});
    EXPECT_EQ(shown, nullptr);

    struct Case {
        const char* name;
        const char* variable;
        const char* value;
        int known;
        const char* message;
    };
    const Case cases[] = {
        {"ends early", "FAKE_GIB_QUIT_AFTER", "7", 7, "GIB has exited with code 2."},
        {"never prompts", "FAKE_GIB_SILENT", "1", 0, nullptr},
        {"not executable", nullptr, nullptr, 0, "Error creating process"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallProgram(QStringLiteral(QV_FAKE_GIB), folder.filePath(QStringLiteral("Bridge")));
        for (const char* name : kSwitches)
            qunsetenv(name);
        if (c.variable)
            qputenv(c.variable, c.value);
        else
            QFile::setPermissions(folder.filePath(QStringLiteral("Bridge")), QFile::ReadOwner | QFile::WriteOwner);
        reporter.messages.clear();
        int pumps = 0;
        shown = nullptr;
        onPump = [&] {
            // The silent engine: Cancel after a while.
            if (++pumps == 5 && c.known == 0 && shown && engineHost.ddaWindow)
                shown->OnCancel();
        };
        Run();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(engineHost.lastGrid.count(QStringLiteral("  -")), 20 - c.known)
            << engineHost.lastGrid.toStdString();
        EXPECT_EQ(Stored(0), QString());
        if (c.message) {
            ASSERT_EQ(reporter.messages.size(), 1u);
            EXPECT_TRUE(reporter.messages[0].text.startsWith(QLatin1String(c.message)))
                << reporter.messages[0].text.toStdString();
        } else {
            EXPECT_TRUE(reporter.messages.empty());
        }
        EXPECT_EQ(CountChildren(), 0);
    }
}

// Without a dialog the questions go to the status window and the run's
// keep-running flag stops it before the next question.
TEST_F(GibDoubleDummyTest, WithoutADialogTheStatusWindowAndTheFlag)
{
    class CRecordedLine : public CStatusLine
    {
    public:
        void SetText(const QString& text) override { texts.append(text); }
        QStringList texts;
    };
    for (const int stopAt : {-1, 3}) {
        SCOPED_TRACE(stopAt);
        CDDASession session(&doc);
        ASSERT_TRUE(CGibBidPlay::FindEngine(session.m_strEngineFolder, session.m_strEnginePath));
        CRecordedLine line;
        std::atomic<int> keepRunning{1};
        session.m_pStatusWindow = &line;
        session.m_pKeepRunning = &keepRunning;
        onPump = [&] {
            if (line.texts.size() == stopAt)
                keepRunning = 0;
        };
        EXPECT_EQ(RunGibDoubleDummy(&session), stopAt < 0 ? 1 : 0);
        if (stopAt < 0) {
            EXPECT_EQ(session.m_dda.FormatTricks(), OracleTable(OracleDeals(1)[0]).FormatTricks());
            ASSERT_EQ(line.texts.size(), 20);
            EXPECT_EQ(line.texts[0], QStringLiteral("Declarer=N Trump=N"));
            EXPECT_EQ(line.texts[1], QStringLiteral("Declarer=N Trump=\\s"));
            EXPECT_EQ(line.texts[9], QStringLiteral("Declarer=S Trump=\\c"));
            EXPECT_EQ(line.texts[15], QStringLiteral("Declarer=W Trump=N"));
        } else {
            EXPECT_EQ(Questions().size(), 2u);
            EXPECT_EQ(KnownEntries(session.m_dda), 2);
        }
    }
    EXPECT_EQ(CountChildren(), 0);
}
