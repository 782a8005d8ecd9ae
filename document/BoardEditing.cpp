// The document's side of the board editor: filling its values from a board,
// committing them back as one undo step, the Board menu's Edit, New and New
// Blank Page, and the board operations the editor and the engines use.

#include "document/BoardEditing.h"

#include "document/QuorvelDoc.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/PBNTable.h"
#include "model/TextHelpers.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

struct CVulnerabilityName
{
    const char16_t* m_name;
    int m_nIndex;
};

const CVulnerabilityName kVulnerabilityNames[] = {
    {u"none", 0}, {u"ns", 1}, {u"ew", 2}, {u"all", 3}, {u"both", 3}, {u"-", 0}, {u"love", 0},
};

const QString kEmptyDeal = QStringLiteral("N:... ... ... ...");

// The rank of a card character in "23456789TJQKA" (either case); -1 for
// anything else, x and ? included.
int HandRank(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c > 0x7F)
        return -1;
    const char upper = static_cast<char>(c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c);
    for (int rank = 0; kRankLetters[rank] != '\0'; ++rank)
        if (kRankLetters[rank] == upper)
            return rank;
    return -1;
}

// The seat letter of a seat 0-3.
QString SeatLetter(int seat)
{
    return QString(QChar(kSeatLetters[seat & 3]));
}

// The editor's index of a Result value: tricks + 1 when it starts with a
// digit, else 0.
int ResultIndex(const QString& value)
{
    const int tricks = ParseNoteNumber(value);
    if (value.isEmpty() || value[0] < u'0' || value[0] > u'9')
        return 0;
    return tricks < INT_MAX ? tricks + 1 : INT_MAX;
}

// The editor's index of a Declarer value: its letter + 1, 0 for none.
int DeclarerIndex(const QString& value)
{
    return value.isEmpty() ? 0 : SeatIndexFromChar(value[0]) + 1;
}

// The editor's index of a Dealer value; -1 when it names no seat (the
// editor then shows North).
int DealerIndex(const QString& value)
{
    return value.isEmpty() ? -1 : SeatIndexFromChar(value[0]);
}

// The editor's index of a board's vulnerability: the name's index, else
// what the board counts as vulnerable (so "N-S" and "Both " with its
// padding show as what they mean, and a value of no meaning as None).
int EditorVulnerability(const CPBNGame& game)
{
    const int index = VulnerabilityIndex(game.GetTagValue(TAG_VULNERABLE).trimmed());
    if (index >= 0)
        return index;
    return (game.IsVulnerable(0) ? 1 : 0) | (game.IsVulnerable(1) ? 2 : 0);
}

// The editor's hidden flags of a Hidden value, as a seat mask.
std::uint32_t EditorHiddenSeats(const QString& value)
{
    std::uint32_t mask = 0;
    for (int seat = 0; seat < 4; ++seat)
        if (value.contains(QChar(kSeatLetters[seat]), Qt::CaseInsensitive))
            mask |= 1u << seat;
    return mask;
}

// The Hidden value in force for a board of the document: a "#" or "##"
// value of an earlier board counts; a board outside the list has its own.
QString EffectiveHidden(CQuorvelDoc& doc, const CPBNGame& game)
{
    const int index = doc.IndexOfGame(&game);
    return index >= 0 ? doc.GetTagValue(TAG_HIDDEN, index) : game.GetTagValue(TAG_HIDDEN);
}

// Makes the record of a tag exist, changing nothing else.
void EnsureTagRecord(CPBNGame& game, int tag)
{
    if (!game.GetTagRecord(tag))
        game.SetTagValue(tag, QString(), false);
}

// Stores a value marked present when it differs; true when it did.
bool SetWhenDifferent(CPBNGame& game, int tag, const QString& value)
{
    if (game.GetTagValue(tag) == value)
        return false;
    game.SetTagValue(tag, value, true);
    return true;
}

