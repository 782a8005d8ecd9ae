#include "engines/GibDoubleDummy.h"

#include "engines/DDACommands.h"

#include "document/AppServices.h"
#include "document/QuorvelDoc.h"
#include "document/ViewHost.h"
#include "engines/ChildProcess.h"
#include "engines/DDADialog.h"
#include "engines/DDASession.h"
#include "engines/GibBidPlay.h"
#include "model/Cards.h"
#include "model/DDA.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "platform/CodePage.h"
#include "platform/Format.h"
#include "platform/Reporter.h"

#include <QtCore/QFile>

#include <cerrno>
#include <optional>

namespace {

const QString kPrompt = QStringLiteral("Enter argument line: ");
// Update hint of a changed double-dummy table.
constexpr unsigned kHintDoubleDummy = 4;


// The engine's answer: the first character of the line that carries the
// prompt, 0-9 and A-D for 10-13; anything else is unknown.
int TricksOfAnswer(const QString& line)
{
    if (line.isEmpty())
        return CDDA::UNKNOWN;
    const char16_t c = line[0].unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'D')
        return 10 + (c - u'A');
    return CDDA::UNKNOWN;
}

// The run goes on while its dialog is open (OK and Cancel end it), or,
// without a dialog, while its keep-running flag is set.
bool StillRunning(const CDDASession& run)
{
    if (run.m_pDialog)
        return run.m_pDialog->m_bRunning != 0;
    return run.IsRunning();
}

// The question in progress, in the dialog's par text or the status window.
void ShowQuestion(CDDASession& run, const QString& text)
{
    if (CDDADialog* dialog = run.m_pDialog) {
        dialog->m_strPar = text;
        if (dialog->m_pWindow)
            dialog->m_pWindow->SetParText(text);
    } else if (run.m_pStatusWindow) {
        run.m_pStatusWindow->SetText(text);
    }
}

// Reads the engine's output until a line carries the prompt, and gives that
// line. Output arrives in pieces: a line is gathered across reads, so that
// an answer and its prompt written separately are still one line. Before
// each read events are pumped and the run's stop is looked at; a line
// naming the engine's version becomes the dialog's status when asked. False
// when the run stopped or the engine's output ended.
bool ReadToPrompt(CChildProcess& process, CDDASession& run, bool takeVersion, QString& promptLine)
{
    QString pending;
    for (;;) {
        if (!CChildProcess::PumpMessages() || !StillRunning(run))
            return false;
        QString piece;
        const int read = process.ReadLine(piece, kPrompt, false);
        if (read == CChildProcess::READ_END)
            return false;
        pending += piece;
        if (pending.contains(kPrompt)) {
            promptLine = pending;
            return true;
        }
        if (read == CChildProcess::READ_NOTHING) {
            // A line that never ends is not kept whole: only its end can
            // still become the prompt.
            if (pending.size() > CChildProcess::kMaxLineBytes)
                pending = pending.right(kPrompt.size());
            // Nothing more now: wait a little for output or the engine's end.
            process.WaitForOutput(100);
            continue;
        }
        if (takeVersion && run.m_pDialog && pending.startsWith(QLatin1String("gib version"), Qt::CaseInsensitive))
            run.m_pDialog->SetStatusText(pending);
        pending.clear();
    }
}

} // namespace

