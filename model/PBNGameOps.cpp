// Operations on a whole board: rotation by one seat, the contract, declarer,
// result and score derived from the tags and the auction, the double-dummy
// data and the hand evaluation line.

#include "model/PBNGame.h"

#include "model/AuctionCheck.h"
#include "model/Cards.h"
#include "model/DDA.h"
#include "model/PBNGameHost.h"
#include "model/PBNTable.h"
#include "model/PlayState.h"
#include "model/Score.h"
#include "platform/Format.h"

#include <climits>
#include <utility>

namespace {

// The seat tags by seat N, E, S, W: names, then NA and Type.
const int kSeatTags[3][4] = {
    {TAG_NORTH, TAG_EAST, TAG_SOUTH, TAG_WEST},
    {TAG_NORTHNA, TAG_EASTNA, TAG_SOUTHNA, TAG_WESTNA},
    {TAG_NORTHTYPE, TAG_EASTTYPE, TAG_SOUTHTYPE, TAG_WESTTYPE},
};

// The next seat's letter in the case of the given one.
QChar NextSeatLetter(QChar letter)
{
    const QChar next = QLatin1Char(kSeatLetters[(SeatIndexFromChar(letter) + 1) % 4]);
    return letter.isLower() ? next.toLower() : next;
}

// A value that names a side ("NS", "ew", "N-S", padded with blanks) as the
// other side, each letter keeping its case (N and E, S and W exchange); any
// other value as it is.
QString RotateSideValue(const QString& value)
{
    const QString side = value.trimmed().toUpper();
    if (side != u"NS" && side != u"EW" && side != u"N-S" && side != u"E-W")
        return value;
    QString rotated = value;
    for (QChar& ch : rotated) {
        const int seat = SeatIndexFromChar(ch);
        if (seat < 0)
            continue;
        const QChar other = QLatin1Char(kSeatLetters[seat ^ 1]);
        ch = ch.isLower() ? other.toLower() : other;
    }
    return rotated;
}

// Every whole word North, East, South or West (in any case) replaced by the
// next seat's name; a word that starts in lower case is written in lower case.
QString RotateSeatWords(const QString& text)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (!text[i].isLetter()) {
            result += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && text[end].isLetter())
            ++end;
        const QStringView word = QStringView(text).mid(i, end - i);
        int seat = -1;
        for (int s = 0; s < 4 && seat < 0; ++s)
            if (word.compare(QLatin1String(kSeatNames[s]), Qt::CaseInsensitive) == 0)
                seat = s;
        if (seat < 0) {
            result += word;
        } else {
            const QString name = QLatin1String(kSeatNames[(seat + 1) % 4]);
            result += word[0].isLower() ? name.toLower() : name;
        }
        i = end;
    }
    return result;
}

// The tricks of a Result value: a number from 0 to 13 (blanks around it
// allowed), else -1.
int TricksFromResult(const QString& value)
{
    const QString text = value.trimmed();
    if (text.isEmpty() || text.size() > 2)
        return -1;
    int tricks = 0;
    for (QChar ch : text) {
        if (ch < u'0' || ch > u'9')
            return -1;
        tricks = tricks * 10 + (ch.unicode() - u'0');
    }
    return tricks <= 13 ? tricks : -1;
}

// The decimal value of the leading digits of a text, saturating.
int LeadingDigits(QStringView text)
{
    int value = 0;
    for (QChar ch : text) {
        if (ch < u'0' || ch > u'9')
            break;
        const int digit = ch.unicode() - u'0';
        value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
    }
    return value;
}

