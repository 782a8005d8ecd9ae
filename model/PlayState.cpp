#include "model/PlayState.h"

#include "model/AuctionCheck.h"
#include "model/CardSelection.h"
#include "model/PBNGame.h"
#include "model/PlayAnalysis.h"
#include "model/Score.h"
#include "model/ValReport.h"
#include "platform/Format.h"

#include <algorithm>
#include <climits>

namespace {

// The Play section's tokens as stored, read without making token objects;
// an empty list for a board that counts no Play tag.
const CPBNTokenList& PlayTokens(const CPBNGame& board)
{
    static const CPBNTokenList none;
    const CPBNTag* tag = board.GetTagRecord(TAG_PLAY);
    return tag ? tag->m_tokens : none;
}

// Seat and column arithmetic: a difference of seats is taken modulo 4 into 0-3.
int Mod4(int value)
{
    return ((value % 4) + 4) % 4;
}

// Presence bits by column.
const std::uint8_t kColumnBits[4] = {8, 4, 2, 1};

// The column to play next for the presence pattern of a row whose cards were
// played one after another; -1 for an empty row, a complete one and the
// patterns 5 and 10, whose cards are not consecutive.
const int kNextColumn[16] = {-1, 0, 3, 0, 2, -1, 3, 0, 1, 1, -1, 1, 2, 2, 3, -1};

QString LowerSuitName(int suit)
{
    return QString::fromLatin1(kStrainNames[suit]).toLower();
}

QString SeatName(int seat)
{
    return QString::fromLatin1(kSeatNames[seat]);
}

// Four hands of thirteen known cards that together are the whole pack, as a
// parse of their text leaves them (no error, no unknown card).
bool IsCompleteDeal(const CCards (&hands)[4])
{
    unsigned pack[4] = {};
    for (const CCards& hand : hands) {
        if (hand.m_nCards != 13 || hand.m_nError != CCards::ErrorNone || !hand.m_strError.isEmpty())
            return false;
        for (int suit = 0; suit < 4; ++suit) {
            if (hand.m_nUnknown[suit] != 0)
                return false;
            pack[suit] |= hand.m_suits[suit];
        }
    }
    return std::all_of(std::begin(pack), std::end(pack), [](unsigned suit) { return suit == (1u << 13) - 1; });
}

// A Deal that gives some but not all 52 cards.
bool HoldsPartialDeal(const CPBNGame& board)
{
    const int count = board.CountDealCards();
    return count > 0 && count < 52;
}

bool IsPlusToken(QStringView text)
{
    return text == u"+";
}

// "*" ends a play early; it takes no column.
bool IsStopToken(QStringView text)
{
    return text == u"*";
}

// A real card of the Play section: exactly a suit letter and a rank letter.
int PlayedCardCode(QStringView text)
{
    return text.size() == 2 ? ParseCardCode(text) : CARD_NONE;
}

} // namespace

CPlayState::CPlayState(CPBNGame* board)
{
    Reset(board);
}

void CPlayState::Reset(CPBNGame* board)
{
    m_pBoard = board;
    m_pReport = nullptr;
    m_bPlus = 0;
    m_nNextPlayer = -1;
    m_nStatus = StatusNoLeader;
    m_nCurrentTrick = -1;
    m_nAnalysisState = 0;
    m_strContract.clear();
    m_strDeclarer.clear();
    m_nTricksWon[0] = m_nTricksWon[1] = 0;
    m_nTricksAnnounced[0] = m_nTricksAnnounced[1] = -1;
    // A reset board shows no play of its former content.
    for (CCards& hand : m_hands)
        hand = CCards();
    for (CTrick& trick : m_tricks)
        trick = CTrick();
    m_nOpeningLeader = -1;
    m_nFirstColumnSeat = -1;
    m_nSuitLed = -1;
    m_nCellsRead = 0;
    m_nTokensRead = 0;
}

void CPlayState::ReportError(int code, const QString& message, int trickIndex)
{
    if (!m_pReport)
        return;
    QString text;
    if (trickIndex >= 0)
        text = FormatString("Trick %2d: ", trickIndex + 1);
    text += message;
    text += QStringLiteral("\r\n");
    m_pReport->Add(code, text, CValReport::SeverityProblem);
}

void CPlayState::RemovePlayedCards()
{
    if (!m_pBoard)
        return;
    // The texts are read as stored: a compact section stays compact.
    const CPBNTokenList& tokens = PlayTokens(*m_pBoard);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const int card = PlayedCardCode(tokens.TextAt(i));
        if (card < 0)
            continue;
        for (CCards& hand : m_hands) {
            if (hand.RemoveCard(CardSuit(card), CardRank(card)))
                break;
        }
    }
}

