/*
 * Makes boards with random deals, dealt either here from the random source or by the external
 * BigDeal program, and inserts them into a document. The command-line run and the dialog run each
 * settle a count and a first number, fetch BigDeal's output as a second document when a program
 * path is set, and then call AddRandomBoard once per board, in order. Without that second
 * document, or where its deal is empty, the cards come from the internal dealer: a shuffle of card
 * codes, a seat for each card, then the deal text. Recovery saving is suspended while boards are
 * inserted.
 */
#include "engines/RandomBoards.h"

#include "engines/ChildProcess.h"
#include "engines/DDASession.h"
#include "document/AppServices.h"
#include "document/QuorvelDoc.h"
#include "model/Cards.h"
#include "model/Deal.h"
#include "model/PBNGame.h"
#include "model/ReadArena.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/RandomSource.h"
#include "platform/Reporter.h"
#include "platform/SignalCleanup.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QSysInfo>
#include <QtCore/QThread>

#include <cerrno>
#include <climits>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSettings = QStringLiteral("Settings");
constexpr std::uint32_t kBoardModified = 0x200;
constexpr std::uint32_t kBoardFlag100 = 0x100;
constexpr unsigned kMbHelp = 0x4000;
constexpr int kSeedValues = 28;     // 112 bytes

// The default bound for step i: i + 1 choices, places 0 to i, so the new card may also stay at its
// own place. This gives every order of the cards the same chance.
int FullBound(int i)
{
    return i + 1;
}

// Shows the system's text for an errno value; zero, or a code that has no text, falls back to the
// general message.
void ReportFileError(int err)
{
    QString text = err != 0 ? GetSystemErrorText(err) : QString();
    if (text.isEmpty())
        text = LoadDocString(IDS_NO_ERROR_MESSAGE);
    CReporter::Current().MessageBox(text, MB_ICONERROR);
}

// The integer at the start of a text, as atoi reads it, held within int.
long long LeadingInteger(const QString& text)
{
    // Reading stops at the first character that is no digit, so "12b" gives 12, while "" and "abc"
    // give 0.
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    long long value = 0;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
        value = value * 10 + (t[i].unicode() - u'0');
        // Once past INT_MAX the value is held at INT_MAX + 1, so further digits cannot overflow it
        // however long the text is. Callers can still tell a number that is too large from INT_MAX
        // itself, provided they keep the result in a long long.
        if (value > INT_MAX)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    return negative ? -value : value;
}

} // namespace

// ---- The internal dealer ----

namespace {

// RandomInt's draws for one shuffle, with the 51 values the shuffle needs at
// least taken from the source in one call: the dealer's speed is that of
// the source's lock. The same values are used in the same order as RandomInt
// would use them, and a failure ends the command as it does there.
class CShuffleDraws
{
public:
    CShuffleDraws()
    {
        // One value for each step of the shuffle, i = 1 to 51.
        const int err = RandomSource::Current().NextBlock(m_values, 51);
        if (err != 0)
            Fail(err);
    }
    ~CShuffleDraws() { std::memset(m_values, 0, sizeof m_values); }

    // Gives a number from 0 to n - 1, each equally likely, by drawing again whenever a value falls
    // in the uneven rest of the range.
    int Draw(int n)
    {
        // A bound of zero or less picks place 0 and uses up no value; it also keeps the division
        // below from dividing by zero.
        if (n <= 0)
            return 0;
        const std::uint32_t range = static_cast<std::uint32_t>(n);
        // The largest multiple of range within 2^31. For range 52 that is 41297762 * 52 =
        // 2147483624, so the top 24 values are refused; if they were kept, the remainders 0 to 23
        // would come up slightly more often than the others.
        const std::uint32_t limit = range * (0x80000000u / range);
        for (;;) {
            std::uint32_t bits = 0;
            // A refused value uses up its place in the block, so after any refusal the last draws
            // run past the 51 values and fetch theirs one at a time.
            if (m_nNext < 51) {
                bits = m_values[m_nNext++];
            } else {
                const int err = RandomSource::Current().Next32(bits);
                if (err != 0)
                    Fail(err);
            }
            // Dropping the lowest bit leaves 31 bits, which matches the 2^31 that limit is worked
            // out from.
            const std::uint32_t value = bits >> 1;
            if (value < limit)
                return static_cast<int>(value % range);
        }
    }

private:
    // Does not return: the exception leaves the shuffle, so no partly shuffled deal reaches a
    // board.
    [[noreturn]] static void Fail(int err)
    {
        CReporter::Current().MessageBox(
            QStringLiteral("Pseudorandom number generator error: %1").arg(GetSystemErrorText(err)),
            MB_OK | MB_ICONERROR);
        ThrowUserException();
    }