// A table that does not read whole cannot be stored again through CDDA
// without losing what it holds: its text turns with the seats instead.
void RotateIncompleteDoubleDummy(CPBNGame& game)
{
    // The written order is N, S, E, W, five entries each; the next seat
    // takes each row, so the new text holds the old rows of W, E, N and S.
    const QString tricks = game.GetTagValue(TAG_DOUBLEDUMMYTRICKS).trimmed();
    if (tricks.size() == 20) {
        static const int kFromBlock[4] = {3, 2, 0, 1};
        QString rotated;
        for (int block : kFromBlock)
            rotated += tricks.mid(block * 5, 5);
        game.SetTagValue(TAG_DOUBLEDUMMYTRICKS, rotated, false);
    }

    CPBNTable ort;
    if (!ort.Attach(&game, TAG_OPTIMUMRESULTTABLE))
        return;
    const int column = ort.FindColumn(QStringLiteral("Declarer"));
    if (column < 0)
        return;
    const int columns = ort.m_columns.empty() ? 1 : static_cast<int>(ort.m_columns.size());
    const int rows = (game.GetTokenCount(TAG_OPTIMUMRESULTTABLE) + columns - 1) / columns;
    for (int row = 0; row < rows; ++row) {
        QString declarer = ort.GetCell(row, column);
        if (declarer.isEmpty() || SeatIndexFromChar(declarer[0]) < 0)
            continue;
        declarer[0] = NextSeatLetter(declarer[0]);
        ort.SetCell(row, column, declarer);
        game.m_dwFlags |= QVF_MODIFIED;
    }
}

} // namespace

void CPBNGame::Rotate(bool handsOnly)
{
    // 1. The hands: with the seats, or on their own while the dealer stays.
    if (!handsOnly) {
        for (int tag : {TAG_DEALER, TAG_DEAL}) {
            QString value = GetTagValue(tag);
            if (!value.isEmpty() && SeatIndexFromChar(value[0]) >= 0) {
                value[0] = NextSeatLetter(value[0]);
                SetTagValue(tag, value, false);
            }
        }
    } else if (!IsDealEmpty()) {
        QString hands[4];
        // Rebuilding a Deal that does not read would destroy it; a board whose
        // hands cannot move is left as it is.
        if (!GetHandsText(hands))
            return;
        // The Deal reads, so it starts with a seat letter.
        const int dealer = GetDealerSeat();
        const int first = dealer >= 0 ? dealer : SeatIndexFromChar(GetTagValue(TAG_DEAL)[0]);
        QString deal = QString(QLatin1Char(kSeatLetters[first])) + QLatin1Char(':');
        for (int k = 0; k < 4; ++k) {
            if (k > 0)
                deal += QLatin1Char(' ');
            deal += hands[(first + 3 + k) % 4];
        }
        SetTagValue(TAG_DEAL, deal, false);
        m_dwState &= ~(GS_SINGLE_SUIT | GS_DEAL_CHECKED);
    }

    // 2. The seats named by Declarer (also an irregular "^N"), Auction and Play.
    for (int tag : {TAG_DECLARER, TAG_AUCTION, TAG_PLAY}) {
        QString value = GetTagValue(tag);
        // Declarer's seat letter may stand after blanks (kept as read).
        qsizetype at = 0;
        if (tag == TAG_DECLARER) {
            while (at < value.size() && value[at].isSpace())
                ++at;
            if (at < value.size() && value[at] == u'^')
                ++at;
        }
        if (at < value.size() && SeatIndexFromChar(value[at]) >= 0) {
            value[at] = NextSeatLetter(value[at]);
            SetTagValue(tag, value, false);
        }
    }

    // 3. Players, pairs, vulnerability and hidden seats go with the seats.
    if (!handsOnly) {
        for (const auto& tags : kSeatTags) {
            QString values[4];
            for (int seat = 0; seat < 4; ++seat)
                values[seat] = GetTagValue(tags[seat]);
            for (int seat = 0; seat < 4; ++seat)
                if (tags[seat] < GetTagCount() || !values[(seat + 3) % 4].isEmpty())
                    SetTagValue(tags[seat], values[(seat + 3) % 4], false);
        }
        for (const auto& [ns, ew] : {std::pair{TAG_BIDSYSTEMNS, TAG_BIDSYSTEMEW}, std::pair{TAG_PAIRNS, TAG_PAIREW}}) {
            const QString nsValue = GetTagValue(ns);
            const QString ewValue = GetTagValue(ew);
            if (nsValue == ewValue)
                continue;
            SetTagValue(ns, ewValue, false);
            SetTagValue(ew, nsValue, false);
        }
        SetTagValue(TAG_VULNERABLE, RotateSideValue(GetTagValue(TAG_VULNERABLE)), false);
        const QString hidden = GetTagValue(TAG_HIDDEN);
        if (!hidden.isEmpty()) {
            // A leading "#" or "##" is the inheritance mark of the value,
            // not a seat: it stays in front of the turned seats.
            qsizetype marks = 0;
            while (marks < 2 && marks < hidden.size() && hidden[marks] == u'#')
                ++marks;
            QString rotated = hidden.left(marks);
            for (QChar ch : QStringView(hidden).mid(marks))
                if (SeatIndexFromChar(ch) >= 0)
                    rotated += QLatin1Char(kSeatLetters[(SeatIndexFromChar(ch) + 1) % 4]);
            SetTagValue(TAG_HIDDEN, rotated, false);
        }
    }

    // 4. The result's sides. The optimum score moves to the other side with
    // the hands; when only the hands move and one side alone is vulnerable,
    // the par of the new board is another one, and without a double-dummy
    // table (step 6 recomputes it from one) it cannot be carried over.
    const QString score = GetTagValue(TAG_SCORE);
    if (!score.isEmpty())
        SetTagValue(TAG_SCORE, SwapOptimumScoreSides(score), false);
    const QString optimum = GetTagValue(TAG_OPTIMUMSCORE);
    if (!optimum.isEmpty()) {
        if (!handsOnly || IsVulnerable(0) == IsVulnerable(1))
            SetTagValue(TAG_OPTIMUMSCORE, SwapOptimumScoreSides(optimum), false);
        else
            ClearTags({TAG_OPTIMUMSCORE}, true);
    }

    // 5. Seat names in the commentary of the known tags.
    for (int i = 0; i < TAG_KNOWN_COUNT && i < GetTagCount(); ++i) {
        CPBNTag* tag = ExistingTag(i);
        if (!tag || tag->m_strCommentary.isEmpty())
            continue;
        const QString rotated = RotateSeatWords(tag->m_strCommentary);
        if (rotated != tag->m_strCommentary) {
            tag->m_strCommentary = rotated;
            m_dwFlags |= QVF_MODIFIED;
        }
    }

    // 6. The double-dummy table turns with the seats.
    CDDA table;
    if (ReadDoubleDummyTable(table)) {
        table.Rotate();
        SetDoubleDummy(&table);
    } else {
        RotateIncompleteDoubleDummy(*this);
    }

    // 7. Contract and play follow the new seats.
    DeriveContract();
    ReparsePlay();
}

