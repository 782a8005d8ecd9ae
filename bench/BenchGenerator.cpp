/*
 * Builds PBN bridge documents from a seeded random stream and offers the probes that measure what
 * handling them costs. One generator object is passed by reference through the shuffle, the
 * contract, the play, the tables and the commentary, so adding, removing or reordering a single
 * draw changes the bytes that follow it. GenerateDocument appends the boards one after another to
 * one byte array, and GenerateLongCommentary and WriteGeneratedDocument both build on its output.
 * The remaining functions stand apart from the generator: they read processor time and memory
 * figures, find the test data, and turn the listed deals into a document of their own.
 */
#include "BenchGenerator.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// splitmix64: the same documents on every machine.
class CSeededRandom
{
public:
    explicit CSeededRandom(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t Next()
    {
        // The state only steps by a fixed odd constant; the shifts and multiplications scramble a
        // copy of it. Unsigned 64-bit arithmetic wraps by definition, which keeps the sequence the
        // same everywhere.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1, and n must be positive because it is the divisor.
    int Below(int n) { return int(Next() % std::uint64_t(n)); }

private:
    std::uint64_t m_state;
};

// Seats are numbered clockwise, so (seat + 1) % 4 is the player to the left and two seats of equal
// parity are partners.
const char kSeats[] = "NESW";
const char kSuits[] = "SHDC";
const char kRanks[] = "AKQJT98765432";     // rank 0 is the ace
// The first four follow the order of kSuits, so a strain below 4 is also the suit number of the
// trumps.
const char* const kStrains[] = {"S", "H", "D", "C", "NT"};
const char* const kVulnerability[16] = {"None", "NS", "EW", "All", "NS", "EW", "All", "None",
                                        "EW", "All", "None", "NS", "All", "None", "NS", "EW"};
const char* const kWords[] = {
    "the", "declarer", "led", "a", "small", "\\S", "\\H", "\\D", "\\C", "from", "dummy", "and", "east",
    "won", "with", "king", "ace", "queen", "returned", "trump", "finesse", "squeeze", "was", "on",
    "west", "could", "not", "afford", "to", "discard", "partner", "signalled", "count", "contract",
    "made", "overtrick", "defence", "slam", "game", "vulnerable", "opening", "lead", "safety", "play",
};

// Cards as suit * 13 + rank.
QByteArray CardText(int card)
{
    // Card 17 is suit 17 / 13 = 1 and rank 17 % 13 = 4, which gives "HT".
    return QByteArray(1, kSuits[card / 13]) + kRanks[card % 13];
}

// Writes one brace commentary of the given number of words, breaking the line before every
// fifteenth. GenerateLongCommentary searches for the closing ".}" and line end, so the two must
// change together.
void AppendCommentary(QByteArray& out, CSeededRandom& random, int words)
{
    out += '{';
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            out += (i % 14 == 0) ? "\r\n" : " ";
        out += kWords[random.Below(int(std::size(kWords)))];
    }
    out += ".}\r\n";
}

// One board with everything a full board carries.
void AppendBoard(QByteArray& out, CSeededRandom& random, int number)
{
    std::array<int, 52> deck;
    for (int i = 0; i < 52; ++i)
        deck[std::size_t(i)] = i;
    // Fisher-Yates shuffle: i + 1 lets a card stay where it is, which an even shuffle needs.
    for (int i = 51; i > 0; --i)
        std::swap(deck[std::size_t(i)], deck[std::size_t(random.Below(i + 1))]);
    std::array<std::vector<int>, 4> hands;
    for (int i = 0; i < 52; ++i)
        hands[std::size_t(i / 13)].push_back(deck[std::size_t(i)]);
    // Ascending card numbers put spades first and the ace first within a suit, so the deal text
    // below comes out in rank order without more sorting.
    for (auto& hand : hands)
        std::sort(hand.begin(), hand.end());

    // Board numbers start at 1. Board 6 has dealer 5 % 4 = 1, East, and entry 5 of the
    // vulnerability table, "EW".
    const int dealer = (number - 1) % 4;
    const int declarer = random.Below(4);
    // Two draws of 0 to 3 give levels 1 to 7, with 4 the most frequent.
    const int level = 1 + random.Below(4) + random.Below(4);
    const int strain = random.Below(5);
    const bool doubled = random.Below(8) == 0;
    // At no trump, -1 equals no card's suit, so the power test below never finds a trump.
    const int trump = strain < 4 ? strain : -1;

    // The hands follow clockwise from North, suits parted by dots; a void leaves nothing between
    // its dots.
    QByteArray deal = "N:";
    for (int seat = 0; seat < 4; ++seat) {
        if (seat > 0)
            deal += ' ';
        for (int suit = 0; suit < 4; ++suit) {
            if (suit > 0)
                deal += '.';
            for (int card : hands[std::size_t(seat)])
                if (card / 13 == suit)
                    deal += kRanks[card % 13];
        }
    }

    // The play: the leader's left-hand opponent leads; suit is followed.
    std::array<std::vector<int>, 4> left = hands;
    // The player to the declarer's left makes the opening lead. It is kept apart from onLead,
    // which moves with each trick, because the play section is written from this seat.
    const int leader = (declarer + 1) % 4;
    int onLead = leader;
    int declarerTricks = 0;
    std::vector<std::array<int, 4>> tricks;
    for (int t = 0; t < 13; ++t) {
        std::array<int, 4> played{};
        int ledSuit = -1;
        int winner = onLead;
        int best = -1;
        for (int k = 0; k < 4; ++k) {
            const int seat = (onLead + k) % 4;
            std::vector<int>& hand = left[std::size_t(seat)];
            std::vector<int> choices;
            for (int card : hand)
                if (ledSuit < 0 || card / 13 == ledSuit)
                    choices.push_back(card);
            // A player void in the led suit may play anything, trumps included. The hand itself is
            // never empty here, as thirteen tricks use up thirteen cards.
            if (choices.empty())
                choices = hand;
            const int card = choices[std::size_t(random.Below(int(choices.size())))];
            hand.erase(std::find(hand.begin(), hand.end(), card));
            if (ledSuit < 0)
                ledSuit = card / 13;
            // Higher is better: trumps above the led suit, the ace highest.
            const int power = card / 13 == trump ? 100 - card % 13 : card / 13 == ledSuit ? 50 - card % 13 : 0;
            // Trumps score 88 to 100, the led suit 38 to 50 and other discards 0. Starting from
            // -1, the led card always takes the lead first, and a discard can never overtake it.
            if (power > best) {
                best = power;
                winner = seat;
            }
            // Stored by seat rather than by order of play, so that the play section can start each
            // row at the same seat.
            played[std::size_t(seat)] = card;
        }
        tricks.push_back(played);
        // Equal parity means the declarer or the partner won the trick.
        if (winner % 2 == declarer % 2)
            ++declarerTricks;
        onLead = winner;
    }

    const QByteArray contract = QByteArray::number(level) + kStrains[strain] + (doubled ? "X" : "");
    out += "[Event \"Club Championship\"]\r\n";
    AppendCommentary(out, random, 30);
    out += "[Site \"Harbour Bridge Club\"]\r\n[Date \"2024.11.";
    out += QByteArray::number(1 + number % 28) + "\"]\r\n[Board \"" + QByteArray::number(number) + "\"]\r\n";
    out += "[West \"Anna Berg\"]\r\n[North \"Carl Dahl\"]\r\n[East \"Eva Frost\"]\r\n[South \"Gustav Holm\"]\r\n";
    out += QByteArray("[Dealer \"") + kSeats[dealer] + "\"]\r\n";
    out += QByteArray("[Vulnerable \"") + kVulnerability[(number - 1) % 16] + "\"]\r\n";
    out += "[Deal \"" + deal + "\"]\r\n";
    // This commentary must stay directly before the Scoring tag: GenerateLongCommentary finds its
    // place by that pair.
    AppendCommentary(out, random, 40);
    out += "[Scoring \"MP\"]\r\n";
    out += QByteArray("[Declarer \"") + kSeats[declarer] + "\"]\r\n";
    out += "[Contract \"" + contract + "\"]\r\n";
    out += "[Result \"" + QByteArray::number(declarerTricks) + "\"]\r\n";
    out += "[Room \"Open\"]\r\n[Score \"NS 420\"]\r\n[Section \"A\"]\r\n";
    out += "[OptimumScore \"NS 420\"]\r\n";

    // The double-dummy table: declarers N, S, E, W; strains NT, S, H, D, C.
    QByteArray ddTricks;
    QByteArray ddRows;
    static const int kWrittenSeats[4] = {0, 2, 1, 3};
    static const int kWrittenStrains[5] = {4, 0, 1, 2, 3};
    for (int seat : kWrittenSeats) {
        for (int s : kWrittenStrains) {
            // 0 to 13 tricks, so one hexadecimal digit is enough, 13 being "d". The numbers are
            // drawn, not solved from the deal; the same draw feeds both the compact tag and the
            // table row, which keeps the two in agreement.
            const int n = random.Below(14);
            ddTricks += "0123456789abcd"[n];
            ddRows += QByteArray(1, kSeats[seat]) + ' ' + QByteArray(kStrains[s]).leftJustified(2, ' ') + ' '
                + QByteArray::number(n).rightJustified(2, ' ') + "\r\n";
        }
    }
    out += "[DoubleDummyTricks \"" + ddTricks + "\"]\r\n";

    out += QByteArray("[Auction \"") + kSeats[dealer] + "\"]\r\n";
    std::vector<QByteArray> calls;
    // Everyone before the declarer passes: with West dealing and East declaring, West and North
    // pass. No pass is added when the dealer declares.
    for (int seat = dealer; seat != declarer; seat = (seat + 1) % 4)
        calls.push_back("Pass");
    // The doubling "X" is cut off the contract because it is a call of its own in the auction. The
    // "=1=" refers to the Note tag written after the calls.
    calls.push_back(contract.left(contract.size() - (doubled ? 1 : 0)) + (random.Below(2) ? "!" : "") + " =1=");
    if (doubled)
        calls.push_back("X");
    calls.insert(calls.end(), {"Pass", "Pass", "Pass"});
    // Four calls to a line, and the last call ends its line even when the row is short.
    for (std::size_t i = 0; i < calls.size(); ++i)
        out += calls[i] + ((i % 4 == 3 || i + 1 == calls.size()) ? "\r\n" : " ");
    out += "[Note \"1:natural, five or more cards\"]\r\n";
    AppendCommentary(out, random, 40);

    out += QByteArray("[Play \"") + kSeats[leader] + "\"]\r\n";
    // Each row starts with the opening leader's card, whoever led that trick; the reader works out
    // the real order from the winners.
    for (const auto& trick : tricks) {
        for (int k = 0; k < 4; ++k)
            out += CardText(trick[std::size_t((leader + k) % 4)]) + (k == 3 ? "\r\n" : " ");
    }
    AppendCommentary(out, random, 60);
    out += "[OptimumResultTable \"Declarer;Denomination\\2R;Result\\2R\"]\r\n" + ddRows;
}

} // namespace