    std::uint32_t m_values[51];
    int m_nNext = 0;
};

} // namespace

// Builds the order in place, without filling the array first: at step i the code at a drawn place
// p moves to place i, and code i takes place p. Drawing 0 for i = 1 gives 1, 0; drawing 1 for i =
// 2 then gives 1, 2, 0.
void ShuffleCardCodes(std::array<int, 52>& codes, ShuffleBoundFn bound)
{
    if (!bound)
        bound = FullBound;
    CShuffleDraws draws;
    codes[0] = 0;
    for (int i = 1; i < 52; ++i) {
        // A bound must not exceed i + 1, since places above i are not filled yet. The move to
        // place i has to come before code i is written to p, or the code that stood at p would be
        // lost.
        const int p = draws.Draw(bound(i));
        codes[static_cast<std::size_t>(i)] = codes[static_cast<std::size_t>(p)];
        codes[static_cast<std::size_t>(p)] = i;
    }
}

// Deals the shuffled cards one at a time, beginning with the seat after the dealer, so each seat
// gets 13. With dealer 3 the first card goes to (3 + 1 + 0) & 3 = seat 0 and the fourth to the
// dealer. The result is indexed by card code, not by order of dealing.
void DealRandomCards(int dealer, std::array<std::uint8_t, 52>& seatOfCard, ShuffleBoundFn bound)
{
    std::array<int, 52> codes;
    ShuffleCardCodes(codes, bound);
    for (int j = 0; j < 52; ++j)
        seatOfCard[static_cast<std::size_t>(codes[static_cast<std::size_t>(j)])] =
            static_cast<std::uint8_t>((dealer + 1 + j) & 3);
}

namespace {

// The text of a whole deal: "D:" and the four hands from the dealer's on, a
// blank between hands, a dot between suits, each suit's ranks from the ace
// down. Written from the seat of every card straight into the caller's
// room: a hundred thousand boards are dealt without a string each.
constexpr int kWholeDealLength = 2 + 4 * (13 + 3) + 3;

// The room is filled exactly: 2 characters for the dealer, 52 ranks, 12 dots and 3 blanks make 69.
// Each card adds one character whichever seat holds it, so any table of seats fits. The returned
// view points into the caller's room and is valid no longer than that room.
QStringView FormatWholeDeal(int dealer, const std::array<std::uint8_t, 52>& seatOfCard,
                            char16_t (&out)[kWholeDealLength])
{
    // One mask per seat and suit, with bit r set for a held card of rank r. Testing the bits from
    // 12 down then gives the ranks in order without sorting.
    std::uint16_t held[4][4] = {};
    for (int code = 0; code < 52; ++code)
        held[seatOfCard[static_cast<std::size_t>(code)] & 3][CardSuit(code)] |=
            static_cast<std::uint16_t>(1u << CardRank(code));
    int n = 0;
    out[n++] = char16_t(kSeatLetters[dealer & 3]);
    out[n++] = u':';
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            out[n++] = u' ';
        const std::uint16_t* suits = held[(dealer + i) & 3];
        for (int suit = 0; suit < 4; ++suit) {
            if (suit > 0)
                out[n++] = u'.';
            for (int rank = 12; rank >= 0; --rank) {     // the ace is rank 12
                if ((suits[suit] >> rank) & 1)
                    out[n++] = char16_t(kRankLetters[rank]);
            }
        }
    }
    return QStringView(out, n);
}

// Stores a whole deal on a board just made, as SetDeal does: the board had
// no hands, so what was worked out from them is dropped. The text is held
// (CTagValue::Hold) as it stands, without a string of its own.
void StoreNewBoardDeal(CPBNGame& game, QStringView text)
{
    CPBNTag* tag = game.GetTagRecord(TAG_DEAL);
    // The same deal again changes nothing, so the board is not marked modified and keeps its
    // derived results.
    if (tag->m_strValue == text)
        return;
    tag->m_strValue.Hold(text, nullptr);
    game.m_dwFlags |= QVF_MODIFIED;
    game.m_dwState &= ~std::uint32_t(GS_PLAY_PARSED | GS_SINGLE_SUIT | GS_DEAL_CHECKED);
    game.SetDoubleDummy(nullptr);
    game.ClearTags({TAG_OPTIMUMSCORE}, true);
}

} // namespace

QString MakeRandomDealText(int dealer, ShuffleBoundFn bound)
{
    std::array<std::uint8_t, 52> seats;
    DealRandomCards(dealer, seats, bound);
    char16_t room[kWholeDealLength];
    // The text is copied out here because the view points into room, which ends with this method.
    return FormatWholeDeal(dealer, seats, room).toString();
}