void CPlayState::ParsePlay()
{
    ParsePlayWith(nullptr);
}

void CPlayState::ParsePlay(const CCards (&dealt)[4])
{
    ParsePlayWith(&dealt);
}

void CPlayState::ParsePlayWith(const CCards (*dealt)[4])
{
    s_playChangeCount.fetch_add(1, std::memory_order_acq_rel);
    m_bPlus = 0;
    m_nCurrentTrick = -1;
    m_nAnalysisState = 0;
    // Whatever an earlier parse found goes, also when this one stops early.
    for (CTrick& trick : m_tricks)
        trick = CTrick();
    for (auto& row : m_tokenOfCell)
        std::fill(std::begin(row), std::end(row), -1);
    m_nCellsRead = 0;
    m_nTokensRead = 0;
    m_nTricksWon[0] = m_nTricksWon[1] = 0;
    m_nSuitLed = -1;
    m_nOpeningLeader = -1;
    m_nFirstColumnSeat = -1;
    m_nNextPlayer = -1;
    m_strContract.clear();
    m_strDeclarer.clear();
    if (!m_pBoard) {
        m_nStatus = StatusNoLeader;
        return;
    }
    m_pBoard->m_dwState |= GS_PLAY_PARSED;

    // The hands as dealt. A complete deal the caller read is taken as it
    // stands: it passes every check of the Deal's text. Any other Deal is
    // read from its text, unknown cards allowed ("S-" then plays one).
    const bool complete = dealt && IsCompleteDeal(*dealt);
    if (complete)
        std::copy(std::begin(*dealt), std::end(*dealt), std::begin(m_hands));
    else if (!ReadDealtHands()) {
        m_nStatus = StatusDealInvalid;
        RemovePlayedCards();
        return;
    }
    CCards startHands[4];
    std::copy(std::begin(m_hands), std::end(m_hands), std::begin(startHands));

    m_strContract = m_pBoard->GetContractValue();
    m_strDeclarer = m_pBoard->GetDeclarerValue();
    if (m_strContract.isEmpty() || m_strDeclarer.isEmpty()) {
        QString contract;
        QString declarer;
        CAuctionCheck(m_pBoard).ParseAuction(contract, declarer);
        if (m_strContract.isEmpty())
            m_strContract = contract;
        if (m_strDeclarer.isEmpty())
            m_strDeclarer = declarer;
    }
    // Only a suit contract has trumps: no trump and a pass never trump.
    const int strain = StrainFromCallText(m_strContract);
    const int trump = strain >= 0 && strain <= 3 ? strain : -1;

    const int declarer = m_strDeclarer.isEmpty() ? -1 : SeatIndexFromChar(m_strDeclarer[0]);
    m_nOpeningLeader = declarer >= 0 ? (declarer + 1) % 4 : -1;

    if (m_pBoard->GetTokenCount(TAG_PLAY) == 0) {
        m_nFirstColumnSeat = m_nOpeningLeader;
    } else {
        const QString playSeat = m_pBoard->GetTagValue(TAG_PLAY);
        m_nFirstColumnSeat = playSeat.isEmpty() ? -1 : SeatIndexFromChar(playSeat[0]);
        if (!complete && HoldsPartialDeal(*m_pBoard)) {
            // A partial deal is often a problem that starts in mid-play.
            m_nOpeningLeader = m_nFirstColumnSeat;
        } else if (m_nOpeningLeader < 0) {
            m_nOpeningLeader = m_nFirstColumnSeat;
        } else if (m_nOpeningLeader != m_nFirstColumnSeat) {
            const char* source = !m_pBoard->GetDeclarerValue().isEmpty() ? "Declarer field"
                : !m_pBoard->GetTagValue(TAG_AUCTION).isEmpty()                 ? "auction"
                                                                                 : nullptr;
            if (source)
                ReportError(501,
                            FormatString("[Play \"%s\"] incorrect: Opening leader should be \"%c\" according to the %s",
                                         playSeat, kSeatLetters[m_nOpeningLeader], source),
                            -1);
        }
    }

    if (m_nFirstColumnSeat < 0) {
        m_nStatus = StatusNoLeader;
        RemovePlayedCards();
        return;
    }

    WalkPlay(startHands, trump);
    OrderAndNextPlayer();
}

