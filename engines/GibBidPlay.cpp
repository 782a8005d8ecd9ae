/*
 * Runs the GIB engine as a child process on a board and turns its text output into calls,
 * explanations, plays and a result. RunGibCommand shares one snapshot and one dialog among the
 * boards of a command; for each board a CGibBidPlay writes the deal file, starts the engine and
 * reads lines until the prompt, the end of output or a stop. What it reads goes into the board's
 * own data when m_bApply is set, otherwise into the commentary. Events are pumped during the run,
 * so BoardGone checks that the board still exists.
 */
#include "engines/GibBidPlay.h"

#include "engines/ChildProcess.h"
#include "engines/EngineHost.h"
#include "document/AppServices.h"
#include "document/DialogHost.h"
#include "document/QuorvelDoc.h"
#include "document/ViewHost.h"
#include "model/Cards.h"
#include "model/CardSelection.h"
#include "model/PBNGame.h"
#include "model/PlayState.h"
#include "model/TextStore.h"
#include "platform/CodePage.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/Reporter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>

#include <cerrno>
#include <poll.h>

namespace {

const QString kSettings = QStringLiteral("Settings");
constexpr unsigned kMbHelp = 0x4000;

// Hints of the views.
constexpr unsigned kHintPlay = 2;
constexpr unsigned kHintAuction = 8;
constexpr unsigned kHintResult = 0x20;
constexpr unsigned kHintEngine = 512;
constexpr unsigned kHintCard = 0x100010;

// The order matches the KW_ numbers that ParseOutputLine returns and Run switches on, and KW_NONE
// must not exceed the number of entries. It is also the precedence when a line holds two phrases.
// Trailing spaces belong to the phrase, because the argument starts right after it.
const char* const kKeywords[9] = {"GIB version ",    "GIB Version ", "I bid ",   "Enter bid for ",
                                  "That bid shows: ", "I play ",      "Enter play for ", "Result: ",
                                  "Enter argument line:"};

// A function-local static exists on first use, whatever the order in which source files initialise
// their globals; the two functions below rely on the same rule.
std::function<void(bool)>& ViewFlagHook()
{
    static std::function<void(bool)> hook;
    return hook;
}

CGibDialog::WindowFactory& WindowFactoryHook()
{
    static CGibDialog::WindowFactory factory;
    return factory;
}

CNoGibDialog::Runner& NoGibRunner()
{
    static CNoGibDialog::Runner runner;
    return runner;
}

// The document GIB is running for, and its engine state.
const CQuorvelDoc* g_runningDoc = nullptr;
// Both pointers own nothing. Run sets them together just before its read loop and clears them
// after it.
const CGibBidPlay* g_running = nullptr;

bool IsGibLoggingOn()
{
    return IsGibLogging();
}

// Reads one integer of a Windows-style settings file: the section and key
// compared without case, the value's leading integer (0 when none).
bool ReadIniValue(const QString& path, const QString& section, const QString& key, QString& value)
{
    // The value comes back as trimmed text; turning it into a number is left to LeadingInt. The
    // first matching key wins, and value is untouched when the result is false.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reads at most 1 MiB (1 << 20 bytes); settings beyond that are not found.
    const QByteArray bytes = file.read(1 << 20);
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    bool inSection = false;
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            // A header without a closing bracket gives -1 and counts as leaving the section. For
            // "[ System ]" the text between the brackets is trimmed before it is compared.
            const qsizetype end = line.indexOf(u']');
            inSection = end > 0 && line.mid(1, end - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // eq > 0 skips lines without "=" and lines with an empty key. Comment lines need no case
        // of their own: "; strength=5" has the key "; strength", which does not match "strength".
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            value = line.mid(eq + 1).trimmed();
            return true;
        }
    }
    return false;
}

int LeadingInt(const QString& text, int defaultValue)
{
    // Takes a sign and digits at the start and ignores the rest: "60 sec" gives 60, "fast" the
    // default. A number too large for int also gives the default, since toInt then reports
    // failure.
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d+"));
    const QRegularExpressionMatch match = number.match(text.trimmed());
    if (!match.hasMatch())
        return defaultValue;
    bool ok = false;
    const int value = match.captured(0).toInt(&ok);
    return ok ? value : defaultValue;
}

// The first token of an argument: at most two characters, up to white space.
QString CallToken(const QString& argument)
{
    QString token;
    for (QChar ch : argument) {
        // An argument that starts with white space gives an empty token, which the callers take as
        // no call or no card. Two characters are enough for "1S", "3N", "XX" and "HT".
        if (ch.isSpace() || token.size() == 2)
            break;
        token += ch;
    }
    return token;
}

QChar FirstChar(const QString& text)
{
    return text.isEmpty() ? QChar() : text.front();
}

// A call as commentary: "N: 1\\S", "E: Pass", "S: 2NT".
QString CallPiece(const QString& call, int seat)
{
    QString shown;
    const QString upper = call.toUpper();
    // The XX test has to come before the two-character cases, which would otherwise show a
    // redouble as "X\X". Longer calls that match no case are shown unchanged.
    if (upper == u"P")
        shown = QStringLiteral("Pass");
    else if (upper == u"X")
        shown = QStringLiteral("Dbl");
    else if (upper == u"XX")
        shown = QStringLiteral("Rdbl");
    else if (call.size() == 2 && call[1].toUpper() == u'N')
        shown = call.left(1) + QStringLiteral("NT");
    else if (call.size() == 2)
        shown = call.left(1) + QLatin1Char('\\') + call.mid(1);
    else
        shown = call;
    return FormatString(u"%c: %s", QChar(QLatin1Char(kSeatLetters[seat & 3])), shown);
}

} // namespace