// Tells whether the text is a full deal: it parses, has no unknown cards, gives no card to two
// hands, gives each hand 13 cards and leaves no card out. RunBigDeal uses it to check the dealer's
// output.
bool IsCompleteDealText(const QString& text)
{
    CDeal deal;
    if (!deal.Parse(text))
        return false;
    std::uint16_t all[4] = {};
    for (const CCards& hand : deal.m_hands) {
        int known = 0;
        for (int suit = 0; suit < 4; ++suit) {
            // The mask gathers the cards of the hands seen so far, so an overlap means that two
            // hands claim the same card.
            if (hand.m_nUnknown[suit] != 0 || (all[suit] & hand.m_suits[suit]) != 0)
                return false;
            all[suit] |= hand.m_suits[suit];
            known += hand.m_nSuitCount[suit];
        }
        if (known != 13)
            return false;
    }
    for (std::uint16_t mask : all) {
        // 0x1FFF has the 13 low bits set, one for each rank of a suit.
        if (mask != 0x1FFF)
            return false;
    }
    return true;
}

// The deal passes round in fours: board 1 gives 0 (North), board 4 gives 3 and board 5 gives 0
// again. C++ remainders can be negative, so 4 is added before the second one: board 0 gives -1,
// then 3.
int DealerOfBoard(long long number)
{
    const long long k = number - 1;
    return static_cast<int>(((k % 4) + 4) % 4);
}

// The vulnerability moves on one name per board and one more after every four boards, which
// repeats after 16. Board 2 has k = 1, quarter = 0, index 1, NS; board 5 has k = 4, quarter = 1,
// index 5 % 4 = 1, NS again; board 16 has k = 15, quarter = 3, index 18 % 4 = 2, EW.
QString VulnerabilityOfBoard(long long number)
{
    static const char* const names[4] = {"None", "NS", "EW", "All"};
    const long long k = number - 1;
    // Floor division, so that the cycle runs on below board 1 too.
    const long long quarter = k >= 0 ? k / 4 : -((-k + 3) / 4);
    // For board 0, k and quarter are both -1, so the index is -2 + 4 = 2, EW, the same as board
    // 16, one full cycle later.
    const long long index = (((k + quarter) % 4) + 4) % 4;
    return QString::fromLatin1(names[index]);
}

CRandomBoardsDialog::~CRandomBoardsDialog() = default;

// ---- BigDeal ----

QByteArray MakeBigDealConfig()
{
    // The effective user decides the owner line. An account named ann with uid 1000 on the machine
    // host gives owner=host\ann=S-1-22-1-1000; without an account entry the number also stands in
    // for the name.
    const uid_t uid = ::geteuid();
    QString login;
    if (const passwd* entry = ::getpwuid(uid))
        login = QString::fromLocal8Bit(entry->pw_name);
    else
        login = QString::number(uid);
    // The owner: the machine and the account, with the account's identifier
    // in the form Unix accounts are given security identifiers.
    const QString text = FormatString(u"[BigDeal]\r\nformats=pbn\r\naskformats=yes\r\nowner=%s\\%s=%s\r\n",
                                      QSysInfo::machineHostName(), login,
                                      QStringLiteral("S-1-22-1-%1").arg(uid));
    return text.toUtf8();
}

// Gives the file's creation time as eight bytes, lowest first, or an empty array when the file
// does not exist. The bytes serve as a mark of the installed BigDeal program: they are stored with
// its version and compared later to see whether that version still applies. Where no creation time
// is known, the last change is used.
QByteArray GetFileTimeBytes(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QByteArray();
    QDateTime time = info.birthTime();
    if (!time.isValid())
        time = info.lastModified();
    // FILETIME: 100 ns steps since 1601-01-01 UTC.
    constexpr qint64 kEpochDifferenceMs = 11644473600000LL;
    // A millisecond is 10000 steps of 100 ns, so the start of 1970 becomes 116444736000000000.
    const qint64 ticks = (time.toMSecsSinceEpoch() + kEpochDifferenceMs) * 10000;
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>((static_cast<quint64>(ticks) >> (8 * i)) & 0xFF);
    return bytes;
}