bool CPlayState::ReadDealtHands()
{
    QString texts[4];
    const bool split = m_pBoard->GetHandsText(texts);
    for (int seat = 0; seat < 4; ++seat)
        m_hands[seat].Parse(texts[seat], CCards::ParseAllowPartial);
    // A Deal that does not split is as invalid as one whose hands are wrong.
    return (split || m_pBoard->IsDealEmpty())
        && m_pBoard->CheckDeal(texts, DEAL_CHECK_PARTIAL | DEAL_CHECK_EQUAL_SIZES, nullptr) == 0;
}

// Reads the Play tokens into the rows, takes the cards from the hands, finds
// each complete row's winner and counts the tricks.
void CPlayState::WalkPlay(const CCards (&startHands)[4], int trump)
{
    int row = 0;
    int column = 0;
    int leader = 0;     // the first column leads the first row
    bool beyond = false;
    QString beyondText;

    // The tokens are read as stored: a compact section (plain cards, as
    // most files and every LIN file give them) makes no token objects.
    const CPBNTokenList& tokens = PlayTokens(*m_pBoard);
    const int count = static_cast<int>(std::min<std::size_t>(tokens.size(), INT_MAX));
    for (int i = 0; i < count; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // A view of the stored text: no string is made for a token.
        const QStringView text = tokens.TextAt(k);
        if (IsStopToken(text))
            continue;
        // Thirteen rows are the whole play: nothing beyond them is stored or
        // taken from the hands.
        if (row >= 13) {
            if (!beyond) {
                beyond = true;
                beyondText = text.toString();
            }
            continue;
        }

        const int seat = (m_nFirstColumnSeat + column) % 4;
        CCards& hand = m_hands[seat];
        int card = CARD_NONE;
        if (IsPlusToken(text)) {
            if (m_bPlus)
                ReportError(502, QStringLiteral("+: Duplicated"), row);
            m_bPlus = 1;
        } else if (text == u"-") {
            // Not played, or not known.
        } else if (text.size() == 2 && text[1] == u'-' && SuitIndexFromChar(text[0]) >= 0) {
            // A small card of the suit: an unknown one when the hand has
            // unknown cards there, else its lowest card.
            const int suit = SuitIndexFromChar(text[0]);
            if (hand.m_nUnknown[suit] > 0) {
                card = CARD_SPOT;
            } else if (hand.m_nSuitCount[suit] > 0) {
                for (int rank = 0; rank < 13; ++rank) {
                    if (hand.HasCard(suit, rank)) {
                        card = CardCode(suit, rank);
                        break;
                    }
                }
            } else {
                ReportError(503, FormatString("%s: %s has no %ss remaining", text, SeatName(seat), LowerSuitName(suit)),
                            row);
            }
        } else {
            card = PlayedCardCode(text);
            if (card < 0)
                ReportError(504, FormatString("%s: Incorrect token", text), row);
        }

        if (card >= 0) {
            if (!hand.RemoveCard(CardSuit(card), CardRank(card))) {
                const bool had = startHands[seat].HasCard(CardSuit(card), CardRank(card));
                ReportError(had ? 506 : 505,
                            FormatString("%s: %s %s", text, SeatName(seat), had ? "played it previously" : "never had it"),
                            row);
            }
            if (column == leader)
                m_nSuitLed = CardSuit(card);
        }

        CTrick& trick = m_tricks[row];
        trick.m_cards[column] = card;
        trick.m_notes[column] = ParseNoteNumber(tokens.NoteRefAt(k));
        m_tokenOfCell[row][column] = i;
        if (++column < 4)
            continue;

        // The row is complete: find its winner.
        int winner = -1;
        const int led = trick.m_cards[leader];
        if (led >= 0) {
            const int suitLed = CardSuit(led);
            m_nSuitLed = suitLed;
            int best = leader;
            bool trumped = false;
            winner = leader;
            for (int j = 0; j < 4; ++j) {
                const int played = trick.m_cards[j];
                if (played < 0) {
                    winner = -1;
                    break;
                }
                const int bestRank = CardRank(trick.m_cards[best]);
                if (CardSuit(played) != suitLed) {
                    const int holder = (m_nFirstColumnSeat + j) % 4;
                    const int left = m_hands[holder].SuitLength(suitLed);
                    if (left > 0)
                        ReportError(507,
                                    FormatString("%s: Revoke: %s has %d %s%s", CardCodeToString(played), SeatName(holder),
                                                 left, LowerSuitName(suitLed), left == 1 ? "" : "s"),
                                    row);
                    // Every trump played to a side suit competes; the highest wins.
                    if (CardSuit(played) == trump && (!trumped || CardRank(played) > bestRank)) {
                        best = j;
                        trumped = true;
                    }
                } else if (!trumped && CardRank(played) > bestRank) {
                    best = j;
                }
            }
            if (winner >= 0)
                winner = best;
        }
        trick.m_nWinner = winner;
        if (winner >= 0) {
            leader = winner;
            ++m_nTricksWon[SideOfSeat((m_nFirstColumnSeat + winner) % 4)];
        }
        m_nSuitLed = -1;
        ++row;
        column = 0;
    }

    m_nCellsRead = row * 4 + column;
    m_nTokensRead = count;
    if (beyond)
        ReportError(508, FormatString("Play section: %s: Play does not end after 13 tricks", beyondText), -1);

    // Cells after the last token were never written since the reset; only
    // the presence bytes are left to compute.
    for (CTrick& trick : m_tricks) {
        trick.m_presence = 0;
        for (int j = 0; j < 4; ++j)
            if (trick.m_cards[j] >= 0)
                trick.m_presence = static_cast<std::uint8_t>(trick.m_presence | kColumnBits[j]);
    }
}