// Replaces a section's tokens with typed text and gives a non-empty
// section its seat value (from seatFor, which sees the new tokens).
template <typename SeatFor>
bool CommitSectionText(CQuorvelDoc& doc, CPBNGame& game, int tag, const QString& text, SeatFor seatFor)
{
    const QString valueBefore = game.GetTagValue(tag);
    const QString textBefore = GetSectionTableText(game, tag);
    game.RemoveTokens(tag, 0, game.GetTokenCount(tag));
    // A board read without the section has no record to take its tokens.
    EnsureTagRecord(game, tag);
    if (tag == TAG_PLAY)
        game.m_dwState &= ~GS_PLAY_PARSED;
    doc.ParsePbnFragment(tag, &game, text);
    if (game.GetTokenCount(tag) > 0) {
        game.SetTagValue(tag, seatFor(), true);
    } else {
        game.SetTagValue(tag, QString(), false);
        if (CPBNTag* record = game.GetTagRecord(tag))
            record->m_dwFlags &= ~TF_PRESENT;
    }
    game.DeriveContract();
    return GetSectionTableText(game, tag) != textBefore || game.GetTagValue(tag) != valueBefore;
}

// The Auction's first seat after a commit: the dealer, except that an
// auction that started at another seat than the dealer keeps its seat while
// the dealer stays, so that its calls keep their players.
QString AuctionSeat(CPBNGame& game, bool hadTokens, const QString& valueBefore, const QString& dealerBefore)
{
    const QString dealer = game.GetTagValue(TAG_DEALER);
    if (hadTokens && DealerIndex(valueBefore) >= 0 && valueBefore != dealerBefore && dealer == dealerBefore)
        return valueBefore;
    return dealer;
}

// The declarer the opening leader is guessed from: the Declarer tag's seat
// or, when that is empty, the declarer derived from the auction; -1 when
// neither names a seat.
int GuessingDeclarer(const CPBNGame& game)
{
    const QString declarerText = game.GetDeclarerValue();
    const int declarer = declarerText.isEmpty() ? game.m_nDerivedDeclarer : SeatIndexFromChar(declarerText[0]);
    return declarer >= 0 && declarer <= 3 ? declarer : -1;
}

// The Play's opening leader after a commit: the holder of the first card
// when the Deal has it; otherwise the seat the play had (keepSeat), else the
// seat after the declarer (North when unknown, so East leads).
QString PlaySeat(CPBNGame& game, const QString& keepSeat)
{
    if (const CPBNToken* first = game.GetToken(TAG_PLAY, 0)) {
        const int holder = game.FindCardHolderByText(first->m_strText);
        if (holder >= 0)
            return SeatLetter(holder);
    }
    if (!keepSeat.isEmpty())
        return keepSeat;
    return SeatLetter(std::max(0, GuessingDeclarer(game)) + 1);
}

// The seat value of a non-empty Play section to keep when the leader has to
// be guessed: its own, when it has tokens and names a seat.
QString KeptPlaySeat(const CPBNGame& game)
{
    const QString value = game.GetTagValue(TAG_PLAY);
    if (game.GetTokenCount(TAG_PLAY) > 0 && DealerIndex(value) >= 0)
        return value;
    return QString();
}

// The Deal as the editor's hands give it: the dealer's letter, a colon and
// the four hands from the dealer clockwise, each ordered.
QString DealFromHands(const QString (&hands)[4], int dealer)
{
    QString deal = SeatLetter(dealer) + u':';
    for (int k = 0; k < 4; ++k) {
        QString hand = hands[(dealer + k) & 3];
        NormalizeHandText(hand);
        if (k != 0)
            deal += u' ';
        deal += hand.isEmpty() ? QStringLiteral("...") : hand;
    }
    return deal;
}

// Whether the editor's hands differ from those it was filled with from the
// board (both ordered alike).
bool HandsEdited(const CPBNGame& game, const QString (&hands)[4])
{
    QString filled[4];
    if (!IsEmptyDealText(game.GetTagValue(TAG_DEAL)))
        game.GetHandsText(filled);
    for (int seat = 0; seat < 4; ++seat) {
        QString a = hands[seat];
        QString b = filled[seat];
        NormalizeHandText(a);
        NormalizeHandText(b);
        if (a != b)
            return true;
    }
    return false;
}

