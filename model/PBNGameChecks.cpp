// The checks of one board and the messages they add to a validation report.

#include "model/PBNGame.h"

#include "model/AuctionCheck.h"
#include "model/Cards.h"
#include "model/DealChecks.h"
#include "model/LegalScores.h"
#include "model/PBNTable.h"
#include "model/PlayState.h"
#include "model/Score.h"
#include "model/TextHelpers.h"
#include "model/ValReport.h"
#include "platform/Format.h"

#include <utility>

#include <algorithm>
#include <climits>

namespace {

// Only the ten ASCII digits count. QChar's own digit test would also accept digits of other
// scripts, and SaturatedDecimal would then turn them into wrong values by subtracting u'0'.
bool IsAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// A run of digits as a number that stops at the largest int instead of
// wrapping, so that absurd values from a file stay absurd but defined.
int SaturatedDecimal(QStringView digits)
{
    int value = 0;
    for (QChar ch : digits) {
        const int digit = ch.unicode() - u'0';
        // The test comes before the multiplication, because a signed overflow is undefined. With a
        // 32-bit int, 214748364 followed by 7 gives exactly 2147483647, while 214748364 followed
        // by 8 exceeds the bound of 214748363 and saturates. Once at INT_MAX the value stays there
        // whatever digits follow.
        value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
    }
    return value;
}

// The whole text as digits only (at least one).
bool ReadWholeNumber(QStringView text, int& value)
{
    // The empty text needs its own test, since all_of is true for an empty range. On failure value
    // is left untouched, so callers keep whatever they initialised it with.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), IsAsciiDigit))
        return false;
    value = SaturatedDecimal(text);
    return true;
}

// The whole text as an optional sign and digits.
bool ReadWholeInteger(QStringView text, int& value)
{
    const bool signed_ = !text.isEmpty() && (text[0] == u'-' || text[0] == u'+');
    int magnitude = 0;
    // One sign at most is cut off. "+-5" fails because the rest still holds a sign, and "-" alone
    // fails because the rest is empty.
    if (!ReadWholeNumber(signed_ ? text.mid(1) : text, magnitude))
        return false;
    // The magnitude lies between 0 and INT_MAX, so negating it cannot overflow; the smallest
    // result is -INT_MAX.
    value = signed_ && text[0] == u'-' ? -magnitude : magnitude;
    return true;
}

// A matchpoint cell: digits with an optional fraction, never negative.
bool IsMatchpointValue(QStringView text)
{
    // Digits are counted on both sides of the point together, so "12", "12.5", ".5" and "12." pass
    // while "." alone does not. A second point, as in "1.2.3", stops the scan before the end and
    // fails.
    qsizetype i = 0;
    int digits = 0;
    while (i < text.size() && IsAsciiDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && IsAsciiDigit(text[i]))
            ++i, ++digits;
    }
    return digits > 0 && i == text.size();
}

// A pair number: optional capital letters (a section), then a number of at
// least 1 and nothing after it.
bool IsPairId(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] >= u'A' && text[i] <= u'Z')
        ++i;
    int value = 0;
    // "A12" and "7" pass. "A" fails because no number is left, "A0" because the number is below 1,
    // and "12A" because the rest is not all digits.
    return ReadWholeNumber(text.mid(i), value) && value >= 1;
}

// The head of a note message: "Auction section: ", "Play notes: "; none for
// other tags.
QString SectionHead(int section, const char* part)
{
    if (section == TAG_AUCTION)
        return FormatString("%s %s: ", "Auction", part);
    if (section == TAG_PLAY)
        return FormatString("%s %s: ", "Play", part);
    return QString();
}

// Adds to a counter without passing the largest int.
void AdvanceCounter(int& counter, qsizetype amount)
{
    // The room left is compared with the amount, so the sum is never formed when it would
    // overflow. This needs a counter that is not negative; the cast loses nothing because the
    // amount then fits in the remaining room.
    counter = amount > INT_MAX - counter ? INT_MAX : counter + static_cast<int>(amount);
}

// The backslash-n pairs of an escaped text; other pairs are skipped whole.
qsizetype CountEscapedLineBreaks(QStringView text)
{
    qsizetype count = 0;
    // The loop needs two characters for a pair, so a single backslash at the very end is ignored.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'\\')
            continue;
        if (text[i + 1] == u'n')
            ++count;
        // Stepping over the second character keeps an escaped backslash from being misread: in
        // backslash, backslash, n the first two form a pair and the n is plain text, so nothing is
        // counted.
        ++i;
    }
    return count;
}