// ---- Dialogs ----

CGibDialogWindow::~CGibDialogWindow() = default;

CGibDialog::CGibDialog() = default;

CGibDialog::~CGibDialog()
{
    Close();
}

void CGibDialog::SetWindowFactory(WindowFactory factory)
{
    WindowFactoryHook() = std::move(factory);
}

void CGibDialog::Create(const QString& gibFolder)
{
    // The dialog counts as created even when no factory is installed or the factory gives no
    // window; later calls test m_pWindow, so a run without a window uses the same object. All
    // Boards gets here once, because Run asks IsCreated first.
    m_bCreated = true;
    m_bRunning = true;
    m_strStatus.clear();
    m_bLinkShown = false;
    m_nProgress = 0;
    m_lastPointer.reset();
    m_bLowPriority = CProfile::GetInt(kSettings, QStringLiteral("GibLowPriority"), 0) != 0;
    if (WindowFactoryHook())
        m_pWindow = WindowFactoryHook()(*this, gibFolder);
    if (m_pWindow)
        m_pWindow->SetLowPriorityChecked(m_bLowPriority);
}

bool CGibDialog::StatusAndPump(const QString* text)
{
    if (text) {
        m_strStatus = *text;
        if (m_pWindow)
            m_pWindow->SetStatus(*text);
    }
    CEngineHost::Current().ForwardPointerMove(m_lastPointer);
    // A false answer from the pump clears m_bRunning, and nothing here sets it again, so later
    // calls return false as well. A null text leaves the status line alone and just pumps.
    if (!CChildProcess::PumpMessages())
        m_bRunning = false;
    return m_bRunning;
}

bool CGibDialog::SetProgress(int calls, int cards)
{
    // Bidding fills positions 0 to 52, play 53 to 104. Each call is worth four steps: 12 calls
    // give 48, the 13th gives 52, and further calls stay there until the first card moves the bar
    // to 53. The 52nd card ends at 104.
    int position = cards > 0 ? 52 + cards : 4 * calls;
    if (cards <= 0 && position > 48)
        position = 52;
    m_nProgress = position;
    if (m_pWindow)
        m_pWindow->SetProgress(position);
    return StatusAndPump(nullptr);
}

void CGibDialog::OnLowPriority(bool checked)
{
    // Stored at once as the default for later runs. A run in progress picks the change up in Run's
    // loop, on a turn that finds no output to read.
    m_bLowPriority = checked;
    CProfile::WriteInt(kSettings, QStringLiteral("GibLowPriority"), checked ? 1 : 0);
}

void CGibDialog::ShowUpdateLink()
{
    m_bLinkShown = true;
    if (m_pWindow)
        m_pWindow->ShowUpdateLink();
}

void CGibDialog::Close()
{
    // May be called more than once: RunGibCommand closes the dialog and the destructor then finds
    // no window.
    if (m_pWindow) {
        m_pWindow->Close();
        m_pWindow.reset();
    }
    m_bCreated = false;
}

CNoGibDialog::CNoGibDialog(const QString& folder)
    : m_strMessage(FormatString(u"GIB not found in folder %s", folder)),
      m_strExplanation(QStringLiteral("The command you selected is not functional unless GIB is installed on your "
                                      "computer.\r\n\r\nUse Edit->Options if GIB is installed in a different folder."))
{
}

void CNoGibDialog::SetRunner(Runner runner)
{
    NoGibRunner() = std::move(runner);
}

int CNoGibDialog::DoModal()
{
    // An installed runner shows the dialog itself and its answer is returned as it is; the message
    // box below is the fallback and joins both texts.
    if (NoGibRunner())
        return NoGibRunner()(*this);
    CAppServices::Current().WarningBeep();
    return CReporter::Current().MessageBox(m_strMessage + QStringLiteral("\r\n\r\n") + m_strExplanation,
                                           MB_OK | MB_ICONERROR | kMbHelp);
}

// ---- The engine ----

CGibBidPlay::CGibBidPlay(CQuorvelDoc& doc) : m_doc(doc) {}

CGibBidPlay::~CGibBidPlay()
{
    // Run clears these at its end; this covers an object destroyed while still registered, so that
    // IsGibBiddingFor does not follow a dangling pointer.
    if (g_running == this) {
        g_running = nullptr;
        g_runningDoc = nullptr;
    }
}

bool CGibBidPlay::FindEngine(QString& folder, QString& path)
{
    folder = CAppServices::Current().GetGibDirectory();
    path = QDir(folder).filePath(QStringLiteral("Bridge"));
    // The test for an empty folder matters: QDir takes an empty path as the current directory, so
    // a file named Bridge lying there would pass.
    if (!folder.isEmpty() && QFileInfo(path).isFile())
        return true;
    CNoGibDialog dialog(folder);
    dialog.DoModal();
    return false;
}

int CGibBidPlay::GetEngineSetting(const QString& key, int defaultValue)
{
    // Two lookups in Gib.ini in the home directory: Player in [System] names the player, and the
    // key is read from that player's section, so Player=Expert leads to [players/Expert]. A
    // missing file, section or key gives defaultValue, but a key whose value has no leading number
    // gives 0.
    const QString home = QDir::homePath();
    if (home.isEmpty())
        return defaultValue;
    const QString path = QDir(home).filePath(QStringLiteral("Gib.ini"));
    QString player;
    if (!ReadIniValue(path, QStringLiteral("System"), QStringLiteral("Player"), player))
        player = QStringLiteral("*none*");
    QString value;
    if (!ReadIniValue(path, QStringLiteral("players/%1").arg(player), key, value))
        return defaultValue;
    return LeadingInt(value, 0);
}