// Replaces the notes of a section with the editor's text when they differ.
bool CommitNotes(CPBNGame& game, int tag, const QString& text)
{
    if (game.GetSectionText(tag) == text)
        return false;
    if (CPBNTag* record = game.GetTagRecord(tag))
        record->m_notes.clear();
    EnsureTagRecord(game, tag);
    AddNoteEntries(tag, game, text);
    return true;
}

} // namespace

int VulnerabilityIndex(const QString& value)
{
    for (const CVulnerabilityName& name : kVulnerabilityNames)
        if (value.compare(QStringView(name.m_name), Qt::CaseInsensitive) == 0)
            return name.m_nIndex;
    return -1;
}

QString VulnerabilityValue(int index)
{
    static const char* const kValues[] = {"None", "NS", "EW", "All"};
    return QString::fromLatin1(kValues[index & 3]);
}

std::uint32_t SeatMaskFromLetters(const QString& letters)
{
    std::uint32_t mask = 0;
    for (QChar ch : letters) {
        const int seat = SeatIndexFromChar(ch);
        mask |= seat >= 0 ? 1u << seat : 0x80000000u;
    }
    return mask;
}

QString GetSectionTableText(CPBNGame& game, int tag)
{
    CPBNTable table;
    table.Attach(&game, tag);
    return table.Format(0);
}

void AddNoteEntries(int tag, CPBNGame& game, const QString& text)
{
    std::vector<QString> entries;
    CPBNGame::SplitNoteEntries(entries, text);
    for (const QString& entry : entries)
        game.AddNoteLine(tag, entry);
}

void NormalizeHandText(QString& text)
{
    const qsizetype length = text.size();
    qsizetype suitEnd = 0;
    for (qsizetype i = 0; i < length; ++i) {
        if (text[i] == u'.')
            continue;
        if (suitEnd <= i) {
            suitEnd = text.indexOf(u'.', i);
            if (suitEnd < 0)
                suitEnd = length;
        }
        // The first card of the highest rank from here to the end of the
        // suit comes to this position.
        qsizetype best = i;
        int bestRank = HandRank(text[i]);
        for (qsizetype j = i + 1; j < suitEnd; ++j) {
            const int rank = HandRank(text[j]);
            if (rank > bestRank) {
                best = j;
                bestRank = rank;
            }
        }
        if (bestRank <= 0)
            continue;
        const QChar card = text[best];
        text[best] = text[i];
        text[i] = card == u'x' ? card : card.toUpper();
    }
}

void CQuorvelDoc::LoadBoardDialog(CBoardEditorValues& editor)
{
    CPBNGame* game = editor.m_pGame;
    if (!game)
        return;
    editor.m_strEvent = UnescapeTagValue(game->GetTagValue(TAG_EVENT), true);
    editor.m_strBoard = UnescapeTagValue(game->GetTagValue(TAG_BOARD), true);
    // Rebuilt only when the boards changed since: every move of the editor
    // comes here, and a large document has many labels.
    EnsureBoardLabels();
    editor.m_nDealer = std::max(0, DealerIndex(game->GetTagValue(TAG_DEALER)));
    editor.m_nVulnerability = EditorVulnerability(*game);
    for (QString& hand : editor.m_strHands)
        hand.clear();
    if (!IsEmptyDealText(game->GetTagValue(TAG_DEAL)))
        game->GetHandsText(editor.m_strHands);
    editor.m_strAuction = GetSectionTableText(*game, TAG_AUCTION);
    editor.m_strAuctionNotes = game->GetSectionText(TAG_AUCTION);
    editor.m_strContract = game->GetTagValue(TAG_CONTRACT);
    editor.m_nDeclarer = std::max(0, DeclarerIndex(game->GetTagValue(TAG_DECLARER)));
    editor.m_strPlay = GetSectionTableText(*game, TAG_PLAY);
    editor.m_strPlayNotes = game->GetSectionText(TAG_PLAY);
    editor.m_nResult = ResultIndex(game->GetTagValue(TAG_RESULT));
    editor.m_strScore = game->GetTagValue(TAG_SCORE);
    const int nameTags[4] = {TAG_NORTH, TAG_EAST, TAG_SOUTH, TAG_WEST};
    for (int seat = 0; seat < 4; ++seat)
        editor.m_strNames[seat] = UnescapeTagValue(game->GetTagValue(nameTags[seat]), true);
    editor.m_strDealId = UnescapeTagValue(game->GetTagValue(TAG_DEALID), true);
    editor.m_strDescription = UnescapeTagValue(game->GetTagValue(TAG_DESCRIPTION), true);
    // The seats hidden in effect: a "#" value repeats an earlier board's.
    const std::uint32_t hidden = EditorHiddenSeats(EffectiveHidden(*this, *game));
    for (int seat = 0; seat < 4; ++seat)
        editor.m_bHidden[seat] = (hidden & (1u << seat)) != 0;
}