// Attaches a report to the play state for one parse; it is detached again
// however the parse ends.
class CPlayReportScope
{
public:
    // Remembers the report that was attached before, so nested scopes unwind in the right order.
    // Only references and pointers are held: both the play state and the report must outlive the
    // scope.
    CPlayReportScope(CPlayState& state, CValReport& report) : m_state(state), m_previous(state.m_pReport)
    {
        m_state.m_pReport = &report;
    }
    ~CPlayReportScope() { m_state.m_pReport = m_previous; }
    // A copy would restore the previous report a second time, possibly after another one had been
    // attached.
    CPlayReportScope(const CPlayReportScope&) = delete;
    CPlayReportScope& operator=(const CPlayReportScope&) = delete;

private:
    CPlayState& m_state;
    CValReport* m_previous;
};

// Re-parses the play with its problems going into the report; the number of
// messages it added.
int ReparsePlayInto(CPBNGame& board, CValReport& report)
{
    // The report may already hold messages of earlier checks, so only the difference in the count
    // tells what this parse added.
    const int before = report.GetCount();
    {
        // The inner block ends the scope right after the parse, so the play state no longer points
        // to the report when the function returns.
        CPlayReportScope scope(*board.GetPlayState(), report);
        board.ReparsePlay();
    }
    return report.GetCount() - before;
}

// One token of the Score tag.
struct CScoreToken
{
    enum Kind { Number, Side, Bad } m_kind;
    QString m_strText;
    // Index into kSideNames for a Side token, -1 for the other kinds.
    int m_nSide = -1;
};