namespace {

// Falls back to the last change just as GetFileTimeBytes does, so the date shown and the stored
// mark come from the same time.
QDateTime GetFileCreationTime(const QString& path)
{
    const QFileInfo info(path);
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

// Writes bigdeal.ini when the program's folder has none that can be read.
bool EnsureBigDealConfig(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("bigdeal.ini"));
    {
        QFile existing(path);
        // Any file that opens is kept as it stands, whatever it holds, so settings made by hand
        // survive. The block closes it before the path is opened again for writing.
        if (existing.open(QIODevice::ReadOnly))
            return true;
    }
    QFile file(path);
    // Cleared first, because an open that fails without a system error would otherwise be reported
    // with the error of some earlier call.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const int err = errno;
        CReporter::Current().MessageBox(
            FormatString(u"Cannot create %s\r\n%s", path,
                         err != 0 ? GetSystemErrorText(err) : LoadDocString(IDS_NO_ERROR_MESSAGE)),
            MB_ICONERROR);
        return false;
    }
    const QByteArray text = MakeBigDealConfig();
    errno = 0;
    if (file.write(text) != text.size() || !file.flush()) {
        // Saved at once, since closing and removing the file can change errno before the message
        // is built.
        const int err = errno;
        file.close();
        // A partly written file must not stay: the next run would find it readable and take it as
        // the configuration.
        QFile::remove(path);
        CReporter::Current().MessageBox(
            FormatString(u"Cannot write %s\r\n%s", path,
                         err != 0 ? GetSystemErrorText(err) : LoadDocString(IDS_NO_ERROR_MESSAGE)),
            MB_ICONERROR);
        return false;
    }
    return true;
}

// 112 random bytes without line feed, carriage return or end-of-file bytes
// (the dealer reads the seed as text), written to a new owner-only file.
bool WriteSeedFile(QString& seedPath)
{
    std::uint32_t values[kSeedValues];
    for (std::uint32_t& value : values) {
        const int err = RandomSource::Current().Next32(value);
        if (err != 0) {
            std::memset(values, 0, sizeof values);
            CReporter::Current().MessageBox(
                FormatString(u"Pseudorandom number generator error: %s", GetSystemErrorText(err)), MB_ICONERROR);
            return false;
        }
    }
    unsigned char bytes[sizeof values];
    std::memcpy(bytes, values, sizeof bytes);
    std::memset(values, 0, sizeof values);
    for (unsigned char& byte : bytes) {
        // Setting the top bit turns 10 into 138, 13 into 141 and 26 into 154, so none of the three
        // can remain, and the length stays 112 bytes.
        if (byte == 10 || byte == 13 || byte == 26)
            byte |= 0x80;
    }
    int err = 0;
    seedPath = CQuorvelDoc::GetTempFilePath(QStringLiteral("QVU"), QString(), &err);
    bool written = false;
    if (seedPath.isEmpty()) {
        ReportFileError(err);
    } else {
        QFile file(seedPath);
        errno = 0;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            ReportFileError(errno);
        } else {
            // The flush belongs to the test because QFile buffers: write can accept all the bytes
            // and the disk still refuse them afterwards.
            written = file.write(reinterpret_cast<const char*>(bytes), sizeof bytes) == qint64(sizeof bytes)
                      && file.flush();
            if (!written)
                ReportFileError(errno);
        }
        // After a failure the file is removed here; after success it belongs to the caller, who
        // has to delete it on every path.
        if (!written)
            CQuorvelDoc::DeleteTempFile(seedPath);
    }
    std::memset(bytes, 0, sizeof bytes);
    return written;
}

// The dialog's generator line as the status window of the double-dummy runs.
class CGeneratorLine : public CStatusLine
{
public:
    explicit CGeneratorLine(CRandomBoardsDialog& dialog) : m_dialog(dialog) {}
    // Lets a solver session report its progress in the dialog. Only a reference is kept, so the
    // dialog must outlive this object.
    void SetText(const QString& text) override { m_dialog.SetGeneratorText(text); }

private:
    CRandomBoardsDialog& m_dialog;
};

// The hand-record page layout's defaults become the document's layout.
void ApplyHandRecordLayout(CQuorvelDoc& doc)
{
    CPageLayoutSettings layout;
    layout.SetHandRecordDefaults(doc.m_nGutterWidth, doc.m_nGutterHeight);
    doc.ApplyPageLayout(layout);
}

} // namespace