int CQuorvelDoc::CommitBoardDialog(CBoardEditorValues& editor, const QString& label, bool commit)
{
    if (!editor.m_pGame)
        return COMMIT_UNCHANGED;

    // The hidden seats the editor was filled with, from the board itself.
    const std::uint32_t hiddenShown = EditorHiddenSeats(EffectiveHidden(*this, *editor.m_pGame));

    // 1. The board to change and the undo step.
    std::unique_ptr<CPBNGame> copy;
    CPBNGame* game = editor.m_pGame;
    std::unique_ptr<CTextStore> madeSnapshot;
    if (commit) {
        if (editor.m_pPendingSnapshot) {
            editor.m_pPendingSnapshot->SetLabel(label);
        } else {
            // The snapshot holds the edited board, wherever the selection is.
            madeSnapshot = std::make_unique<CTextStore>();
            MakeSnapshot(*madeSnapshot, label, SNAP_BOARD, IndexOfGame(game));
        }
    } else {
        copy = std::make_unique<CPBNGame>();
        copy->Copy(*editor.m_pGame, false);
        game = copy.get();
    }

    int changes = 0;
    unsigned hints = 0;
    auto changed = [&](bool didChange, unsigned hint) {
        if (didChange) {
            ++changes;
            hints |= hint;
        }
        return didChange;
    };

    // 2.1 Event, 2.2 Board.
    if (changed(SetWhenDifferent(*game, TAG_EVENT, EscapeTagValue(editor.m_strEvent)), 0xA000) && commit)
        InvalidateAllLayouts();
    changed(SetWhenDifferent(*game, TAG_BOARD, EscapeTagValue(editor.m_strBoard)), 0xA000);

    // The declarer a guessed opening leader depends on, before any change.
    game->DeriveContract();
    const int guessingDeclarerBefore = GuessingDeclarer(*game);

    // 2.3 Dealer. A Dealer the editor cannot show (none, or no seat) stays
    // unless the user picked another seat than the North shown for it.
    const QString dealerBefore = game->GetTagValue(TAG_DEALER);
    const int dealer = editor.m_nDealer & 3;
    if (DealerIndex(dealerBefore) >= 0 || dealer != 0)
        changed(SetWhenDifferent(*game, TAG_DEALER, SeatLetter(dealer)), 2);

    // 2.4 Vulnerability. A value stays while the editor shows what it
    // means: a padded "Both ", "N-S", or an absent or meaningless value
    // shown as None, is not rewritten (nor turned into None).
    bool vulnerabilityChanged = false;
    const int vulnerability = editor.m_nVulnerability & 3;
    if (EditorVulnerability(*game) != vulnerability) {
        game->SetTagValue(TAG_VULNERABLE, VulnerabilityValue(vulnerability), true);
        changed(true, 2);
        vulnerabilityChanged = true;
    }

    // 2.5 Deal. Hands the user left as shown keep the Deal as stored: a
    // Deal the hand parser reads only in part ("-" for an unknown hand)
    // would otherwise be rewritten and its double-dummy data dropped.
    const QString deal = DealFromHands(editor.m_strHands, dealer);
    if (HandsEdited(*game, editor.m_strHands)
        && (!IsEmptyDealText(game->GetTagValue(TAG_DEAL)) || !IsEmptyDealText(deal))) {
        const QString dealBefore = game->GetTagValue(TAG_DEAL);
        const std::uint32_t flagsBefore = game->m_dwFlags;
        if (changed(game->SetDeal(deal), m_nLayoutKind == 18 ? 2u : 0xA000u)) {
            if (CPBNTag* record = game->GetTagRecord(TAG_DEAL))
                record->m_dwFlags |= TF_PRESENT;
            if (commit)
                InvalidateGameLayout(*game);
        } else if (CPBNTag* record = game->GetTagRecord(TAG_DEAL)) {
            // The same hands written otherwise: what counts as no change
            // leaves the board as it was.
            record->m_strValue = dealBefore;
            game->m_dwFlags = flagsBefore;
        }
    }
    // The optimum score depends on the vulnerability, dealt board or not.
    if (vulnerabilityChanged)
        changed(game->UpdateOptimumScore(true), 4);

    // 2.6 Auction, 2.7 its notes.
    const bool auctionHadTokens = game->GetTokenCount(TAG_AUCTION) > 0;
    const QString auctionSeatBefore = game->GetTagValue(TAG_AUCTION);
    changed(CommitSectionText(*this, *game, TAG_AUCTION, editor.m_strAuction, [&] {
        return AuctionSeat(*game, auctionHadTokens, auctionSeatBefore, dealerBefore);
    }), 8);
    changed(CommitNotes(*game, TAG_AUCTION, editor.m_strAuctionNotes), 0xA000);

    // 2.8 Contract.
    QString contract = editor.m_strContract.trimmed();
    if (contract.compare(u"p", Qt::CaseInsensitive) == 0 || contract.compare(u"pass", Qt::CaseInsensitive) == 0)
        contract = QStringLiteral("Pass");
    else
        contract = contract.toUpper();
    if (game->GetTagValue(TAG_CONTRACT) != contract) {
        game->SetTagValue(TAG_CONTRACT, contract, true);
        game->m_dwFlags |= QVF_MODIFIED;
        game->m_nContractStrain = -1;
        changed(true, 0xA000);
    }

    // 2.9 Declarer; a value the editor shows as none ("^N") stays while
    // the editor still shows none.
    const QString declarerBefore = game->GetTagValue(TAG_DECLARER);
    const int declarer = editor.m_nDeclarer;
    if (!(declarer == 0 && DeclarerIndex(declarerBefore) <= 0)) {
        const QString text = declarer >= 1 && declarer <= 4 ? SeatLetter(declarer - 1) : QString();
        changed(SetWhenDifferent(*game, TAG_DECLARER, text), 0xA000);
    }

    // 2.10 Play, 2.11 its notes. A leader that has to be guessed keeps the
    // play's seat unless the declarer it would be guessed from changed now.
    const QString keepSeat = GuessingDeclarer(*game) == guessingDeclarerBefore ? KeptPlaySeat(*game) : QString();
    changed(CommitSectionText(*this, *game, TAG_PLAY, editor.m_strPlay, [&] { return PlaySeat(*game, keepSeat); }),
            (game->m_dwFlags & 0x800) ? 0x100012u : 0x100010u);
    changed(CommitNotes(*game, TAG_PLAY, editor.m_strPlayNotes), 0xA000);

    // 2.12 Result; a value the editor cannot show ("NS 9 EW 4", "^5") stays
    // while the editor shows none.
    const QString resultBefore = game->GetTagValue(TAG_RESULT);
    if (!(editor.m_nResult <= 0 && ResultIndex(resultBefore) == 0)) {
        const QString text = editor.m_nResult > 0 ? QString::number(editor.m_nResult - 1) : QString();
        changed(SetWhenDifferent(*game, TAG_RESULT, text), 0xA000);
    }

    // 2.13 Score, 2.14 names, 2.15 DealId and Description.
    changed(SetWhenDifferent(*game, TAG_SCORE, editor.m_strScore.toUpper()), 0xA000);
    const int nameTags[4] = {TAG_NORTH, TAG_EAST, TAG_SOUTH, TAG_WEST};
    for (int seat = 0; seat < 4; ++seat)
        changed(SetWhenDifferent(*game, nameTags[seat], EscapeTagValue(editor.m_strNames[seat])), 0xA000);
    for (const auto& [tag, text] : {std::pair<int, const QString*>{TAG_DEALID, &editor.m_strDealId},
                                    std::pair<int, const QString*>{TAG_DESCRIPTION, &editor.m_strDescription}}) {
        const QString escaped = EscapeTagValue(*text);
        if (game->GetTagValue(tag) != escaped) {
            game->SetTag(tag, escaped);
            changed(true, 0);
        }
    }

    // 2.16 Hidden.
    QString hidden;
    for (int seat = 0; seat < 4; ++seat)
        if (editor.m_bHidden[seat])
            hidden += QChar(kSeatLetters[seat]);
    // A value the editor shows as it is ("##SWN", or "#" repeating an earlier
    // board's) stays unless the user checked other seats.
    if (SeatMaskFromLetters(hidden) != SeatMaskFromLetters(game->GetTagValue(TAG_HIDDEN))
        && EditorHiddenSeats(hidden) != hiddenShown) {
        game->SetTagValue(TAG_HIDDEN, hidden, true);
        changed(true, 0xA000);
    }

    // 5. Only a test.
    if (!commit)
        return changes > 0 ? COMMIT_CHANGED : COMMIT_UNCHANGED;
    // 4. Nothing changed: a snapshot made here goes.
    if (changes == 0)
        return COMMIT_UNCHANGED;

    // 3. One undo step for the whole commit.
    int result = COMMIT_CHANGED;
    if (editor.m_pPendingSnapshot) {
        PushUndo(*editor.m_pPendingSnapshot);
        editor.m_pPendingSnapshot.reset();
    } else {
        PushUndo(*madeSnapshot);
    }
    game->ReparsePlay();
    game->m_dwState |= GS_PLAY_PARSED;
    game->m_dwFlags &= ~QVF_MADE_BY_COMMAND;
    SetModifiedFlag();
    if (!ValidateBoard(game, 3))
        result = COMMIT_INVALID;
    FrameHost().UpdateCommandStates();
    RefillBoardCombo();
    // Mode 4: the current board again, after a change of its content.
    SetCurrentBoard(m_nCurGame, 4);
    if (hints != 0)
        ViewHost().UpdateAllViews(*this, hints);
    return result;
}