bool WriteGibDeal(CQuorvelDoc& doc, int firstSeat, QChar strain)
{
    CPBNGame* game = doc.m_pCurGame;
    if (!game)
        return false;
    QString hands[4];
    game->GetHandsText(hands);
    QString text;
    for (int line = 0; line < 4; ++line) {
        text += FormatString(u"%c %s\r\n", kSeatLetters[line],
                             hands[(firstSeat + line) & 3]);
    }
    text += FormatString(u"W %c\r\n", strain);

    int error = 0;
    const QString path = doc.GetEngineTempFile(&error);
    QFile file(path);
    errno = 0;
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const int err = path.isEmpty() ? error : errno;
        QString message = err != 0 ? GetSystemErrorText(err) : QString();
        if (message.isEmpty())
            message = LoadDocString(IDS_NO_ERROR_MESSAGE);
        CReporter::Current().MessageBox(message, MB_ICONERROR);
        return false;
    }
    const std::optional<QByteArray> bytes = EncodeCp1252(text);
    if (!bytes || file.write(*bytes) != bytes->size() || !file.flush()) {
        CReporter::Current().MessageBox(
            FormatString(u"Cannot write %s\r\n%s", path, GetSystemErrorText(errno != 0 ? errno : EIO)),
            MB_ICONERROR);
        return false;
    }
    return true;
}

int RunGibDoubleDummy(CDDASession* session)
{
    CDDASession& run = *session;
    CQuorvelDoc* doc = run.m_pDoc;
    if (!doc || !doc->m_pCurGame)
        return 0;

    CChildProcess process;
    if (!process.Start(run.m_strEnginePath, {QStringLiteral("-u")}, run.m_strEngineFolder, QStringLiteral("GIB")))
        return 0;
    QString line;
    // The engine introduces itself, then asks for its first argument line.
    if (!ReadToPrompt(process, run, true, line)) {
        process.Terminate();
        return 0;
    }

    int answered = 0;
    bool stopped = false;
    for (const int declarer : CDDA::kWrittenDeclarers) {
        for (const int strain : CDDA::kWrittenStrains) {
            const QString strainText =
                strain == 4 ? QStringLiteral("N") : QStringLiteral("\\") + QLatin1Char("shdc"[strain]);
            ShowQuestion(run, FormatString(u"Declarer=%c Trump=%s", kSeatLetters[declarer], strainText));
            if (!CChildProcess::PumpMessages() || !StillRunning(run)) {
                stopped = true;
                break;
            }
            // The declarer's partner first: the declarer is South, and the
            // hand after the declarer, written as West, leads.
            if (!WriteGibDeal(*doc, (declarer + 2) & 3, QLatin1Char(kStrainLetters[strain])))
                break;  // the rest of this declarer's strains are passed over
            if (!process.Write(FormatString(u"-d %s\r\n", doc->GetEngineTempFile()))
                || !ReadToPrompt(process, run, false, line)) {
                stopped = true;
                break;
            }
            run.SetTricks(declarer, strain, TricksOfAnswer(line));
            ++answered;
        }
        if (stopped)
            break;
    }
    process.Terminate();
    return answered == 20 ? 1 : 0;
}

void OnGibDoubleDummy(CQuorvelDoc& doc)
{
    CPBNGame* game = doc.m_pCurGame;
    if (!game)
        return;
    CDDASession session(&doc);
    if (!CGibBidPlay::FindEngine(session.m_strEngineFolder, session.m_strEnginePath))
        return;
    CDDADialog dialog;
    CDDA stored;
    game->ReadDoubleDummyTable(stored);
    dialog.m_dda = stored;
    session.m_pDialog = &dialog;
    dialog.Create(session.m_strEngineFolder, &RunGibDoubleDummy, &session);
    const int result = dialog.WaitWhileBusy();
    session.m_pDialog = nullptr;
    // Only a table that differs from the stored one is stored.
    if (result != 1 || !DDATablesDiffer(dialog.m_dda, stored))
        return;
    CTextStore snapshot;
    doc.MakeSnapshot(snapshot, QStringLiteral("Double Dummy"), CQuorvelDoc::SNAP_BOARD, doc.m_nCurGame);
    doc.PushUndo(snapshot);
    game->SetDoubleDummy(&dialog.m_dda);
    doc.MarkCurrentBoardChanged();
    CViewHost::Current().UpdateAllViews(doc, kHintDoubleDummy);
    CAppServices::Current().SaveRecoveryFile(true);
}