// The boards share one random stream, so with the same seed a shorter document is the beginning of
// a longer one. Zero boards give just the header lines.
QByteArray GenerateDocument(int boards, std::uint64_t seed)
{
    CSeededRandom random(seed);
    QByteArray out;
    // Only an estimate to spare reallocations; the array still grows if the boards need more.
    out.reserve(qsizetype(boards) * 2800 + 256);
    out += "% PBN 2.1\r\n% EXPORT\r\n%Content-type: text/x-pbn; charset=ISO-8859-1\r\n";
    for (int b = 1; b <= boards; ++b) {
        if (b > 1)
            out += "\r\n";
        AppendBoard(out, random, b);
    }
    return out;
}

QByteArray GenerateLongCommentary(qint64 commentaryBytes, std::uint64_t seed)
{
    CSeededRandom random(seed);
    const QByteArray board = GenerateDocument(1, seed);
    // The commentary after the deal, which every board style shows, grows
    // by the words.
    const qsizetype end = board.indexOf(".}\r\n[Scoring");
    // The cut falls before the full stop and closing brace, so the added words land inside the
    // commentary and the rest of the board follows unchanged.
    QByteArray out = board.left(end);
    out.reserve(board.size() + commentaryBytes + 64);
    // Separators count towards the length, and the last word may run past the mark by less than
    // itself and its separator.
    const qint64 stop = out.size() + commentaryBytes;
    for (int i = 0; out.size() < stop; ++i) {
        out += (i % 14 == 0) ? "\r\n" : " ";
        out += kWords[random.Below(int(std::size(kWords)))];
    }
    out += board.mid(end);
    return out;
}