int CPBNGame::DeriveContract()
{
    QString contract;
    QString declarer;
    CAuctionCheck(this).ParseAuction(contract, declarer);
    return SetDerivedContract(contract, declarer);
}

int CPBNGame::SetDerivedContract(const QString& contract, QStringView declarer)
{
    m_strDerivedContract = contract;
    m_nDerivedDeclarer = static_cast<std::int8_t>(declarer.isEmpty() ? -1 : SeatIndexFromChar(declarer[0]));
    m_nContractStrain = -1;
    return m_nDerivedDeclarer;
}

void CPBNGame::ParseContract(int* level, int* strain, int* doubling, int* declarer, bool emptyIsNoTrump)
{
    // Views of the stored values, as GetContractValue and GetDeclarerValue
    // read them: nothing is copied.
    QStringView contract = GetTagView(TAG_CONTRACT).trimmed();
    const QStringView declarerTag = GetTagView(TAG_DECLARER).trimmed();
    int seat = declarerTag.isEmpty() ? -1 : SeatIndexFromChar(declarerTag[0]);
    if (contract.isEmpty() || seat < 0) {
        if (m_strDerivedContract.isEmpty())
            DeriveContract();
        if (contract.isEmpty())
            contract = m_strDerivedContract.View();
        if (seat < 0)
            seat = m_nDerivedDeclarer;
    }

    const int contractStrain = StrainFromCallText(contract);
    m_nContractStrain = contractStrain;
    if (level)
        *level = LeadingDigits(contract);
    if (strain)
        *strain = contract.isEmpty() && !emptyIsNoTrump ? -1 : contractStrain;
    if (doubling) {
        int count = 0;
        for (QChar ch : std::as_const(contract))
            if ((ch == u'X' || ch == u'x') && count < 2)
                ++count;
        *doubling = count;
    }
    if (declarer)
        *declarer = seat;
}