int CGibBidPlay::ParseOutputLine(const QString& line, int& position)
{
    // A phrase is found anywhere in the line, and the earliest table entry wins, not the leftmost
    // phrase. position is where the phrase starts; the caller adds the phrase's length to reach
    // the argument.
    for (int k = 0; k < KW_NONE; ++k) {
        const qsizetype at = line.indexOf(QLatin1String(kKeywords[k]));
        if (at >= 0) {
            position = static_cast<int>(at);
            return k;
        }
    }
    position = -1;
    return KW_NONE;
}

bool CGibBidPlay::WriteDealFile(const QString& path, int& bids, int& passes, int& seatToCall)
{
    CPBNGame& game = *m_pGame;
    QString text;
    const auto line = [&text](const QString& content) { text += content + QStringLiteral("\r\n"); };

    QString hands[4];
    game.GetHandsText(hands);
    for (const QString& hand : hands)
        line(hand);

    int dealer = SeatIndexFromChar(FirstChar(game.GetTagValue(TAG_DEALER).trimmed()));
    if (dealer < 0)
        dealer = 3;
    const QString vul = game.GetTagValue(TAG_VULNERABLE).trimmed().toLower();
    // The dash stands for every value other than ns, ew, all and both, including a missing one.
    QChar vulLetter = u'-';
    if (vul == u"ns")
        vulLetter = u'N';
    else if (vul == u"ew")
        vulLetter = u'E';
    else if (vul == u"all" || vul == u"both")
        vulLetter = u'B';
    line(QStringLiteral("%1 %2").arg(QLatin1Char(kSeatLetters[dealer])).arg(vulLetter));

    bids = 0;
    // Counts just the passes in a row at the end of the auction; MakeCall carries on from it.
    // After 1S P it is 1, so two more passes reach the three that end the auction.
    passes = 0;
    seatToCall = dealer;
    bool plus = false;
    // In commentary mode the file carries no auction, and seatToCall stays the dealer.
    if (m_bApply) {
        QStringList calls;
        const int count = game.GetTokenCount(TAG_AUCTION);
        for (int j = 0; j < count; ++j) {
            const CPBNToken* token = game.GetToken(TAG_AUCTION, j);
            const QString call = token ? token->m_strText : QString();
            const QString upper = call.toUpper();
            if (call == u"+") {
                plus = true;
                continue;
            }
            if (call.isEmpty() || call == u"-" || call == u"*")
                continue;
            if (upper == u"AP") {
                // AP is written out as single passes: after 1S come three, and with no call before
                // it four, the number that ends a passed-out auction.
                const int n = calls.isEmpty() ? 4 : 3;
                for (int p = 0; p < n; ++p)
                    calls.append(QStringLiteral("P"));
                passes += n;
                continue;
            }
            if (upper == u"PASS") {
                calls.append(QStringLiteral("P"));
                ++passes;
            } else if (upper == u"DBL") {
                calls.append(QStringLiteral("X"));
                passes = 0;
            } else if (upper == u"RDBL") {
                calls.append(QStringLiteral("XX"));
                passes = 0;
            } else {
                calls.append(call);
                ++bids;
                passes = 0;
            }
        }
        // With dealer 1 and five calls made, (1 + 5) % 4 = 2 is next to call.
        seatToCall = (dealer + static_cast<int>(calls.size())) % 4;
        for (qsizetype k = 0; k < calls.size(); k += 4)
            line(calls.mid(k, 4).join(u' '));
    }

    // A "+" in the auction keeps the play out of the file. It is noticed only with m_bApply,
    // because the auction is not read otherwise.
    if (!plus) {
        if (game.GetContractValue().isEmpty())
            game.DeriveContract();
        // Stays outside 0 to 3 when there is no trump suit; the winner test below then compares
        // ranks alone within the suit led.
        int strain = -1;
        game.ParseContract(nullptr, &strain, nullptr, nullptr, false);
        const CPlayState* state = game.GetPlayState();
        if (!game.GetContractText(false).isEmpty() && state) {
            int leadColumn = 0;
            // Rounds up so that a started trick is looked at: 5 tokens give (5 + 3) / 4 = 2. The
            // inner loop then stops at the first missing card, so only whole tricks are written.
            const int tricks = (game.GetTokenCount(TAG_PLAY) + 3) / 4;
            for (int j = 0; j < tricks && j < 13; ++j) {
                std::array<CPBNToken, 4> cells;
                game.GetPlayTrick(j, cells);
                QStringList cards;
                int codes[4];
                bool stop = false;
                for (int c = 0; c < 4; ++c) {
                    // The cells stand in fixed columns, while the file wants the cards in the
                    // order played. With leadColumn 2 the columns are read 2, 3, 0, 1.
                    const QString cardText = cells[static_cast<std::size_t>((leadColumn + c) % 4)].m_strText;
                    if (cardText == u"-" || cardText == u"+" || cardText.isEmpty()) {
                        stop = true;
                        break;
                    }
                    codes[c] = ParseCardCode(cardText);
                    if (codes[c] < 0) {
                        stop = true;
                        break;
                    }
                    cards.append(cardText);
                }
                if (stop)
                    break;
                line(cards.join(u' '));
                // The winner leads the next trick.
                int best = 0;
                // best is a place in playing order, not a column. A trump beats a card that is not
                // one; otherwise a card must have the suit of the best so far and a higher rank,
                // so a discard cannot win.
                for (int c = 1; c < 4; ++c) {
                    const bool trumps = strain >= 0 && strain < 4 && CardSuit(codes[c]) == strain;
                    const bool bestTrumps = strain >= 0 && strain < 4 && CardSuit(codes[best]) == strain;
                    if (trumps && !bestTrumps)
                        best = c;
                    else if (CardSuit(codes[c]) == CardSuit(codes[best]) && CardRank(codes[c]) > CardRank(codes[best]))
                        best = c;
                }
                // best counts from the leader, so it is added to the leader's column: when column
                // 3 led and the third card won (best 2), column (3 + 2) % 4 = 1 leads next.
                leadColumn = (leadColumn + best) % 4;
            }
        }
    }

    const std::optional<QByteArray> bytes = EncodeCp1252(text);
    QFile file(path);
    // Cleared first, so that a value left by an earlier call is not reported as the reason for
    // this failure.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const int err = errno;
        QString message = err != 0 ? GetSystemErrorText(err) : QString();
        if (message.isEmpty())
            message = LoadDocString(IDS_NO_ERROR_MESSAGE);
        CReporter::Current().MessageBox(message, MB_ICONERROR);
        return false;
    }
    // The flush is checked as well because QFile buffers its writes: a full disk may show only
    // when the buffer goes out.
    if (!bytes || file.write(*bytes) != bytes->size() || !file.flush()) {
        CReporter::Current().MessageBox(FormatString(u"Cannot write %s\r\n%s", path,
                                                     GetSystemErrorText(errno != 0 ? errno : EIO)),
                                        MB_ICONERROR);
        return false;
    }
    return true;
}