bool CQuorvelDoc::CommitAuction(CPBNGame& game, const QString& text)
{
    const bool hadTokens = game.GetTokenCount(TAG_AUCTION) > 0;
    const QString seatBefore = game.GetTagValue(TAG_AUCTION);
    const QString dealer = game.GetTagValue(TAG_DEALER);
    return CommitSectionText(*this, game, TAG_AUCTION, text,
                             [&] { return AuctionSeat(game, hadTokens, seatBefore, dealer); });
}

bool CQuorvelDoc::CommitPlay(CPBNGame& game, const QString& text)
{
    const QString keepSeat = KeptPlaySeat(game);
    return CommitSectionText(*this, game, TAG_PLAY, text, [&] { return PlaySeat(game, keepSeat); });
}

int CQuorvelDoc::AppendGame(std::unique_ptr<CPBNGame> game)
{
    if (!game)
        ThrowInvalidArgException();
    m_games.push_back(std::move(game));
    RefillBoardCombo();
    return GetGameCount() - 1;
}

void CQuorvelDoc::RemoveGameAt(int index)
{
    if (index < 0 || index >= GetGameCount())
        ThrowInvalidArgException();
    std::unique_ptr<CPBNGame> removed = m_games.Take(static_cast<std::size_t>(index));
    // The current board keeps its place; a removed current board gives way
    // to the board now at its index, so no pointer to it is left behind.
    if (removed.get() == m_pCurGame)
        SetCurrentBoard(std::min(index, GetGameCount() - 1), SCB_INDEX_ONLY);
    else if (m_pCurGame && index < m_nCurGame)
        --m_nCurGame;
    RefillBoardCombo();
}