// Gives the dialog's generator text and sets useBigDeal when the external program is there to be
// run. With no path set, or when the user agrees to go on without the missing program, the text
// names this program instead. An empty result means the user declined, and the caller gives up the
// command.
QString GetRandomBoardsGeneratorLine(bool* useBigDeal)
{
    CAppServices& services = CAppServices::Current();
    const QString program = services.GetBigDealPath(true);
    *useBigDeal = false;
    if (!program.isEmpty()) {
        if (QFileInfo::exists(program)) {
            *useBigDeal = true;
            // The 8 bytes are kept as 16 hexadecimal digits.
            const QString storedText = CProfile::GetString(kSettings, QStringLiteral("BigDealDateTime"));
            const QByteArray stored =
                storedText.size() == 16 ? QByteArray::fromHex(storedText.toLatin1()) : QByteArray();
            const QString version = CProfile::GetString(kSettings, QStringLiteral("BigDealVersion"));
            // The stored version is shown only while the program file still has the time noted
            // with it. After the program is replaced the line gives the file's date until a new
            // run records the version again.
            if (stored.size() == 8 && stored == GetFileTimeBytes(program) && !version.isEmpty())
                return FormatString(u"Generator: %s", version);
            return FormatString(u"Generator: Big Deal (%s)",
                                QLocale::system().toString(GetFileCreationTime(program).date(), QLocale::ShortFormat));
        }
        const int answer = CReporter::Current().MessageBox(
            FormatString(u"The BigDeal program was not found with the path: %s\r\n\r\nUse Edit\u2192Options, Folders "
                         u"tab, to correct (or empty) the path to the BigDeal program folder.\r\n\r\nDo you want to "
                         u"generate random boards now without using the BigDeal program?",
                         program),
            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | kMbHelp);
        // Anything but Yes ends the command, and the second button is the default.
        if (answer != IDYES)
            return QString();
    }
    return FormatString(u"Generator: %s", services.GetVersionTitle());
}

// Runs the external dealer and loads what it wrote into a document of its own. True with a null
// bigDeal means that no program is set and the internal dealer serves; true with a document means
// that its deals passed the check; false means the run failed or was stopped, and the caller
// should add no boards.
bool RunBigDeal(CQuorvelDoc& doc, int count, CRandomBoardsDialog* dialog, std::unique_ptr<CQuorvelDoc>& bigDeal)
{
    (void)doc;
    // Emptied first and filled only at the very end, so every earlier return leaves it null.
    bigDeal.reset();
    const QString program = CAppServices::Current().GetBigDealPath(true);
    if (program.isEmpty())
        return true;
    const QString folder = QFileInfo(program).path();
    const CScopedWaitCursor waitCursor(CFrameHost::Current(), true);

    if (!EnsureBigDealConfig(folder))
        return false;
    QString seedPath;
    if (!WriteSeedFile(seedPath))
        return false;

    // The output: a fresh name in the program's folder, given as a stem.
    int err = 0;
    const QString outputTemp = CQuorvelDoc::GetTempFilePath(QStringLiteral("QVD"), folder, &err);
    if (outputTemp.isEmpty()) {
        CQuorvelDoc::DeleteTempFile(seedPath);
        ReportFileError(err);
        return false;
    }
    const QString stem = QFileInfo(outputTemp).completeBaseName();
    const QString outputPath = QDir(folder).filePath(stem + QStringLiteral(".pbn"));
    // The dealer's output goes the way of the seed, also on a terminating
    // signal while the dealer writes it.
    CSignalCleanup::AddTempFile(outputPath);
    // Only the name was wanted: the dealer writes to the same stem with .pbn instead.
    CQuorvelDoc::DeleteTempFile(outputTemp);

    CChildProcess process;
    // The stem is passed without a folder while outputPath includes one, so the dealer has to run
    // in folder for both to name the same file.
    const QStringList arguments = {QStringLiteral("-o"), QStringLiteral("-E"), seedPath, QStringLiteral("-p"), stem,
                                   QStringLiteral("-f"), QStringLiteral("pbn"), QStringLiteral("-n"),
                                   QString::number(count)};
    if (!process.Start(program, arguments, folder, QStringLiteral("BigDealX"))) {
        CQuorvelDoc::DeleteTempFile(seedPath);
        CQuorvelDoc::DeleteTempFile(outputPath);
        return false;
    }

    bool stopped = false;
    for (;;) {
        QString line;
        // The lines themselves are not used. Reading them keeps the dealer from blocking on a full
        // pipe, and the end of the output is what ends the loop.
        const int read = process.ReadLine(line, QString(), false);
        if (read == CChildProcess::READ_END)
            break;
        if (!CChildProcess::PumpMessages()) {
            stopped = true;
            break;
        }
        // Looked at after the events are pumped, so a Cancel just clicked counts in this pass. A
        // command-line run has no dialog and skips this.
        if (dialog && !dialog->m_bKeepRunning.load()) {
            process.Terminate();
            QThread::msleep(500);
            stopped = true;
            break;
        }
        // Without this wait the loop would spin while the dealer is silent; because the wait is
        // limited, events and Cancel are still noticed.
        if (read == CChildProcess::READ_NOTHING)
            process.WaitForOutput(250);
    }
    // A dealer that failed (its ending was reported) has made no deals.
    const bool failed = !stopped && process.GetExitCode() != 0;
    process.Terminate();
    // The seed is removed as soon as the dealer has ended, whether it succeeded, failed or was
    // stopped.
    CQuorvelDoc::DeleteTempFile(seedPath);

    if (stopped || failed) {
        CQuorvelDoc::DeleteTempFile(outputPath);
        return false;
    }
    auto loaded = std::make_unique<CQuorvelDoc>();
    const bool read = loaded->LoadFile(outputPath);
    // Deleted before the result of the load is looked at, so an unreadable output is not left
    // behind either.
    CQuorvelDoc::DeleteTempFile(outputPath);
    if (!read)
        return false;
    // A board the dealer wrote must hold a whole deal: anything else would
    // become a board that looks dealt but is not.
    for (int i = 0; i < loaded->GetGameCount(); ++i) {
        const QString deal = loaded->GetGame(i)->GetTagValue(TAG_DEAL);
        // An empty deal is let through: AddRandomBoard deals such a board itself.
        if (!deal.isEmpty() && !IsCompleteDealText(deal)) {
            CReporter::Current().MessageBox(
                FormatString(u"BigDealX wrote a deal that is not complete (board %d of its output):\r\n%s", i + 1,
                             deal),
                MB_ICONERROR);
            return false;
        }
    }
    bigDeal = std::move(loaded);
    return true;
}