void CGibBidPlay::Log(const QString& text)
{
    if (IsGibLoggingOn())
        m_strLog += text;
}

void CGibBidPlay::Pump()
{
    if (m_pDialog)
        m_pDialog->StatusAndPump(nullptr);
}

bool CGibBidPlay::BoardGone()
{
    // Every pump lets the user's events through: whatever removed the board
    // meanwhile, the run ends without reaching for it again.
    if (!m_bBoardGone && m_doc.IndexOfGame(m_pGame) < 0) {
        // The flag stays set for the rest of the run. After a true result m_pGame may point to
        // freed memory, so callers must return without using it.
        m_bBoardGone = true;
        if (m_pDialog)
            m_pDialog->OnStop();
    }
    return m_bBoardGone;
}

void CGibBidPlay::UpdateViews(unsigned hint)
{
    CViewHost::Current().UpdateAllViews(m_doc, hint);
}

void CGibBidPlay::RecordChange(unsigned hint)
{
    if (!m_bChanged) {
        m_bChanged = true;
        m_doc.SetModifiedFlag(true);
        // One undo step per command, also when it runs over every board.
        bool& pushed = m_pSnapshotPushed ? *m_pSnapshotPushed : m_bPushed;
        // RunOneBoard supplies a flag that belongs to the whole command, so once one board has
        // pushed the snapshot the later ones push nothing. A run that changes nothing leaves no
        // undo step.
        if (m_pSnapshot && !pushed) {
            pushed = true;
            m_doc.PushUndo(*m_pSnapshot);
        }
    }
    m_doc.RefreshSourceView(false);
    if (hint != 0) {
        // On a board with a score table, a new result also sends the bits of kHintCard.
        if ((hint & kHintResult) && m_pGame && m_pGame->GetTokenCount(TAG_SCORETABLE) > 0)
            hint |= 0x100010;
        UpdateViews(hint);
    }
}

void CGibBidPlay::AddCommentary(const QString& piece)
{
    // The second argument is true just for the first piece of a run. RecordChange(0) still records
    // the undo step and refreshes the source view but sends no view hint.
    m_doc.AppendCommentary(piece, m_nPieces == 0);
    ++m_nPieces;
    RecordChange(0);
}

int CGibBidPlay::HighestAuctionNote() const
{
    // Looks at the references on the calls and at the notes themselves, since either may exist
    // without the other. A note's text begins with its number: "4:forcing" counts as 4.
    int highest = 0;
    const int count = m_pGame->GetTokenCount(TAG_AUCTION);
    for (int j = 0; j < count; ++j) {
        const CPBNToken* token = m_pGame->GetToken(TAG_AUCTION, j);
        if (token && !token->m_strNoteRef.isEmpty())
            highest = std::max(highest, LeadingInt(token->m_strNoteRef, 0));
    }
    for (int n = 0;; ++n) {
        const CNote* note = m_pGame->GetNote(TAG_AUCTION, n);
        if (!note)
            break;
        highest = std::max(highest, LeadingInt(note->m_strText, 0));
    }
    return highest;
}

bool CGibBidPlay::MakeCall(QString call, int seat)
{
    if (!m_bApply)
        AddCommentary(CallPiece(call, seat));
    m_nSeatToCall = (m_nSeatToCall + 1) % 4;
    if (m_bApply) {
        if (CPlayState* state = m_pGame->GetPlayState())
            state->m_nNextPlayer = m_nSeatToCall;
        UpdateViews(kHintPlay);
    }
    ++m_nCalls;
    if (m_pDialog)
        m_pDialog->SetProgress(m_nCalls, m_nCards);
    // SetProgress pumps events, during which the board can disappear, so this check must come
    // before the call is added to the auction below.
    if (BoardGone())
        return false;
    if (call.compare(QStringLiteral("p"), Qt::CaseInsensitive) != 0) {
        ++m_nBids;
        m_nPasses = 0;
        // GIB's "1N" is stored as "1NT". The commentary has been written by now, and CallPiece
        // does its own spelling there.
        if (call.size() == 2 && call[1].toUpper() == u'N')
            call += u'T';
        if (m_bApply) {
            m_pGame->AddToken(TAG_AUCTION, call);
            RecordChange(kHintAuction);
        }
    } else {
        if (m_bApply) {
            m_pGame->AddToken(TAG_AUCTION, QStringLiteral("Pass"));
            RecordChange(kHintAuction);
        }
        ++m_nPasses;
        // Three passes end the auction once there is a bid, four when there is none. In P P P 1S P
        // P P the third pass does not end it, 1S sets the count back to zero and the last pass
        // starts the play.
        if ((m_nBids > 0 && m_nPasses >= 3) || m_nPasses >= 4)
            StartPlay();
    }
    return true;
}