QString CPBNGame::GetContractText(bool emptyIsNoTrump)
{
    int level = 0;
    int strain = -1;
    int doubling = 0;
    ParseContract(&level, &strain, &doubling, nullptr, emptyIsNoTrump);
    QString text;
    if (level > 0) {
        text = QString::number(level);
    } else if (strain < 0) {
        // Pass, or a text that is no contract: shown as it stands.
        const QString contract = GetTagValue(TAG_CONTRACT);
        return contract.isEmpty() ? m_strDerivedContract : contract;
    }
    if (strain == 4)
        text += QStringLiteral("NT");
    else if (strain >= 0)
        text += QLatin1Char(kSuitLetters[strain]);
    text += QString(doubling, QLatin1Char('X'));
    return text;
}

QString CPBNGame::GetContractByText() const
{
    QString text = m_strDerivedContract;
    if (m_nDerivedDeclarer >= 0 && m_nDerivedDeclarer <= 3)
        text += FormatString(" by %c", kSeatLetters[m_nDerivedDeclarer]);
    return text;
}

int CPBNGame::GetDeclarerOr(int seat)
{
    int strain = -1;
    int declarer = -1;
    ParseContract(nullptr, &strain, nullptr, &declarer, true);
    if (declarer >= 0)
        return declarer;
    return strain != -1 ? seat : -1;
}

QString CPBNGame::GetDeclarerText()
{
    int declarer = -1;
    ParseContract(nullptr, nullptr, nullptr, &declarer, true);
    return declarer >= 0 ? QString(QLatin1Char(kSeatLetters[declarer])) : QString();
}

void CPBNGame::DeriveResultAndScore(int tricksPlaced)
{
    ::DeriveResultAndScore(*this, tricksPlaced, nullptr);
}

void DeriveResultAndScore(CPBNGame& board, int tricksPlaced, const CCards (*dealt)[4])
{
    const bool resultEmpty = board.GetTagValue(TAG_RESULT).isEmpty();
    if (!(resultEmpty ? tricksPlaced >= 13 : board.GetTagValue(TAG_SCORE).isEmpty()))
        return;
    if (board.m_strDerivedContract.isEmpty())
        board.DeriveContract();
    // A play state made here only to count the tricks is not kept: the
    // board is marked parsed and makes it again when it is first asked for.
    // An import derives board after board: one state of the thread's serves
    // them all, rather than each board allocating and freeing its own.
    thread_local std::unique_ptr<CPlayState> spare;
    std::unique_ptr<CPlayState>& state = board.m_pPlayState;
    struct CDropMadeState {
        std::unique_ptr<CPlayState>& state;
        bool made;
        ~CDropMadeState()
        {
            if (made)
                spare = std::move(state);
        }
    } dropMadeState{state, state == nullptr};
    // A reader that holds the hands it read passes them: the play is
    // replayed from them without reading the Deal's text again.
    const auto parse = [&board, &state, dealt] {
        if (dealt)
            state->ParsePlay(*dealt);
        else
            state->ParsePlay();
        board.m_dwState |= GS_PLAY_PARSED;
    };
    if (!state) {
        // A state made here is parsed: the board either promises a parsed
        // state or asks for one below.
        if (spare) {
            state = std::move(spare);
            state->Reset(&board);
        } else {
            state = std::make_unique<CPlayState>(&board);
        }
        parse();
    } else if (!(board.m_dwState & GS_PLAY_PARSED)) {
        parse();
    }
    int declarer = -1;
    board.ParseContract(nullptr, nullptr, nullptr, &declarer, true);
    if (declarer < 0)
        return;
    const int side = SideOfSeat(declarer);

    int tricks = -1;
    if (resultEmpty) {
        // Only a play whose every trick has a winner tells the result.
        const CPlayState& play = *state;
        if (play.m_nTricksWon[0] + play.m_nTricksWon[1] != 13)
            return;
        tricks = play.m_nTricksWon[side];
        // A trick count is a common text, held once for every board.
        const QString result = QString::number(tricks);
        const int common = CommonTokenIndex(result);
        board.SetTagValue(TAG_RESULT, common >= 0 ? CommonTokenText(common) : result, true);
    } else {
        tricks = TricksFromResult(board.GetTagValue(TAG_RESULT));
    }
    if (tricks < 0 || !board.GetTagValue(TAG_SCORE).isEmpty())
        return;

    // Only a contract of level 1 to 7 in a strain has a score.
    QString contract = board.GetContractValue();
    if (contract.isEmpty())
        contract = board.m_strDerivedContract;
    CScore score;
    if (score.Parse(contract, false) != CScore::ParseOk || !score.m_bHasLevel)
        return;
    score.m_nDeclarer = declarer;
    const int points = score.Compute(board.IsVulnerable(side), tricks);
    // "NS +420", "EW -100": made at its size, as it is kept with the board.
    const QString number = QString::number(points);
    QString text;
    text.reserve(4 + number.size());
    text += QLatin1String(kSideNames[side]);
    text += QLatin1Char(' ');
    if (points >= 0)
        text += QLatin1Char('+');
    text += number;
    board.SetTagValue(TAG_SCORE, text, true);
}