CPBNGame* CQuorvelDoc::SelectOrAddBoard(int number, int* created)
{
    CPBNGame* game = FindOrAddBoard(number, true, QChar(), created);
    RefillBoardCombo();
    if (!game)
        return nullptr;
    if (game->GetTagValue(TAG_DEAL).isEmpty())
        game->SetTagValue(TAG_DEAL, kEmptyDeal, true);
    SetCurrentBoard(IndexOfGame(game), SCB_SELECT, 0x40000);
    return game;
}

void CQuorvelDoc::EditBoard(CPBNGame* game)
{
    if (!game || game != m_pCurGame)
        return;
    m_dwDocFlags |= DF_EDITING_BOARD;
    const bool ok = DialogHost().RunBoardEditor(*this, game);
    m_dwDocFlags &= ~DF_EDITING_BOARD;
    // Validate All Boards goes on by itself when the report has nothing
    // left to show; otherwise it waits for the report's OK.
    if (ok && (m_dwDocFlags & DF_VALIDATING_ALL) && FrameHost().IsValidationReportEmpty())
        ViewHost().PostValidateNextBoard();
}

bool CQuorvelDoc::AppendCommentary(const QString& text, bool lineBreak)
{
    CPBNGame* game = m_pCurGame;
    if (!game)
        return false;
    const int tag = game->FindCommentaryTag(3);
    const QString before = game->GetCommentary(tag);
    QString commentary = before;
    bool appended = false;
    if (lineBreak && !commentary.endsWith(u"\\n") && !commentary.endsWith(u"\\n\r\n")) {
        commentary += QStringLiteral("\\n\r\n");
        appended = true;
    }
    if (!text.isEmpty()) {
        commentary += text;
        appended = true;
    }
    if (!appended)
        return false;
    if (commentary != before)
        game->SetCommentary(tag, commentary, false);
    if (CTextLayout* layout = game->GetCommentaryLayout(3))
        layout->m_nLaidOut = 0;
    SetModifiedFlag();
    SetSelection(EndOfBoardSelection());
    ViewHost().UpdateAllViews(*this, 0x40);
    return true;
}