void CGibBidPlay::ExplainCall(const QString& explanation)
{
    QString text = explanation.trimmed();
    if (m_bApply && m_nPhase == 1) {
        const CPBNToken* token = m_pGame->GetToken(TAG_AUCTION, m_nExplain);
        // One AP token stands for several passes, so the explanation of a single call is not
        // attached to it.
        if (token && token->m_strText.compare(QStringLiteral("AP"), Qt::CaseInsensitive) != 0) {
            // A leading "!" asks for a numbered note besides the explanation, and the mark itself
            // is removed. A call that already has a reference keeps it and gets no new note.
            const bool note = text.startsWith(u'!');
            if (note)
                text = text.mid(1);
            bool changed = m_pGame->SetCallExplanation(m_nExplain, text);
            if (note && token->m_strNoteRef.isEmpty()) {
                // A file's own notes keep their numbers: GIB's come after them.
                const int number = std::max(m_nNextNote, HighestAuctionNote()) + 1;
                // With m_nNextNote 2 and 5 the highest number on the board, the new note is 6.
                // m_nNextNote moves on only when the reference was set, so a refused number can be
                // tried again.
                if (m_pGame->SetTokenNoteRef(TAG_AUCTION, m_nExplain, QString::number(number))) {
                    m_nNextNote = number;
                    m_pGame->AddNoteLine(TAG_AUCTION, FormatString(u"%d:%s", number, text));
                    changed = true;
                }
            }
            if (changed)
                RecordChange(kHintAuction);
        }
    } else if (!m_bApply) {
        AddCommentary(FormatString(u": %s\\n\r\n", text));
    }
    ++m_nExplain;
}

void CGibBidPlay::StartPlay()
{
    if (m_pGame->AuctionEndsInPasses())
        RecordChange(kHintAuction);
    if (m_bApply) {
        const int declarer = m_pGame->DeriveContract();
        m_pGame->SetTagValue(TAG_CONTRACT, m_pGame->GetContractText(false), true);
        if (declarer >= 0 && declarer < 4)
            m_pGame->SetTagValue(TAG_DECLARER, QString(QLatin1Char(kSeatLetters[declarer])), true);
        // Play left from an earlier contract is removed before the reparse, so PlayCard adds GIB's
        // cards to an empty play list.
        const int count = m_pGame->GetTokenCount(TAG_PLAY);
        if (count > 0)
            m_pGame->RemoveTokens(TAG_PLAY, 0, count);
        m_pGame->ReparsePlay();
        RecordChange(kHintAuction | kHintPlay);
    }
    // Phase 2 ends what IsGibBiddingFor reports and keeps PlayCard from starting the play a second
    // time.
    m_nPhase = 2;
    const QString status = QStringLiteral("GIB is playing the hand");
    if (m_pDialog) {
        m_pDialog->StatusAndPump(&status);
        m_pDialog->SetProgress(m_nCalls, m_nCards);
    }
}

bool CGibBidPlay::PlayCard(const QString& card)
{
    if (card.isEmpty())
        return true;
    // A card can arrive without MakeCall having seen the auction end, for example when the deal
    // file already held a complete one; the play is then started here.
    if (m_nPhase != 2)
        StartPlay();
    // StartPlay pumps events, and so does SetProgress below; both are followed by a check before
    // m_pGame is used again.
    if (BoardGone())
        return false;
    const int holder = m_pGame->FindCardHolderByText(card);
    const QChar holderLetter = holder >= 0 && holder < 4 ? QChar(QLatin1Char(kSeatLetters[holder])) : QChar(u'?');
    if (!m_bApply) {
        // Each trick opens a new line with its number and the holder of its first card: at the
        // fifth card m_nCards is 4, and 4 / 4 + 1 gives trick 2.
        if (m_nCards % 4 == 0)
            AddCommentary(FormatString(u"\\n\r\n%d. %c:", m_nCards / 4 + 1, holderLetter));
        QString shown = card;
        // Commentary shows the ten in full: "HT" becomes "H10". The card code below is still
        // parsed from GIB's own text.
        if (shown.size() == 2 && shown[1].toUpper() == u'T')
            shown = shown.left(1) + QStringLiteral("10");
        AddCommentary(FormatString(u" \\%s", shown));
    }
    ++m_nCards;
    if (m_pDialog)
        m_pDialog->SetProgress(m_nCalls, m_nCards);
    if (BoardGone())
        return false;
    if (m_nCards % 4 == 0)
        Log(QStringLiteral("---\r\n"));
    if (m_bApply) {
        const int code = ParseCardCode(card.toUpper());
        CPlayState* state = m_pGame->GetPlayState();
        if (code < 0 || holder < 0 || !state)
            return false;
        CCardSelection selection;
        selection.m_bSelected = 1;
        selection.m_nSeat = holder;
        selection.m_nSuitRow = CardSuit(code);
        selection.m_nCard = code;
        selection.m_nPosInSuit = 0;
        selection.m_nPlayable = state->IsCardPlayable(selection) ? 1 : 0;
        // A card the play state refuses makes Run finish rather than stop: it returns 1, and All
        // Boards goes on with the next board.
        if (selection.m_nPlayable != 1 || !state->OnCardSelected(selection, false))
            return false;
        RecordChange(kHintCard);
        UpdateViews(kHintPlay);
    }
    return true;
}