// Adds one numbered board and gives it a deal. The index i, counted from 0, sets the board number,
// the place and the BigDeal board used: with firstBoard 6 and insertAfter 4, i = 2 makes board 8
// at index 7. Callers go through i in order without gaps, so that each board lands behind the one
// before it.
CPBNGame* AddRandomBoard(CQuorvelDoc& doc, int i, int insertAfter, int firstBoard, const CQuorvelDoc* bigDeal,
                         const QString* versionTitle)
{
    const long long number = static_cast<long long>(firstBoard) + i;
    int insertAt = std::clamp(insertAfter + 1 + i, 0, doc.GetGameCount());
    CPBNGame* game = doc.NewGame(&insertAt);
    game->SetTagValue(TAG_BOARD, QString::number(number), true);
    const int dealer = DealerOfBoard(number);
    game->SetTagChar(TAG_DEALER, QLatin1Char(kSeatLetters[dealer]));
    game->SetTagValue(TAG_VULNERABLE, VulnerabilityOfBoard(number), true);

    const CPBNGame* source = bigDeal ? bigDeal->GetGame(i) : nullptr;
    const QString bigDealText = source ? source->GetTagValue(TAG_DEAL) : QString();
    // BigDeal's cards are used as written; the dealer and vulnerability set above still follow
    // from this document's board number.
    if (!bigDealText.isEmpty()) {
        game->SetDeal(bigDealText);
        // The generator is read from the first board of the output and given to all the boards
        // taken from it.
        QString generator = bigDeal->GetGame(0)->GetTagValue(TAG_GENERATOR);
        if (generator.isEmpty())
            generator = QStringLiteral("BigDeal");
        game->SetTagValue(TAG_GENERATOR, generator, true);
    } else {
        std::array<std::uint8_t, 52> seats;
        DealRandomCards(dealer, seats);
        char16_t room[kWholeDealLength];
        StoreNewBoardDeal(*game, FormatWholeDeal(dealer, seats, room));
        // A caller making many boards passes the title in, which saves asking for it once per
        // board.
        game->SetTagValue(TAG_GENERATOR, versionTitle ? *versionTitle : CAppServices::Current().GetVersionTitle(),
                          true);
    }
    doc.ParseGameFlags(*game, 4);
    game->m_dwFlags |= kBoardModified;
    game->m_dwFlags &= ~kBoardFlag100;
    return game;
}