bool WriteGeneratedDocument(const QString& path, int boards, double* bytes)
{
    // The board count is part of the seed, so documents of different sizes hold different deals.
    const QByteArray text = GenerateDocument(boards, 20240601u + std::uint64_t(boards));
    QFile file(path);
    // A short write counts as failure too, and *bytes is then left untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    if (bytes)
        *bytes = double(text.size());
    return true;
}

int CQuietReporter::MessageBox(const QString& text, unsigned type)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    return DefaultMessageBoxAnswer(type);
}

long StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the whole field name match, not just its beginning. From "VmRSS:   1234 kB"
    // the steps below leave "1234"; a field that is not listed ends in -1.
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

double ThreadSeconds()
{
    timespec now {};
    // Counts the calling thread alone, so work handed to other threads does not show. Only the
    // difference between two calls on the same thread is meaningful.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Takes a copy, so the caller's order survives the sort. At least one value is required: {4, 1, 3,
// 2} gives 2.5 and {5, 1, 3} gives 3.
double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool ResetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

double AllocatedBytes()
{
    // mallinfo2 has size_t fields, where the older mallinfo has int ones that wrap on large heaps.
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

QString BenchTestDataPath(const QString& relative)
{
    const char* root = std::getenv("QV_TESTDATA");
    // A variable that is set but empty counts as unset.
    const QString folder = root && *root ? QString::fromLocal8Bit(root) : QStringLiteral(QV_TESTDATA_DEFAULT);
    return relative.isEmpty() ? folder : folder + u'/' + relative;
}

std::vector<CBenchDeal> ReadList100Deals()
{
    QFile file(BenchTestDataPath(QStringLiteral("dd-oracle/list100.txt")));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    // Captures the dealer, the vulnerability and the deal; the two digits between are checked but
    // not used. The [0-3] classes also keep the table lookups below in range, so widening them
    // means extending the tables. A line starting PBN 1 2 gives dealer East and vulnerability
    // "NS".
    static const QRegularExpression line(QStringLiteral("^PBN ([0-3]) ([0-3]) [0-4] [0-3] \"([^\"]+)\""));
    static const char* const kVul[4] = {"None", "Both", "NS", "EW"};
    std::vector<CBenchDeal> deals;
    // Trimming removes a carriage return left by the split. Lines that do not match are skipped
    // silently.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const auto m = line.match(QString::fromLatin1(raw.trimmed()));
        if (m.hasMatch())
            deals.push_back({QString(QLatin1Char("NESW"[m.captured(1).toInt()])),
                             QString::fromLatin1(kVul[m.captured(2).toInt()]), m.captured(3)});
    }
    return deals;
}

QString DealsDocumentText(const std::vector<CBenchDeal>& deals)
{
    QString text = QStringLiteral("% PBN 2.1\r\n\r\n");
    int number = 1;
    // The number fills %1 first; the three strings then go in with one call, so a percent sign in
    // one of them is not taken for a marker.
    for (const CBenchDeal& d : deals)
        text += QStringLiteral("[Board \"%1\"]\r\n[Dealer \"%2\"]\r\n[Vulnerable \"%3\"]\r\n[Deal \"%4\"]\r\n\r\n")
                    .arg(number++)
                    .arg(d.dealer, d.vulnerable, d.deal);
    return text;
}