void CGibBidPlay::SetResult(const QString& argument)
{
    // Keeps the part before the first slash; text without a slash is taken whole.
    const QString score = argument.section(u'/', 0, 0).trimmed();
    if (m_bApply) {
        bool changed = false;
        // Presence is tested apart from the value, so that a missing tag is written even when the
        // values compare equal.
        if (m_pGame->GetTagValue(TAG_SCORE) != score || !m_pGame->IsTagPresent(TAG_SCORE)) {
            m_pGame->SetTagValue(TAG_SCORE, score, true);
            changed = true;
        }
        const CPlayState* state = m_pGame->GetPlayState();
        const int declarer = SeatIndexFromChar(FirstChar(m_pGame->GetDeclarerValue()));
        if (state && declarer >= 0) {
            // The trick count comes from the play state, not from GIB's line, and is that of the
            // declarer's side.
            const QString tricks = QString::number(state->m_nTricksWon[SideOfSeat(declarer)]);
            if (m_pGame->GetTagValue(TAG_RESULT) != tricks || !m_pGame->IsTagPresent(TAG_RESULT)) {
                m_pGame->SetTagValue(TAG_RESULT, tricks, true);
                changed = true;
            }
        }
        if (changed)
            RecordChange(kHintResult);
    } else {
        AddCommentary(FormatString(u"\\n\r\nResult: %s\\n\r\n", score));
    }
}