QString CPBNGame::GetHandEvaluationText(int seat, const QString& separator) const
{
    if (seat < 0 || seat > 3)
        return QString();
    CCards hands[4];
    GetHands(hands);
    const CCards& hand = hands[seat];
    if (hand.m_nCards < 13)
        return QString();

    struct CItem {
        int method;
        const char* label;
        bool halves;
    };
    static const CItem kItems[] = {
        {CCards::EvalHCP, "HCP", false},
        {CCards::EvalLength, "Length Points", false},
        {CCards::EvalShortage, "Shortage Points", false},
        {CCards::EvalSupport, "Support Points", false},
        {CCards::EvalZar, "Zar Points", false},
        {CCards::EvalControls, "Controls", false},
        {CCards::EvalQuickTricks, "Quick Tricks", true},
        {CCards::EvalLosers, "Losers", true},
    };
    CPBNGameHost* host = CPBNGameHost::Current();
    const bool zar = host && host->IsZarEvalOn();

    QString text;
    bool first = true;
    for (const CItem& item : kItems) {
        if (item.method == CCards::EvalZar && !zar)
            continue;
        const int value = hand.Evaluate(item.method);
        QString number;
        bool one = false;
        if (!item.halves) {
            number = FormatString("%2d", value);
            one = value == 1;
        } else if (value == 1) {
            number = QStringLiteral(" \u00BD");
            one = true;
        } else {
            number = FormatString("%2d", value / 2);
            if (value % 2 != 0)
                number += QChar(0x00BD);
            one = value == 2;
        }
        QString label = QLatin1String(item.label);
        if (one && label.endsWith(u's'))
            label.chop(1);
        if (!first)
            text += separator;
        first = false;
        text += number + QLatin1Char(' ') + label;
    }
    return text;
}

bool CPBNGame::SetDoubleDummy(const CDDA* table)
{
    if (table && table->IsComplete()) {
        CDDA stored;
        if (ReadDoubleDummyTable(stored) && stored.FormatTricks() == table->FormatTricks())
            return UpdateOptimumScore(true);
        SetTagValue(TAG_DOUBLEDUMMYTRICKS, table->FormatTricks(), true);
        table->WriteOptimumResultTable(*this);
        UpdateOptimumScore(true);
        return true;
    }
    // The optimum score was worked out from the table being removed; with no
    // table stored it stays as the file gave it.
    const bool hadTable =
        !GetTagValue(TAG_DOUBLEDUMMYTRICKS).isEmpty() || GetTokenCount(TAG_OPTIMUMRESULTTABLE) > 0;
    ClearTags({TAG_DOUBLEDUMMYTRICKS, TAG_OPTIMUMRESULTTABLE}, false);
    if (hadTable)
        ClearTags({TAG_OPTIMUMSCORE}, true);
    return true;
}