// Cuts a Score value into numbers (an optional sign and digits), the side
// names NS and EW (either case) and anything else.
std::vector<CScoreToken> SplitScoreTokens(QStringView value)
{
    std::vector<CScoreToken> tokens;
    const qsizetype n = value.size();
    // A sign belongs to a number only when a digit follows it directly. The index passed in must
    // be below n, since only the character after it is tested for the end.
    auto signedNumberAt = [&](qsizetype i) {
        return (value[i] == u'+' || value[i] == u'-') && i + 1 < n && IsAsciiDigit(value[i + 1]);
    };
    qsizetype i = 0;
    while (i < n) {
        if (value[i].isSpace()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        CScoreToken::Kind kind = CScoreToken::Bad;
        // Blanks are not needed between tokens: "NS+50EW-50" is cut into "NS", "+50", "EW" and
        // "-50", because the last branch stops wherever a number could start.
        if (IsAsciiDigit(value[i]) || signedNumberAt(i)) {
            ++i;
            while (i < n && IsAsciiDigit(value[i]))
                ++i;
            kind = CScoreToken::Number;
        } else if ((value[i] == u'+' || value[i] == u'-') && (i + 1 == n || value[i + 1].isSpace())) {
            // A sign standing alone becomes a Bad token of its own, so "+ 50" gives "+" and then
            // the number "50".
            ++i;
        } else {
            // The first character is taken unconditionally, which guarantees that each round of
            // the loop moves forward.
            ++i;
            while (i < n && !value[i].isSpace() && !IsAsciiDigit(value[i]) && !signedNumberAt(i))
                ++i;
        }
        CScoreToken token{kind, value.mid(start, i - start).toString(), -1};
        // The whole token must match a side name. "NSX" stays Bad as one piece and is not read as
        // "NS" with something after it.
        if (kind == CScoreToken::Bad) {
            for (int side = 0; side < 2; ++side)
                if (token.m_strText.compare(QLatin1String(kSideNames[side]), Qt::CaseInsensitive) == 0) {
                    token.m_kind = CScoreToken::Side;
                    token.m_nSide = side;
                }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// The Result tag against the declarer and the tricks of the play. Gives the
// tricks for the score check: the Result, or -1 when it is missing or wrong.
bool CheckResultTag(CPBNGame& board, CValReport& report, int declarer, int& tricks)
{
    // Set before the first return, so that every early exit, also the passing one for an empty
    // tag, tells the score check that the tricks are unknown.
    tricks = -1;
    const QString value = board.GetTagValue(TAG_RESULT);
    if (value.isEmpty())
        return true;
    int n = 0;
    // An overlong number saturates at INT_MAX and is therefore caught by the upper limit of 13.
    if (!ReadWholeNumber(QStringView(value).trimmed(), n) || n > 13) {
        report.AddFormat(801, "Incorrect 'Result' tag (%s)\r\n", value);
        return false;
    }
    // A Result counts the declarer's tricks, so a number above 0 means nothing without a declarer.
    // A Result of 0 is let through.
    if (n > 0 && declarer < 0) {
        report.AddFormat(802, "'Result' tag is %d but declarer is not known\r\n", n);
        return false;
    }
    // Without a declarer (a Result of 0) the tricks are counted for EW.
    const int side = declarer >= 0 ? SideOfSeat(declarer) : 1;
    const CPlayState& play = *board.GetPlayState();
    // These counts come from the last parse of the play, so the play has to be parsed before this
    // check; Validate does so.
    const int won = play.m_nTricksWon[side];
    const int lost = play.m_nTricksWon[1 - side];
    bool passed = true;
    // The play may stop before the last trick, so the counts are limits and need not equal the
    // Result. With a Result of 9 the declarer's side may have won up to 9 tricks and lost up to 4;
    // a fifth lost trick contradicts the tag. Both tests run, so both messages can appear.
    if (won > n) {
        report.AddFormat(803, "'Result' tag is %d but tricks won by %s are %d\r\n", n, kSideNames[side], won);
        passed = false;
    }
    if (lost > 13 - n) {
        report.AddFormat(803, "'Result' tag is %d but tricks lost by %s are %d\r\n", n, kSideNames[side], lost);
        passed = false;
    }
    if (passed)
        tricks = n;
    return passed;
}

// The Score tag: side names and scores in turn, each score checked for its
// side. A score without a side name belongs to the declarer's side.
bool CheckScoreTag(CPBNGame& board, CValReport& report, const QString& contract, int declarer, int tricks)
{
    const QString value = board.GetTagValue(TAG_SCORE);
    if (value.trimmed().isEmpty())
        return true;
    // Start allows a side or a number, AfterSide expects a number, AfterScore expects a side. For
    // "NS 420 EW -420" the 420 is checked for side 0 and the -420 for side 1, and the text ends
    // properly in AfterScore. Bad tokens are reported without changing the state.
    enum { Start, AfterSide, AfterScore } state = Start;
    // With no declarer known, a score without a side name is taken for side 0.
    int side = declarer >= 0 ? SideOfSeat(declarer) : 0;
    QString prefix;
    bool named[2] = {};
    bool passed = true;
    auto incorrect = [&](const QString& token) {
        report.AddFormat(821, "'Score' tag: Incorrect token ('%s')", token);
        passed = false;
    };
    for (const CScoreToken& token : SplitScoreTokens(value)) {
        switch (token.m_kind) {
        case CScoreToken::Side:
            // The second of two side names in a row is dropped and the first stays in force: in
            // "NS EW 50" the 50 is checked for NS.
            if (state == AfterSide) {
                incorrect(token.m_strText);
                break;
            }
            // A side named twice is reported; the score after it is still
            // checked for that side.
            if (named[token.m_nSide])
                incorrect(token.m_strText);
            named[token.m_nSide] = true;
            side = token.m_nSide;
            prefix = QString::fromLatin1(kSideNames[side]) + u' ';
            state = AfterSide;
            break;
        case CScoreToken::Number:
            // A second number without a side name between is reported as a token, and its value is
            // not checked.
            if (state == AfterScore) {
                incorrect(token.m_strText);
                break;
            }
            // CheckScore adds its own message, so only the result has to be noted here. The row of
            // -1 and the empty column are not used for this tag.
            if (!board.CheckScore(&report, TAG_SCORE, -1, QString(), token.m_strText, side, prefix, contract, declarer,
                                  tricks))
                passed = false;
            state = AfterScore;
            break;
        case CScoreToken::Bad:
            incorrect(token.m_strText);
            break;
        }
    }
    if (state == AfterSide) {
        report.AddFormat(824, "'Score' tag: Numeric score value missing");
        passed = false;
    }
    return passed;
}

// The OptimumScore tag against the par score of the double-dummy table.
bool CheckOptimumScoreTag(CPBNGame& board, CValReport& report)
{
    const QString value = board.GetTagValue(TAG_OPTIMUMSCORE);
    if (value.trimmed().isEmpty())
        return true;
    QString computed;
    board.UpdateOptimumScore(false, &computed);
    // Without a complete table there is no par to compare with: the tag is
    // kept as the file gave it.
    if (computed.isEmpty())
        return true;
    int ns = 0;
    int ew = 0;
    int parNs = 0;
    int parEw = 0;
    // The two sides' numbers are compared and not the texts, so another way of writing the same
    // par passes. If either text cannot be read, the tag counts as different.
    if (ReadOptimumScoreText(value, ns, ew) && ReadOptimumScoreText(computed, parNs, parEw) && ns == parNs
        && ew == parEw)
        return true;
    report.AddFormat(825, "'OptimumScore' tag: Tag value '%s' differs from computed value '%s'", value, computed);
    return false;
}

} // namespace

// Fills hands with the text of each seat. The hands are also empty after a failure, so the return
// value, not the hands, tells an empty Deal from a wrong one.
bool CPBNGame::SplitDealForCheck(QString (&hands)[4], CValReport* report) const
{
    // An empty Deal gives no cards and nothing to report.
    if (IsDealEmpty()) {
        for (QString& hand : hands)
            hand.clear();
        return true;
    }
    if (GetHandsText(hands))
        return true;
    for (QString& hand : hands)
        hand.clear();
    if (report)
        report->Add(101, FormatString("Incorrect 'Deal' tag (%s)\r\n", GetTagValue(TAG_DEAL)), CValReport::SeverityError);
    return false;
}

// Returns 0 for a good deal, 4 for a hand of the wrong size, 5 for duplicate cards, a wrong
// distribution or unequal hands, or else the parse error of a hand. Without a report it stops at
// the first problem; with one it mostly goes on, to collect the messages of all four hands.
int CPBNGame::CheckDeal(const QString (&hands)[4], int flags, CValReport* report) const
{
    if (IsDealEmpty())
        return 0;

    CCards parsed[4];
    // The checks object works on the same four hands that are read below, so the tests after the
    // loop need every seat to have been parsed through it.
    CDealChecks checks(parsed, report);
    const bool partial = (flags & DEAL_CHECK_PARTIAL) != 0;
    int parseError = 0;
    bool wrongCount = false;
    for (int seat = 0; seat < 4; ++seat) {
        QString text = hands[seat];
        // Partial hands are allowed in the parse whatever the caller asked for; whether the size
        // is acceptable is decided by CheckCardCount, which gets the caller's own choice.
        if (!checks.ParseHand(seat, text, flags | CCards::ParseAllowPartial)) {
            if (!report)
                return parsed[seat].m_nError;
            // When several hands fail, the code of the last one is kept here, while a call without
            // a report gives the code of the first.
            parseError = parsed[seat].m_nError;
        }
        // Sizes are compared with seat 0, which is parsed first. A difference ends the check at
        // once, with or without a report.
        if ((flags & DEAL_CHECK_EQUAL_SIZES) && parsed[seat].m_nCards != parsed[0].m_nCards)
            return 5;
        if (!checks.CheckCardCount(seat, partial)) {
            if (!report)
                return 4;
            wrongCount = true;
        }
    }

    // From here the order fixes which code wins when several problems were found: distribution,
    // then a parse error, then duplicates, then the wrong count.
    const bool duplicate = !checks.CheckDuplicateCards();
    if (duplicate && !report)
        return 5;
    if (!checks.CheckDistribution(partial))
        return 5;
    if (parseError != 0)
        return parseError;
    if (duplicate)
        return 5;
    // A hand of the wrong size fails the check also when it was reported.
    return wrongCount ? 4 : 0;
}

int CPBNGame::CheckContract(CValReport* report, const QString& text) const
{
    // A strain alone is a contract only where the Deal shows part of the cards.
    const int cards = CountDealCards();
    CScore contract;
    const int code = contract.Parse(text, cards > 0 && cards < 52);
    // The parse code serves both as the return value and as the number of the message, so the
    // codes of CScore and those of the report must stay in step.
    if (code != CScore::ParseOk && report)
        report->AddFormat(code, "%s 'Contract' tag (%s)\r\n", code == CScore::ParseNoLevel ? "Incomplete" : "Incorrect",
                          text);
    return code;
}

// Returns the seat from 0 to 3, DECLARER_ABSENT for an empty text, or -1 for a wrong one. Validate
// fails only on -1, so DECLARER_ABSENT must remain a different value.
int CPBNGame::CheckDeclarer(CValReport* report, const QString& text) const
{
    if (text.isEmpty())
        return DECLARER_ABSENT;
    const int seat = text.size() == 1 ? SeatIndexFromChar(text[0]) : -1;
    if (seat >= 0)
        return seat;
    if (report)
        report->AddFormat(401, "Incorrect 'Declarer' tag (%s)\r\n", text);
    return -1;
}

// Returns 0 for an acceptable score, 823 when it does not fit the known contract, and 822 when
// contract or declarer is unknown or unreadable and the score is not a legal one at this
// vulnerability.
int CPBNGame::CheckScoreValue(int score, int side, const QString& contract, int declarer, int tricks) const
{
    // Brings the side to 0 or 1, so that 1 - side below is always the other side.
    side = side != 0 ? 1 : 0;
    CScore parsed;
    if (!contract.isEmpty() && declarer >= 0 && declarer <= 3 && parsed.Parse(contract, false) == CScore::ParseOk) {
        parsed.m_nDeclarer = declarer;
        // Without the number of tricks there is no single right score, so the question is only
        // whether this contract could give it.
        if (tricks < 0)
            return parsed.IsPossibleScore(score, side, this) ? 0 : 823;
        const int declarerSide = SideOfSeat(declarer);
        int expected = parsed.Compute(IsVulnerable(declarerSide), tricks);
        // Compute works for the declarer's side, so the sign is turned for the other one. If the
        // contract earns 420 for NS, the only score accepted for EW is -420.
        if (side != declarerSide)
            expected = -expected;
        return score == expected ? 0 : 823;
    }
    return CLegalScores::IsLegalScore(score, IsVulnerable(side), IsVulnerable(1 - side)) ? 0 : 822;
}

bool CPBNGame::CheckScore(CValReport* report, int tag, int row, const QString& column, const QString& scoreText,
                          int side, const QString& sidePrefix, const QString& contract, int declarer,
                          int tricks) const
{
    side = side != 0 ? 1 : 0;
    int score = 0;
    // A text that is no number is a score no contract gives.
    const int code = ReadWholeInteger(scoreText, score) ? CheckScoreValue(score, side, contract, declarer, tricks) : 822;
    if (code == 0)
        return true;
    if (!report)
        return false;

    const bool table = tag == TAG_SCORETABLE;
    // Rows are counted from 0 inside and from 1 in the message. The row is widened before 1 is
    // added, so the addition cannot overflow an int.
    const QString label = table ? FormatString("Score Table: Row %d, Column '%s'", static_cast<long long>(row) + 1, column)
                                : QStringLiteral("'Score' tag");
    QString text = FormatString("%s: Incorrect score (%s%s)", label, sidePrefix, scoreText);
    // 823 comes only from a contract that could be parsed, so the contract can be named here. The
    // right score is added only when the tricks are known too, as without them it cannot be
    // computed.
    if (code == 823 && declarer >= 0 && declarer <= 3) {
        text += FormatString(" for contract '%s %c'", contract, kSeatLetters[declarer]);
        CScore parsed;
        if (tricks >= 0 && parsed.Parse(contract, false) == CScore::ParseOk) {
            parsed.m_nDeclarer = declarer;
            const int declarerSide = SideOfSeat(declarer);
            const int correct = parsed.Compute(IsVulnerable(declarerSide), tricks);
            text += FormatString(" %s.", parsed.GetResultText(tricks));
            // The table names the declarer's side; the tag names the side
            // the score was given for.
            const int shownSide = table ? declarerSide : side;
            // Suppose NS declare and the right score is 420. A wrong score given for EW in the tag
            // is answered with 'EW -420', the same mistake in the table with 'NS +420'.
            text += FormatString(" Correct score is '%s %+d'.", kSideNames[shownSide],
                                 shownSide == declarerSide ? correct : -correct);
        }
    }
    // The table has its own message numbers: 822 becomes 522 and 823 becomes 523, between the 521
    // and 524 that CheckScoreTable adds itself.
    report->Add(table ? code - 300 : code, text, CValReport::SeverityProblem);
    return false;
}

// Goes through the rows and, within a row, through kColumns, not through the columns as the table
// orders them. A board without a usable table passes, and so do empty cells and columns the table
// does not have.
bool CPBNGame::CheckScoreTable(CValReport* report)
{
    CPBNTable table;
    if (!table.Attach(this, TAG_SCORETABLE))
        return true;
    enum Kind { Skip, PairId, Contract, Declarer, Lead, Result, ScoreNs, ScoreEw, Matchpoints };
    struct CColumnCheck
    {
        const char* name;
        Kind kind;
    };
    // The order matters: Contract, Declarer and Result stand before the scores, and Declarer
    // before Lead, because the later checks use the values collected from the earlier cells of the
    // row.
    static constexpr CColumnCheck kColumns[] = {
        {"Section", Skip},      {"PairId_NS", PairId}, {"PairId_EW", PairId},   {"Contract", Contract},
        {"Declarer", Declarer}, {"Lead", Lead},        {"Result", Result},      {"Score_NS", ScoreNs},
        {"Score_EW", ScoreEw},  {"MP_NS", Matchpoints}, {"MP_EW", Matchpoints}, {"Names_NS", Skip},
        {"Names_EW", Skip},
    };
    int columnIndex[std::size(kColumns)];
    for (std::size_t k = 0; k < std::size(kColumns); ++k)
        columnIndex[k] = kColumns[k].kind == Skip ? -1 : table.FindColumn(QString::fromLatin1(kColumns[k].name));

    // A table without a column specification is one column wide.
    const int columns = std::max(1, static_cast<int>(table.m_columns.size()));
    const int cells = GetTokenCount(TAG_SCORETABLE);
    // Rounds up so that an unfinished last row is checked as well: 14 cells in 5 columns make 3
    // rows.
    const int rows = cells / columns + (cells % columns != 0 ? 1 : 0);
    const bool dealEmpty = IsDealEmpty();
    bool passed = true;
    for (int row = 0; row < rows; ++row) {
        // Declared inside the loop so that a row with a missing or wrong cell does not inherit the
        // values of the row above. A wrong value also leaves these at unknown, and the score is
        // then checked less strictly.
        QString contract;
        int declarer = -1;
        int tricks = -1;
        for (std::size_t k = 0; k < std::size(kColumns); ++k) {
            if (columnIndex[k] < 0)
                continue;
            const QString cell = table.GetCell(row, columnIndex[k]);
            if (cell.isEmpty())
                continue;
            const QString name = QString::fromLatin1(kColumns[k].name);
            bool good = true;
            int value = 0;
            switch (kColumns[k].kind) {
            case Skip:
                break;
            case PairId:
                good = IsPairId(cell);
                break;
            case Contract:
                // No report is passed, because CheckContract would speak of the 'Contract' tag.
                // The wrong cell gets the 521 message below.
                good = CheckContract(nullptr, cell) == CScore::ParseOk;
                if (good)
                    contract = cell;
                break;
            case Declarer:
                good = cell.size() == 1 && SeatIndexFromChar(cell[0]) >= 0;
                if (good)
                    declarer = SeatIndexFromChar(cell[0]);
                break;
            case Lead: {
                const int card = cell.size() == 2 ? ParseCardCode(cell) : CARD_NONE;
                good = card >= 0;
                // The holder of the lead can be tested only when cards are known and the row names
                // a valid declarer. The leader is the next seat, wrapping from 3 to 0.
                if (good && !dealEmpty && declarer >= 0) {
                    const int leader = (declarer + 1) % 4;
                    if (FindCardHolder(CardSuit(card), CardRank(card)) != leader) {
                        if (report)
                            report->AddFormat(524,
                                              "Score Table: Row %d, Column '%s': The opening leader (%c) does not "
                                              "hold the lead card (%s)",
                                              row + 1, name, kSeatLetters[leader], cell);
                        // The cell itself is a valid card, so good stays true and the general
                        // message about an incorrect value is not added as well.
                        passed = false;
                    }
                }
                break;
            }
            case Result:
                good = IsAsciiDigit(cell[0]) && ReadWholeNumber(cell, value) && value <= 13;
                if (good)
                    tricks = value;
                break;
            case ScoreNs:
            case ScoreEw: {
                // Words that may stand in place of a score, in either case. They pass without
                // being compared with the contract.
                static const char* const kNonScores[] = {"Pass", "AVE", "AVE+", "AVE-"};
                if (std::any_of(std::begin(kNonScores), std::end(kNonScores), [&](const char* word) {
                        return cell.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
                    }))
                    break;
                good = ReadWholeInteger(cell, value);
                // CheckScore reports the problem itself. Only passed is cleared, since clearing
                // good would add a second message for the same cell.
                if (good
                    && !CheckScore(report, TAG_SCORETABLE, row, name, cell, kColumns[k].kind == ScoreNs ? 0 : 1,
                                   QString(), contract, declarer, tricks))
                    passed = false;
                break;
            }
            case Matchpoints:
                good = IsMatchpointValue(cell);
                break;
            }
            if (!good) {
                if (report)
                    report->AddFormat(521, "Score Table: Row %d, Column '%s': Incorrect value ('%s')", row + 1, name,
                                      cell);
                passed = false;
            }
        }
    }
    return passed;
}

bool CPBNGame::IsNoteDefined(int number, int section) const
{
    const CPBNTag* tag = section >= 0 ? std::as_const(*this).GetTagRecord(section) : nullptr;
    if (!tag)
        return false;
    for (const auto& note : tag->m_notes) {
        qsizetype digits = 0;
        // The digit count tells a text that begins with a number from one that does not, so a
        // missing number is not mistaken for a match when number is 0.
        if (ParseNoteNumber(note->m_strText, &digits) == number && digits > 0)
            return true;
    }
    return false;
}

// The counterpart of IsNoteDefined: it searches the references attached to the section's tokens,
// not the notes. CheckNotes and CheckNoteLines use the pair to test both directions.
bool CPBNGame::IsNoteReferenced(int number, int section) const
{
    const CPBNTag* tag = section >= 0 ? std::as_const(*this).GetTagRecord(section) : nullptr;
    if (!tag)
        return false;
    for (std::size_t k = 0; k < tag->m_tokens.size(); ++k) {
        qsizetype digits = 0;
        if (ParseNoteNumber(tag->m_tokens.NoteRefAt(k), &digits) == number && digits > 0)
            return true;
    }
    return false;
}

// References must be numbered 1, 2, 3 and so on in the order of the tokens. The expected number
// counts references and does not follow the numbers found, so 1, 3, 2 gives two messages, and
// using note 1 twice is reported because 2 was expected.
bool CPBNGame::CheckNotes(CValReport* report, int section) const
{
    const CPBNTag* tag = section >= 0 ? std::as_const(*this).GetTagRecord(section) : nullptr;
    if (!tag)
        return true;
    const QString head = SectionHead(section, "section");
    bool passed = true;
    int expected = 0;
    for (std::size_t k = 0; k < tag->m_tokens.size(); ++k) {
        const QString ref = tag->m_tokens.NoteRefAt(k).toString();
        if (ref.isEmpty())
            continue;
        int number = 0;
        if (!ReadWholeNumber(ref, number) || number < 1) {
            if (report)
                report->AddFormat(601, "%sThe note reference =%s= is not a positive integer\r\n", head, ref);
            passed = false;
            // A reference that is no positive number does not advance the count, so the next good
            // one is still compared with the number due here.
            continue;
        }
        AdvanceCounter(expected, 1);
        if (number != expected) {
            if (report)
                report->AddFormat(602, "%sExpecting note number %d, found number %d\r\n", head, expected, number);
            passed = false;
        }
        if (!IsNoteDefined(number, section)) {
            if (report)
                report->AddFormat(603, "%sNote number %d is referenced but not defined\r\n", head, number);
            passed = false;
        }
    }
    return passed;
}

QString CPBNGame::GetSectionText(int tag) const
{
    QString text;
    const CPBNTag* record = tag >= 0 ? std::as_const(*this).GetTagRecord(tag) : nullptr;
    if (!record)
        return text;
    for (const auto& note : record->m_notes) {
        // Notes are unescaped and each ends with a line break, which gives the plain lines that
        // SplitNoteEntries cuts up again.
        text += UnescapeTagValue(note->m_strText, true);
        text += QStringLiteral("\r\n");
    }
    return text;
}

// Appends to entries without clearing it. Lines after a numbered line are joined to it until the
// next numbered one: "1: a", "b", "2: c" gives two entries, the first holding "b" after a line
// break. Lines before the first numbered line each become an entry of their own.
void CPBNGame::SplitNoteEntries(std::vector<QString>& entries, const QString& text)
{
    std::vector<QString> joined;
    bool numberedSeen = false;
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QString line = text.mid(start, end - start);
        // Step over one line break: CR LF, CR or LF.
        start = end;
        // Two separate tests take CR LF as one break, while an empty line between two breaks is
        // kept. A break at the very end adds no further entry, because the loop then stops.
        if (start < n && text[start] == u'\r')
            ++start;
        if (start < n && text[start] == u'\n')
            ++start;

        qsizetype digits = 0;
        const int number = ParseNoteNumber(line, &digits);
        // The colon must follow the digits directly, and the size is tested before the index is
        // used. A line starting with "0:" does not open a new entry.
        const bool numbered = digits > 0 && number != 0 && digits < line.size() && line[digits] == u':';
        if (numbered || !numberedSeen || joined.empty()) {
            joined.push_back(line);
            numberedSeen = numberedSeen || numbered;
        } else {
            joined.back() += QStringLiteral("\r\n") + line;
        }
    }
    for (QString& entry : joined) {
        qsizetype size = entry.size();
        // Blanks are cut only at the end of the whole entry, before escaping; those at the end of
        // its inner lines remain.
        while (size > 0 && (entry[size - 1] == u' ' || entry[size - 1] == u'\t'))
            --size;
        entries.push_back(EscapeTagValue(QStringView(entry).left(size)));
    }
}

// The two counters run on from entry to entry, so the caller starts them at 0 and passes the
// entries in order. Entries must be escaped, as SplitNoteEntries gives them, because the line
// count depends on the escaped breaks.
bool CPBNGame::CheckNoteLines(const QString& entry, CValReport* report, int section, int& lineCounter,
                              int& noteCounter, bool checkReferences) const
{
    // An empty entry is an empty line: it is counted and passes.
    AdvanceCounter(lineCounter, 1);
    const int line = lineCounter;
    if (entry.isEmpty())
        return true;
    AdvanceCounter(lineCounter, CountEscapedLineBreaks(entry));

    const QString head = checkReferences ? SectionHead(section, "notes") : QString();
    auto add = [&](int code, const QString& message) {
        if (report)
            report->AddFormat(code, "%sLine %d: %s\r\n", head, line, message);
    };
    qsizetype digits = 0;
    const int number = ParseNoteNumber(entry, &digits);
    if (digits == 0 || number < 1) {
        add(701, QStringLiteral("Does not begin with a valid note number"));
        // Without a number the remaining tests have nothing to work on. The note counter has not
        // moved, so the next entry is still compared with the number due here.
        return false;
    }
    bool passed = true;
    AdvanceCounter(noteCounter, 1);
    if (number != noteCounter) {
        add(702, FormatString("Expecting note number %d, found number %d", noteCounter, number));
        passed = false;
    }
    qsizetype i = digits;
    while (i < entry.size() && entry[i].isSpace())
        ++i;
    if (i == entry.size() || entry[i] != u':') {
        add(703, FormatString("Note number (%d) not followed by a colon", number));
        passed = false;
    }
    if (checkReferences && !IsNoteReferenced(number, section)) {
        add(704, FormatString("Note number (%d) is not referenced", number));
        passed = false;
    }
    return passed;
}

bool CPBNGame::CheckNoteText(CValReport* report, int section) const
{
    std::vector<QString> entries;
    // The entries are made from the rebuilt text of the section, so the lines in the messages are
    // counted within that text, from 1.
    SplitNoteEntries(entries, GetSectionText(section));
    int line = 0;
    int note = 0;
    bool passed = true;
    for (const QString& entry : entries)
        if (!CheckNoteLines(entry, report, section, line, note, true))
            passed = false;
    return passed;
}

// Not const, since it really parses the play again and so renews the play state. Any message the
// parse adds makes the play invalid; the messages themselves are dropped with the scratch report.
bool CPBNGame::IsPlayValid()
{
    CValReport scratch;
    return ReparsePlayInto(*this, scratch) == 0;
}

// Runs every group of checks even after a failure, so one call gathers the problems of the whole
// board. The order is part of the logic: the auction is checked before the play is parsed, and the
// play before the Result is compared with its tricks.
bool CPBNGame::Validate(CValReport& report, bool allowPartialDeal)
{
    bool passed = true;

    // The deal. A Deal that does not split has no hands to count, so its
    // cards are not checked further.
    QString hands[4];
    if (!SplitDealForCheck(hands, &report))
        passed = false;
    else if (CheckDeal(hands, allowPartialDeal ? DEAL_CHECK_PARTIAL : 0, &report) != 0)
        passed = false;

    // Values are compared without the blanks some files put around them.
    const QString contract = GetContractValue();
    if (CheckContract(&report, contract) != CScore::ParseOk)
        passed = false;
    if (CheckDeclarer(&report, GetDeclarerValue()) == -1)
        passed = false;

    // The auction check also derives the contract and declarer.
    if (!CAuctionCheck(this).Check(&report))
        passed = false;
    if (ReparsePlayInto(*this, report) != 0)
        passed = false;
    if (!CheckScoreTable(&report))
        passed = false;
    for (int section : {TAG_AUCTION, TAG_PLAY}) {
        if (!CheckNotes(&report, section))
            passed = false;
        if (!CheckNoteText(&report, section))
            passed = false;
    }

    // The declarer of the Declarer tag, else the one the auction gives; an
    // empty Declarer names nobody.
    const int declarer = GetDeclarerOr(-1);
    // CheckResultTag fills this in for the score check. After a missing or wrong Result it is -1,
    // and the Score tag is then tested only for what the contract could give.
    int tricks = -1;
    if (!CheckResultTag(*this, report, declarer, tricks))
        passed = false;
    if (!CheckScoreTag(*this, report, contract, declarer, tricks))
        passed = false;
    if (!CheckOptimumScoreTag(*this, report))
        passed = false;

    // The derived contract and tricks are added only to a failed report, as help in finding the
    // mistake; they do not change the result.
    if (!passed) {
        QString contractBy = GetContractByText();
        if (!contractBy.isEmpty()) {
            contractBy.replace(u'X', u'x');
            report.Add(901, FormatString("(Information only) Contract=%s\r\n", contractBy), CValReport::SeverityInfo);
        }
        const QString tricksWon = GetPlayState()->GetTricksWonText(false);
        if (!tricksWon.isEmpty())
            report.Add(902, FormatString("(Information only) Tricks %s\r\n", tricksWon), CValReport::SeverityInfo);
    }
    return passed;
}