void CQuorvelDoc::OnBoardEdit()
{
    if (m_pCurGame)
        EditBoard(m_pCurGame);
}

void CQuorvelDoc::OnBoardNew()
{
    if (FrameHost().IsDocumentEmbedded(*this))
        return;
    DialogHost().RunBoardEditor(*this, nullptr);
}

void CQuorvelDoc::OnBoardNewBlankPage()
{
    if (FrameHost().IsDocumentEmbedded(*this))
        return;
    const int current = m_nCurGame;
    const int at = current + 1;
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Board New Blank Page"), SNAP_DOCUMENT, current);
    snapshot.SetBoardIndex(at);
    PushUndo(snapshot);

    int insertAt = at;
    CPBNGame* game = NewGame(&insertAt);
    ParseGameFlags(*game, 4);
    game->m_dwFlags &= ~std::uint32_t(QVF_SHOW_DIAGRAM | QVF_MADE_BY_COMMAND);

    RefillBoardCombo();
    SetCurrentBoard(at, SCB_SELECT, 0x40000);
    SetModifiedFlag();
}

void CQuorvelDoc::OnUpdateHasCurrentIndex(CCmdUI& cmdUI)
{
    cmdUI.Enable(m_pCurGame != nullptr);
}

void CQuorvelDoc::OnUpdateNotEmbedded(CCmdUI& cmdUI)
{
    cmdUI.Enable(!FrameHost().IsDocumentEmbedded(*this));
}