int CGibBidPlay::Run(CTextStore& snapshot, CGibDialog& dialog)
{
    // The return value steers All Boards: 0 ends the whole command (no engine, process not
    // started, run stopped), 1 lets it go on with the next board, also when this one was skipped.
    m_pSnapshot = &snapshot;
    m_pDialog = &dialog;
    m_bApply = dialog.m_bApply;
    m_bChanged = false;
    m_bBoardGone = false;
    m_nCalls = m_nCards = m_nPieces = m_nBids = m_nPasses = m_nExplain = m_nNextNote = 0;
    m_strLog.clear();
    m_pGame = m_doc.m_pCurGame;
    if (!m_pGame)
        return 1;

    QString folder;
    QString engine;
    if (!FindEngine(folder, engine))
        return 0;
    // A board whose deal is not valid is skipped, except while logging is on.
    if (!IsGibLoggingOn() && !m_pGame->IsDealValid())
        return 1;

    if (m_bApply) {
        // Has to happen before the deal file is written, because a "+" left in the auction would
        // make WriteDealFile leave out the play.
        if (m_pGame->RemovePlusTokens(TAG_AUCTION))
            RecordChange(kHintAuction);
        if (m_pGame->RemovePlusTokens(TAG_PLAY))
            RecordChange(kHintPlay);
        if (m_pGame->GetContractValue().isEmpty())
            m_pGame->DeriveContract();
        // Play without a contract is cleared; WriteDealFile would write none of it.
        if (m_pGame->GetContractText(false).isEmpty() && m_pGame->GetTokenCount(TAG_PLAY) > 0) {
            m_pGame->ClearPlay(false);
            RecordChange(kHintPlay);
        }
    }

    int error = 0;
    const QString dealFile = m_doc.GetEngineTempFile(&error);
    if (dealFile.isEmpty()) {
        CReporter::Current().MessageBox(error != 0 ? GetSystemErrorText(error) : LoadDocString(IDS_NO_ERROR_MESSAGE),
                                        MB_ICONERROR);
        return 1;
    }
    int bids = 0;
    int passes = 0;
    int seat = 0;
    if (!WriteDealFile(dealFile, bids, passes, seat))
        return 1;
    m_nBids = bids;
    m_nPasses = passes;

    const int scoring = GetEngineSetting(QStringLiteral("scoring"), 0);
    // The letter is appended to the first option, so scoring 1 gives "-HFNESWJ"; values other than
    // 1 and 2 add nothing.
    const QString scoringLetter = scoring == 1 ? QStringLiteral("J") : scoring == 2 ? QStringLiteral("I") : QString();
    const QString comments = CProfile::GetString(kSettings, QStringLiteral("GibComments"),
                                                 QStringLiteral("LOCALE/en_US/GIB-DATA/Comments.txt"));
    // A thinkingtime other than zero wins; otherwise strength is used, and 60 when that key is
    // missing too.
    int thinking = GetEngineSetting(QStringLiteral("thinkingtime"), 0);
    if (thinking == 0)
        thinking = GetEngineSetting(QStringLiteral("strength"), 60);

    if (!dialog.IsCreated())
        dialog.Create(folder);
    CChildProcess process;
    const QStringList arguments = {QStringLiteral("-HFNESW") + scoringLetter, QStringLiteral("-Y"), comments,
                                   QStringLiteral("-T"), QString::number(static_cast<unsigned long>(thinking)),
                                   dealFile};
    if (!process.Start(engine, arguments, folder, QStringLiteral("GIB"),
                       dialog.m_bLowPriority ? unsigned(CChildProcess::BELOW_NORMAL_PRIORITY_CLASS) : 0u))
        return 0;
    bool lowPriority = dialog.m_bLowPriority;

    // The dealer opens; a board without one gets North.
    QString dealerText = m_pGame->GetTagValue(TAG_DEALER).trimmed();
    bool supplied = false;
    if (dealerText.isEmpty()) {
        // The value of the Auction tag names the seat that calls first, so it can stand in for a
        // missing dealer.
        dealerText = m_pGame->GetTagValue(TAG_AUCTION).trimmed();
        supplied = true;
    }
    int dealer = SeatIndexFromChar(FirstChar(dealerText));
    if (dealer < 0) {
        dealer = 0;
        supplied = true;
    }
    const QString dealerLetter(QLatin1Char(kSeatLetters[dealer]));
    // Dealer and Auction must name the same seat, so both tags are rewritten when the dealer was
    // supplied here or the Auction tag differs.
    if (m_bApply && (supplied || m_pGame->GetTagValue(TAG_AUCTION).trimmed() != dealerLetter)) {
        m_pGame->SetTagValue(TAG_DEALER, dealerLetter, true);
        m_pGame->SetTagValue(TAG_AUCTION, dealerLetter, true);
        RecordChange(kHintAuction);
    }
    // With m_bApply the file held the calls made so far, and bidding goes on after them;
    // commentary starts again from the dealer.
    m_nSeatToCall = m_bApply ? seat : dealer;
    if (CPlayState* state = m_pGame->GetPlayState())
        state->m_nNextPlayer = m_nSeatToCall;

    const QString bidding = QStringLiteral("GIB is bidding");
    dialog.StatusAndPump(&bidding);
    m_nPhase = 1;
    g_running = this;
    g_runningDoc = &m_doc;
    if (m_bApply)
        UpdateViews(kHintEngine);

    bool stopped = false;
    bool finished = false;
    // A line the engine has not ended yet waits for its end, unless it is
    // the prompt, which never gets one.
    QString pending;
    while (!finished) {
        QString line;
        const int read = process.ReadLine(line, QString(), false);
        line.prepend(pending);
        pending.clear();
        int unused = 0;
        if (read == CChildProcess::READ_NOTHING && !line.isEmpty()
            && ParseOutputLine(line, unused) != KW_ENTER_ARGUMENT) {
            pending = line;
            line.clear();
        }
        // A last line without an end is still handled, since only an empty one leaves here; the
        // test after the switch then ends the loop.
        if (read == CChildProcess::READ_END && line.isEmpty())
            break;
        if (BoardGone()) {
            stopped = true;
            break;
        }
        if (line.isEmpty()) {
            // With nothing to read, the user's events get their turn, and a stop or a removed
            // board ends the run as stopped.
            if (!dialog.StatusAndPump(nullptr) || !dialog.m_bRunning || BoardGone()) {
                stopped = true;
                break;
            }
            if (dialog.m_bLowPriority != lowPriority) {
                lowPriority = dialog.m_bLowPriority;
                process.SetLowPriority(lowPriority);
            }
            process.WaitForOutput(250);
            if (read == CChildProcess::READ_END)
                break;
            continue;
        }
        int position = -1;
        const int keyword = ParseOutputLine(line, position);
        const QString argument = keyword < KW_NONE ? line.mid(position + qstrlen(kKeywords[keyword])) : QString();
        const QChar seatLetter = QLatin1Char(kSeatLetters[m_nSeatToCall & 3]);
        switch (keyword) {
        case KW_NONE:
            Log(FormatString(u"[nResult=%d] %s\r\n", read, line));
            break;
        case KW_VERSION:
        case KW_VERSION2: {
            Log(line + QStringLiteral("\r\n"));
            static const QRegularExpression version(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?"));
            const QRegularExpressionMatch match = version.match(argument.trimmed());
            // The link appears for versions below 6.2. The parts are compared as numbers, so 5.9
            // and 6.1.3 show it, while 6.2 and 6.10 do not.
            if (match.hasMatch()) {
                const int major = match.captured(1).toInt();
                const int minor = match.captured(2).toInt();
                if (major < 6 || (major == 6 && minor < 2))
                    dialog.ShowUpdateLink();
            }
            break;
        }
        case KW_I_BID: {
            Log(FormatString(u"[%c] %s\r\n", seatLetter, line));
            const QString call = CallToken(argument);
            if (!call.isEmpty() && !MakeCall(call, m_nSeatToCall))
                finished = true;
            break;
        }
        case KW_ENTER_BID: {
            Log(FormatString(u"[%c] %s\r\n", seatLetter, line));
            // "Enter bid for N: 1S": the call follows the seat and a colon.
            const QString call = CallToken(argument.mid(3));
            if (!call.isEmpty()) {
                if (!m_bApply)
                    AddCommentary(CallPiece(call, m_nSeatToCall));
                m_nSeatToCall = (m_nSeatToCall + 1) % 4;
            }
            break;
        }
        case KW_BID_SHOWS:
            Log(line + QStringLiteral("\r\n"));
            ExplainCall(argument);
            break;
        case KW_I_PLAY:
        case KW_ENTER_PLAY: {
            Log(line + QStringLiteral("\r\n"));
            const QString card = keyword == KW_I_PLAY ? CallToken(argument) : CallToken(argument.mid(3));
            if (!PlayCard(card))
                finished = true;
            break;
        }
        case KW_RESULT:
            Log(line + QStringLiteral("\r\n"));
            SetResult(argument);
            break;
        case KW_ENTER_ARGUMENT:
            Log(QStringLiteral("[GIB Finished]\r\n"));
            finished = true;
            break;
        default:
            break;
        }
        // A handler above may have found the board gone and set finished; the run must still count
        // as stopped, so that All Boards ends.
        if (m_bBoardGone) {
            stopped = true;
            break;
        }
        if (read == CChildProcess::READ_END)
            break;
    }

    if (m_bApply)
        UpdateViews(kHintEngine);
    m_nPhase = 0;
    g_running = nullptr;
    g_runningDoc = nullptr;
    // Needed after a normal finish too: GIB is then at its argument prompt and would go on waiting
    // for input.
    process.Terminate();
    if (IsGibLoggingOn()) {
        CAppServices::Current().WarningBeep();
        CDialogHost::Current().ShowTextDialog(QStringLiteral("GIB Log"), m_strLog);
    }
    return stopped ? 0 : 1;
}

// ---- Commands ----

bool IsGibBiddingFor(const CQuorvelDoc* doc)
{
    // True from the start of the read loop until StartPlay sets phase 2. g_running is tested first
    // because its phase is read last.
    return g_running && g_runningDoc == doc && g_running->m_nPhase == 1;
}

void SetGibViewFlagHook(std::function<void(bool)> hook)
{
    ViewFlagHook() = std::move(hook);
}

bool IsGibCommandEnabled(CQuorvelDoc& doc, int command)
{
    CPBNGame* game = doc.m_pCurGame;
    switch (command) {
    case ID_GIB_BID_PLAY:
    case ID_GIB_BID_PLAY_COMMENTARY:
        return game && game->IsDealValid();
    case ID_GIB_BID_PLAY_ALL:
        // One board is enough, whatever its deal: Run itself passes over boards with invalid
        // deals.
        return doc.GetGameCount() > 0;
    case ID_CLEAR_PLAY:
        return game && game->AnyTagPresent({TAG_PLAY, TAG_SCORE, TAG_RESULT, -1}, false);
    case ID_CLEAR_AUCTION_PLAY:
        return game
               && game->AnyTagPresent({TAG_PLAY, TAG_SCORE, TAG_RESULT, TAG_AUCTION, TAG_CONTRACT, TAG_DECLARER, -1},
                                      false);
    default:
        return false;
    }
}

namespace {

int RunOneBoard(CQuorvelDoc& doc, CTextStore& snapshot, CGibDialog& dialog, bool& pushed)
{
    // Each board gets a fresh engine object, so no counts carry over; pushed lives in the caller
    // and is what joins the boards into one undo step.
    CGibBidPlay engine(doc);
    engine.m_pSnapshotPushed = &pushed;
    if (ViewFlagHook())
        ViewFlagHook()(true);
    const int result = engine.Run(snapshot, dialog);
    if (ViewFlagHook())
        ViewFlagHook()(false);
    CAppServices::Current().SaveRecoveryFile(true);
    return result;
}

} // namespace

void RunGibCommand(CQuorvelDoc& doc, int command)
{
    CTextStore snapshot;
    CGibDialog dialog;
    bool pushed = false;
    switch (command) {
    case ID_GIB_BID_PLAY:
    case ID_GIB_BID_PLAY_COMMENTARY: {
        if (!IsGibCommandEnabled(doc, command))
            return;
        const bool apply = command == ID_GIB_BID_PLAY;
        doc.MakeSnapshot(snapshot, apply ? QStringLiteral("GIB Bid and Play") : QStringLiteral("GIB Bid and Play In Commentary"),
                         CQuorvelDoc::SNAP_BOARD, doc.m_nCurGame);
        dialog.m_bAllBoards = false;
        dialog.m_bApply = apply;
        RunOneBoard(doc, snapshot, dialog, pushed);
        break;
    }
    case ID_GIB_BID_PLAY_ALL: {
        // The snapshot covers the whole document because every board may change; the commands for
        // one board take just that board.
        doc.MakeSnapshot(snapshot, QStringLiteral("GIB Bid and Play All Boards"), CQuorvelDoc::SNAP_DOCUMENT,
                         doc.m_nCurGame);
        dialog.m_bAllBoards = true;
        dialog.m_bApply = true;
        // The count is asked again on each turn, since boards can be removed while a run pumps
        // events.
        for (int i = 0; i < doc.GetGameCount(); ++i) {
            // Run works on the document's current board, so the board has to be made current
            // first.
            doc.SetCurrentBoard(i, SCB_SELECT);
            if (RunOneBoard(doc, snapshot, dialog, pushed) == 0)
                break;
        }
        break;
    }
    case ID_CLEAR_AUCTION_PLAY:
    case ID_CLEAR_PLAY: {
        CPBNGame* game = doc.m_pCurGame;
        if (!game || !IsGibCommandEnabled(doc, command))
            return;
        const bool auction = command == ID_CLEAR_AUCTION_PLAY;
        doc.MakeSnapshot(snapshot, auction ? QStringLiteral("Clear Auction and Play") : QStringLiteral("Clear Play"),
                         CQuorvelDoc::SNAP_BOARD, doc.m_nCurGame);
        // The enable test has already found something to clear, so the undo step is pushed right
        // away instead of waiting for a first change as a GIB run does.
        doc.PushUndo(snapshot);
        if (auction)
            game->ClearAuction();
        game->ClearPlay(false);
        game->ClearTags({TAG_PLAY, TAG_SCORE, TAG_RESULT, -1}, false);
        game->ReparsePlay();
        doc.SetModifiedFlag(true);
        CViewHost::Current().UpdateAllViews(doc, 0);
        break;
    }
    default:
        break;
    }
    // Closes the dialog after the last board; for the Clear commands no window was created and
    // there is nothing to close.
    dialog.Close();
}