// Checks the order of the cards in each row and finds the trick in progress
// and the seat to play next.
void CPlayState::OrderAndNextPlayer()
{
    int leader = Mod4(m_nOpeningLeader - m_nFirstColumnSeat);
    int toPlay = leader;
    int complete = 0;
    for (int j = 0; j < 13; ++j) {
        const CTrick& trick = m_tricks[j];
        for (int n = 1; n < 4; ++n) {
            const int col = (leader + n) % 4;
            const int before = (leader + n - 1) % 4;
            if (trick.m_cards[col] >= 0 && trick.m_cards[before] < 0)
                ReportError(509, FormatString("%s: Play out of sequence", CardCodeToString(trick.m_cards[col])), j);
        }
        if (trick.m_presence == 15) {
            ++complete;
            if (trick.m_nWinner >= 0)
                leader = trick.m_nWinner;
            toPlay = leader;
            m_nCurrentTrick = j + 1;
        } else if (kNextColumn[trick.m_presence] >= 0) {
            m_nCurrentTrick = j;
            const int led = trick.m_cards[leader];
            m_nSuitLed = led >= 0 ? CardSuit(led) : -1;
            toPlay = kNextColumn[trick.m_presence];
        }
    }
    if (complete == 13) {
        m_nNextPlayer = -1;
        m_nStatus = StatusComplete;
    } else {
        m_nNextPlayer = (m_nFirstColumnSeat + toPlay) % 4;
        m_nStatus = StatusInProgress;
    }
}

QString CPlayState::GetTricksWonText(bool force) const
{
    if (!force && m_nTricksWon[0] == 0 && m_nTricksWon[1] == 0)
        return QString();
    return FormatString("Won %s=%d %s=%d", kSideNames[0], m_nTricksWon[0], kSideNames[1], m_nTricksWon[1]);
}

void CPlayState::AnnounceTricksWon(bool flag)
{
    bool changed = false;
    for (int side = 0; side < 2; ++side)
        if (m_nTricksWon[side] != 0 && m_nTricksWon[side] != m_nTricksAnnounced[side])
            changed = true;
    if (!changed)
        return;
    CPlayStateHost& host = CPlayStateHost::Current();
    host.CloseValidationReport();
    const bool inPlay = flag && m_nTricksWon[0] + m_nTricksWon[1] < 13;
    host.ShowMessage(GetTricksWonText(false), inPlay ? 1 : 3);
    m_nTricksAnnounced[0] = m_nTricksWon[0];
    m_nTricksAnnounced[1] = m_nTricksWon[1];
}

bool CPlayState::IsCardPlayable(const CCardSelection& selection) const
{
    if (!selection.m_bSelected || !m_pBoard)
        return false;
    const int seat = selection.m_nSeat;
    const int card = selection.m_nCard;
    if (seat < 0 || seat > 3 || card < 0 || card > 51)
        return false;
    // A partial deal whose play has not started may start with any card.
    const int dealt = m_pBoard->CountDealCards();
    if (dealt == 0 || dealt == 52 || m_pBoard->GetTokenCount(TAG_PLAY) > 0) {
        if (seat != m_nNextPlayer)
            return false;
        if (m_nCurrentTrick >= 0 && m_nCurrentTrick < 13 && m_nSuitLed >= 0
            && m_hands[seat].SuitLength(m_nSuitLed) > 0 && CardSuit(card) != m_nSuitLed)
            return false;
    }
    return m_hands[seat].HasCard(CardSuit(card), CardRank(card));
}