// Adds boards at the end of the document without a dialog and numbers them on from the last board.
// A bad count, numbers that would run too high or a failed BigDeal run give false and add no
// boards.
bool RunRandomBoardsBatch(CQuorvelDoc& doc, const QString& countText)
{
    // A count is a whole number: "abc", "-1" or "1.5" ask for nothing sensible.
    const QString trimmed = countText.trimmed();
    bool ok = !trimmed.isEmpty();
    // Digits are checked one by one because toInt alone would accept a sign, as in "+5" or "-1".
    for (QChar ch : trimmed)
        ok = ok && ch >= u'0' && ch <= u'9';
    // toInt clears ok when the digits do not fit an int, so "99999999999" is refused as well.
    const int count = ok ? trimmed.toInt(&ok) : 0;
    if (!ok) {
        CReporter::Current().MessageBox(
            FormatString(u"Command line: /random needs a whole number of boards (0 or more), not \"%s\"", countText),
            MB_ICONERROR);
        return false;
    }

    // Done before the last board is looked up, so a blank board neither stays in front of the new
    // ones nor affects their numbers.
    doc.RemoveBlankSoleBoard();
    // This is -1 for an empty document; AddRandomBoard then begins inserting at index 0.
    const int last = doc.GetGameCount() - 1;
    long long next = 1;
    if (last >= 0)
        next = LeadingInteger(doc.GetGame(last)->GetTagValue(TAG_BOARD)) + 1;
    // Board numbers start at 1 and stay within what every reader takes.
    next = std::max(next, 1LL);
    // The last number used is next + count - 1 and must fit an int. For 10 boards, next may be at
    // most 2147483647 - 9 = 2147483638.
    if (count > 0 && next > static_cast<long long>(INT_MAX) - (count - 1)) {
        CReporter::Current().MessageBox(
            FormatString(u"Command line: /random cannot number %d boards after board %lld", count, next - 1),
            MB_ICONERROR);
        return false;
    }

    bool result = true;
    if (count > 0) {
        CAppServices::Current().SuspendRecoverySave();
        std::unique_ptr<CQuorvelDoc> bigDeal;
        // With no dialog passed, the run has no Cancel flag to look at and stops early only when
        // PumpMessages gives false.
        result = RunBigDeal(doc, count, nullptr, bigDeal);
        if (result) {
            // The boards' records come from the read arena, as a file read's
            // do: taken from the heap one by one they cost more than the
            // dealing itself.
            const CReadArena::CScope arena;
            // Every internally dealt board shares the one version title.
            const QString versionTitle = CAppServices::Current().GetVersionTitle();
            for (int i = 0; i < count; ++i)
                AddRandomBoard(doc, i, last, static_cast<int>(next), bigDeal.get(), &versionTitle);
            bigDeal.reset();
            doc.SetModifiedFlag(true);
            doc.RefillBoardCombo();
        }
        CAppServices::Current().ResumeRecoverySave();
    }
    // Also needed for a count of 0, since the blank board may have been removed.
    CViewHost::Current().UpdateAllViews(doc, 0);
    return result;
}