bool CPlayState::OnCardSelected(const CCardSelection& selection, bool flag)
{
    if (selection.m_nPlayable != 1 || !m_pBoard)
        return false;
    const int card = selection.m_nCard;
    if (card < 0 || card > 51)
        return false;
    // The columns below come from the last parse, which must match the board.
    if (!(m_pBoard->m_dwState & GS_PLAY_PARSED)) {
        ParsePlay();
        if (!IsCardPlayable(selection))
            return false;
    }

    int column = 0;
    if (m_pBoard->GetTokenCount(TAG_PLAY) == 0) {
        const int leading = HoldsPartialDeal(*m_pBoard) ? m_pBoard->FindCardHolder(CardSuit(card), CardRank(card))
                                                        : m_nOpeningLeader;
        if (leading < 0)
            return false;
        // The leading seat becomes the Play tag's seat, so it plays column 0.
        m_pBoard->SetTagChar(TAG_PLAY, QLatin1Char(kSeatLetters[leading]));
    } else {
        if (m_nNextPlayer < 0 || m_nFirstColumnSeat < 0)
            return false;
        column = Mod4(m_nNextPlayer - m_nFirstColumnSeat);
    }

    for (int row = 0; row < 13; ++row) {
        if (m_tricks[row].m_cards[column] != CARD_NONE)
            continue;
        CPBNToken* token = m_pBoard->GetToken(TAG_PLAY, TokenIndexOfCell(row, column), true);
        if (!token)
            return false;
        token->m_strText = CardCodeToString(card);
        ParsePlay();
        if (m_tricks[row].m_presence == 15)
            AnnounceTricksWon(flag);
        return true;
    }
    return false;
}

int CPlayState::TokenIndexOfCell(int row, int column) const
{
    const int cell = row * 4 + column;
    if (cell < m_nCellsRead)
        return m_tokenOfCell[row][column];
    // Past the last token read: "-" fillers stand for the cells in between.
    return m_nTokensRead + (cell - m_nCellsRead);
}

int CPlayState::LeaderColumn(int row) const
{
    if (row <= 0)
        return m_nOpeningLeader >= 0 && m_nFirstColumnSeat >= 0 ? Mod4(m_nOpeningLeader - m_nFirstColumnSeat) : -1;
    return row <= 13 ? m_tricks[row - 1].m_nWinner : -1;
}

bool CPlayState::IsCardOptimal(int card)
{
    if (m_nAnalysisState == 0)
        StartAnalysis();
    if (m_nAnalysisState != 1 || card < 0 || card > 51)
        return false;
    const int rank = CardRank(card) + 2;
    const int n = std::clamp(m_solverResult.m_nCards, 0, 13);
    for (int i = 0; i < n; ++i) {
        if (m_solverResult.m_suit[i] != CardSuit(card))
            continue;
        if (m_solverResult.m_rank[i] == rank || ((static_cast<unsigned>(m_solverResult.m_equals[i]) >> rank) & 1u))
            return true;
    }
    return false;
}

bool CPlayState::StartAnalysis()
{
    if (m_nAnalysisState != 0 || m_nNextPlayer < 0)
        return false;
    const int strain = StrainFromCallText(m_strContract);
    if (strain < 0)
        return false;
    CPlayAnalysis& analysis = CPlayAnalysis::Current();
    if (analysis.IsPending())
        return false;

    CPlayAnalysisRequest request;
    request.m_pPlayState = this;
    request.m_nChangeCount = GetPlayChangeCount();
    request.m_nTrump = strain;
    request.m_nNextPlayer = m_nNextPlayer;
    std::copy(std::begin(m_hands), std::end(m_hands), std::begin(request.m_hands));
    if (m_nCurrentTrick >= 0 && m_nCurrentTrick < 13) {
        const int leader = LeaderColumn(m_nCurrentTrick);
        const CTrick& trick = m_tricks[m_nCurrentTrick];
        for (int n = 0; leader >= 0 && n < 3; ++n) {
            const int played = trick.m_cards[(leader + n) % 4];
            if (played == CARD_NONE)
                break;
            // The solver knows no unknown cards.
            if (played < 0)
                return false;
            request.m_trickCards[request.m_nTrickCards++] = played;
        }
    }
    return analysis.Submit(request);
}

void CPlayState::StopAnalysis()
{
    CPlayAnalysis::Current().Stop();
}