// Runs the dialog, gets BigDeal's deals if that program is used, then inserts the boards one by
// one, showing and solving each as the options ask. The dialog stays open as the progress display,
// so every way out after RunModeless has given 1 must call Finish.
void OnGenerateRandomBoards(CQuorvelDoc& doc, CRandomBoardsDialog& dialog)
{
    bool useBigDeal = false;
    const QString generatorLine = GetRandomBoardsGeneratorLine(&useBigDeal);
    if (generatorLine.isEmpty())
        return;
    // The first board number: one more than the current board's.
    if (doc.m_pCurGame) {
        const long long current = LeadingInteger(doc.m_pCurGame->GetTagValue(TAG_BOARD));
        // A current board without a usable number, or already at INT_MAX, leaves the dialog's own
        // first number in place.
        if (current > 0 && current < INT_MAX)
            dialog.m_nFirstBoard = static_cast<int>(current + 1);
    }
    if (dialog.RunModeless(generatorLine) != 1)
        return;
    const int count = std::clamp(dialog.m_nNumBoards, 1, 20000);
    // Keeps the last number within int: for 20000 boards the first may be at most 2147483647 -
    // 19999 = 2147463648.
    const int firstBoard = std::clamp(dialog.m_nFirstBoard, 1, INT_MAX - (count - 1));

    CTextStore snapshot;
    // Taken before the document is changed and pushed only after the loop, so all the boards of a
    // run, even a cancelled one, are undone in one step.
    doc.MakeSnapshot(snapshot, QStringLiteral("Generate Random Boards"), CQuorvelDoc::SNAP_DOCUMENT, doc.m_nCurGame);
    // Boards shown one by one are shown in the hand-record layout at once.
    if (dialog.m_bHRLayout && dialog.m_bShowEachBoard && doc.m_nLayoutKind != LAYOUT_HAND_RECORD) {
        ApplyHandRecordLayout(doc);
        CViewHost::Current().UpdateAllViews(doc, 0);
    }

    std::unique_ptr<CQuorvelDoc> bigDeal;
    if (useBigDeal) {
        if (!RunBigDeal(doc, count, &dialog, bigDeal)) {
            dialog.Finish();
            return;
        }
        if (bigDeal && bigDeal->GetGameCount() > 0) {
            const QString generator = bigDeal->GetGame(0)->GetTagValue(TAG_GENERATOR);
            if (!generator.isEmpty()) {
                // The file time and the version are written as a pair:
                // GetRandomBoardsGeneratorLine shows the version only while the time still
                // matches.
                CProfile::WriteString(
                    kSettings, QStringLiteral("BigDealDateTime"),
                    QString::fromLatin1(GetFileTimeBytes(CAppServices::Current().GetBigDealPath(true)).toHex()));
                CProfile::WriteString(kSettings, QStringLiteral("BigDealVersion"), generator);
            }
        }
    }

    CAppServices::Current().SuspendRecoverySave();
    doc.RemoveBlankSoleBoard();
    // Removing the blank board can leave the current index past the end, so it is held to the last
    // board, or to -1 in an empty document.
    const int insertAfter = std::min(doc.m_nCurGame, doc.GetGameCount() - 1);
    // Worked out now, because the loop makes the document grow and the comparison would no longer
    // tell where the insertion began.
    const bool appended = insertAfter == doc.GetGameCount() - 1;
    dialog.SetProgressRange(count);
    // In titles compatibility mode the titles live in a board; when that
    // board is one of the new ones they are applied again once it exists.
    CHandRecordTitles current;
    const int titleIndex = doc.GetTitleSettings(current, false);
    const bool titlesLater = (doc.m_dwDocFlags & DF_TITLES_COMPAT) && titleIndex >= 0 && titleIndex >= doc.GetGameCount();
    doc.SetTitleSettings(dialog.m_titles, dialog.m_bGenerateSetID, false);

    bool cancelled = false;
    int made = 0;
    CGeneratorLine generatorText(dialog);
    bool solverReported = false;
    QString engineName;
    QString engineVersion;
    const QString versionTitle = CAppServices::Current().GetVersionTitle();
    const std::int64_t start = SteadyMilliseconds();
    for (int i = 0; i < count; ++i) {
        // Checked only between boards, so a cancel never leaves a board without its number or
        // cards. The boards made so far stay in the document.
        if (!CChildProcess::PumpMessages() || !dialog.m_bKeepRunning.load()) {
            cancelled = true;
            break;
        }
        CPBNGame* game = AddRandomBoard(doc, i, insertAfter, firstBoard, bigDeal.get(), &versionTitle);
        ++made;
        dialog.SetStatus(FormatString(u"Board %d (%d of %d)", firstBoard + i, i + 1, count));
        doc.SetModifiedFlag(true);
        const int index = doc.IndexOfGame(game);
        if (titlesLater && index == titleIndex)
            doc.SetTitleSettings(dialog.m_titles, false, dialog.m_bShowEachBoard);
        if (dialog.m_bShowEachBoard) {
            doc.RefillBoardComboInserted(index);
            doc.SetCurrentBoard(index, SCB_NAVIGATE, 0x41000u | (appended ? 3u : 0u));
        } else {
            // The index has to follow even when boards are not shown, because the session below
            // works on the document's current board.
            doc.SetCurrentBoard(index, SCB_INDEX_ONLY);
        }
        if (dialog.m_bGenerateDDA) {
            // The new board is the current one: it is solved as Board >
            // Double Dummy solves it, reporting a missing solver once.
            CDDASession session(&doc);
            session.m_pStatusWindow = &generatorText;
            session.m_pKeepRunning = &dialog.m_bKeepRunning;
            session.m_pbSolverReported = &solverReported;
            CDDASession::Start(&session);
            engineName = session.m_strEngineName;
            engineVersion = session.m_strEngineVersion;
            // A cancel during the solve can leave the table unfinished, so it is not stored; the
            // board itself stays.
            if (dialog.m_bKeepRunning.load()) {
                game->SetDoubleDummy(&session.m_dda);
                if (dialog.m_bShowEachBoard)
                    CViewHost::Current().UpdateAllViews(doc, 4);
            }
        }
        dialog.StepProgress();
    }
    const std::int64_t end = SteadyMilliseconds();
    doc.EndBoardInsertRun();
    {
        // Freeing a large second document can take a moment, so the wait cursor is asked for above
        // 100 boards.
        const CScopedWaitCursor waitCursor(CFrameHost::Current(), bigDeal && bigDeal->GetGameCount() > 100);
        bigDeal.reset();
    }
    // The list and the selection are brought up to date once here instead of once per board. With
    // insertAfter 4 and three boards made, the new ones are at 5 to 7, and 4 + 3 = 7 selects the
    // last.
    if (!dialog.m_bShowEachBoard && made > 0) {
        doc.RefillBoardCombo();
        doc.SetCurrentBoard(insertAfter + made, SCB_SELECT);
        if (dialog.m_bHRLayout)
            ApplyHandRecordLayout(doc);
    }
    // Without double-dummy analysis both names are empty, and trimming leaves just "Elapsed Time".
    FormatElapsedTime(FormatString(u"%s %s Elapsed Time", engineName, engineVersion).trimmed(), start, end);
    doc.PushUndo(snapshot);
    CViewHost::Current().UpdateAllViews(doc, 0);
    if (!cancelled)
        CAppServices::Current().WarningBeep();
    CAppServices::Current().ResumeRecoverySave();
    dialog.Finish();
}
