// Commands on the list of boards or on one board as a whole: delete, swap
// two cards, clear tags, sort, renumber, remove played cards, slides; the
// display switches, the new-PBN text and the document setters.

#include "document/QuorvelDoc.h"

#include "document/PBNWriter.h"
#include "document/TagInheritance.h"
#include "model/CardSelection.h"
#include "model/Cards.h"
#include "model/DDA.h"
#include "model/Deal.h"
#include "model/TextStore.h"
#include "model/TrickIterator.h"
#include "platform/CodePage.h"
#include "platform/Profile.h"
#include "platform/Reporter.h"

#include <utility>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

namespace {

std::atomic<bool> g_bGibLogging{false};

// The decimal number at the start of a text (after blanks), 0 when none;
// saturates instead of overflowing. pos advances past what was read.
int ReadLabelNumber(QStringView text, qsizetype& pos)
{
    while (pos < text.size() && text[pos] == QLatin1Char(' '))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }
    long long value = 0;
    while (pos < text.size() && text[pos] >= QLatin1Char('0') && text[pos] <= QLatin1Char('9')) {
        value = std::min<long long>(value * 10 + (text[pos].unicode() - '0'), INT_MAX);
        ++pos;
    }
    return static_cast<int>(negative ? -value : value);
}

// Number and page of a label without its Section prefix: "B.%d p.%d" for
// labels by position, else the number read and page 1.
void LabelNumberAndPage(QStringView label, int& number, int& page)
{
    page = 1;
    qsizetype pos = 0;
    if (label.startsWith(QLatin1String("B."))) {
        pos = 2;
        const qsizetype digitsAt = pos;
        const int n = ReadLabelNumber(label, pos);
        if (pos > digitsAt && label.mid(pos).startsWith(QLatin1String(" p."))) {
            qsizetype pagePos = pos + 3;
            const qsizetype pageDigitsAt = pagePos;
            const int p = ReadLabelNumber(label, pagePos);
            if (pagePos > pageDigitsAt) {
                number = n;
                page = p;
                return;
            }
        }
        pos = 0;
    }
    number = ReadLabelNumber(label, pos);
}

} // namespace

namespace {

// What the board order compares of one board, read once: a sort compares
// each board many times, and reads no label or Section again for it. The
// label is a view of the board's own, valid while the label stays.
struct CBoardOrderKey
{
    bool recap = false;
    QString section;        // an empty Section sorts after every other
    QStringView label;
    int number = 0;
    int page = 1;
    int duplicate = 1;      // the number after the label's last '(', else 1
};

CBoardOrderKey BoardOrderKey(const CPBNGame& game, const QString& section)
{
    CBoardOrderKey key;
    key.recap = (game.m_dwFlags & 0x400) != 0;
    key.section = section.isEmpty() ? QString(QChar(0x7FFF)) : section;
    key.label = game.m_strLabel.View();
    LabelNumberAndPage(key.label.mid(std::min(section.size(), key.label.size())), key.number, key.page);
    // Duplicate labels: the number after the last '(' ("5 Open (2)"); a label
    // without one is the first of its kind. A label without '(' also takes
    // part here (as 1) rather than falling through to the text comparison:
    // otherwise "5 Open" < "5 Open (2)" < "5 Closed (3)" < "5 Open" would be
    // a cycle, and no sort could give one order twice.
    const qsizetype paren = key.label.lastIndexOf(QLatin1Char('('));
    if (paren >= 0) {
        qsizetype pos = paren + 1;
        key.duplicate = ReadLabelNumber(key.label, pos);
    }
    return key;
}

int CompareBoardOrder(const CBoardOrderKey& a, const CBoardOrderKey& b)
{
    if (a.recap != b.recap)
        return a.recap ? -1 : 1;
    if (const int c = QStringView(a.section).compare(b.section, Qt::CaseSensitive); c != 0)
        return c < 0 ? -1 : 1;
    if (a.number != b.number)
        return a.number < b.number ? -1 : 1;
    if (a.page != b.page)
        return a.page < b.page ? -1 : 1;
    if (a.duplicate != b.duplicate)
        return a.duplicate < b.duplicate ? -1 : 1;
    if (const int c = a.label.compare(b.label, Qt::CaseSensitive); c != 0)
        return c < 0 ? -1 : 1;
    return 0;
}

} // namespace

int CompareBoardOrder(const CPBNGame& a, const CPBNGame& b)
{
    // Each board's own Section, without the "##" that carries it on.
    const auto own = [](const CPBNGame& game) {
        QString section = game.GetTagValue(TAG_SECTION);
        qsizetype hashes = 0;
        while (hashes < section.size() && section[hashes] == u'#')
            ++hashes;
        return section.mid(hashes);
    };
    return CompareBoardOrder(a, own(a), b, own(b));
}

int CompareBoardOrder(const CPBNGame& a, QString sectionA, const CPBNGame& b, QString sectionB)
{
    return CompareBoardOrder(BoardOrderKey(a, sectionA), BoardOrderKey(b, sectionB));
}

bool IsBlankBoard(const CPBNGame& game)
{
    if (!game.GetCommentary(TAG_COMMENT).isEmpty() || !IsEmptyDealText(game.GetTagValue(TAG_DEAL)))
        return false;
    for (int i = 0; i < TAG_KNOWN_COUNT; ++i) {
        if (!game.GetCommentary(i).isEmpty())
            return false;
        switch (i) {
        case TAG_EVENT:
        case TAG_SITE:
        case TAG_DATE:
        case TAG_BOARD:
        case TAG_DEALER:
        case TAG_VULNERABLE:
        case TAG_DEAL:
        case TAG_QVFLAGS:
            break;
        default:
            if (!game.GetTagValue(i).isEmpty())
                return false;
        }
    }
    return true;
}

void CQuorvelDoc::DeleteBoard(const QString& label)
{
    if (!m_pCurGame || m_nCurGame < 0 || m_nCurGame >= GetGameCount())
        return;
    const bool untouched = GetGameCount() == 1 && !(m_pCurGame->m_dwFlags & QVF_MODIFIED);
    // In titles compatibility mode the titles live in the tags of one board:
    // read them first, so that the board taking its place can carry them.
    CHandRecordTitles titles;
    const int titleBoard = GetTitleSettings(titles, false);
    if (!label.isEmpty()) {
        CTextStore snapshot;
        MakeSnapshot(snapshot, label, SNAP_DOCUMENT, m_nCurGame);
        PushUndo(snapshot);
    }
    const int index = m_nCurGame;
    // The boards after it that take values from it keep them.
    const CInheritedValues inherited(m_games);
    // Nothing may point at the board while it goes.
    m_pCurGame = nullptr;
    m_games.erase(m_games.begin() + index);
    inherited.Keep(m_games);
    SetCurrentBoard(std::min(index, GetGameCount() - 1), SCB_SELECT);
    RefillBoardCombo();
    if ((m_dwDocFlags & DF_TITLES_COMPAT) && m_nCurGame >= 0 && m_nCurGame == titleBoard)
        SetTitleSettings(titles, false, false);
    if (untouched)
        RefreshSourceView(false);
    else
        SetModifiedFlag();
    ViewHost().UpdateAllViews(*this, 0);
}

void CQuorvelDoc::OnBoardDelete()
{
    CCmdUI state(ID_BOARD_DELETE);
    OnUpdateBoardDelete(state);
    if (state.m_bEnabled)
        DeleteBoard(QStringLiteral("Board Delete"));
}

void CQuorvelDoc::OnUpdateBoardDelete(CCmdUI& cmdUI)
{
    cmdUI.Enable(m_nCurGame >= 0 && m_nCurGame < GetGameCount());
}

void CQuorvelDoc::SwapCards(const CCardSelection& a, const CCardSelection& b)
{
    if (!m_pCurGame)
        return;
    if (a.m_nSeat < 0 || a.m_nSeat > 3 || b.m_nSeat < 0 || b.m_nSeat > 3)
        return;
    // The exchange is worked out on a copy: the board changes only when both
    // cards left their hands and went into the other's, so no card is lost or
    // doubled and a swap that changes nothing is no undo step.
    CPBNGame scratch;
    scratch.Copy(*m_pCurGame, false);
    if (!scratch.RemoveDealCard(a) || !scratch.RemoveDealCard(b))
        return;
    if (!scratch.InsertDealCard(a, b.m_nSeat) || !scratch.InsertDealCard(b, a.m_nSeat))
        return;
    const QString deal = scratch.GetTagValue(TAG_DEAL);
    if (deal == m_pCurGame->GetTagValue(TAG_DEAL))
        return;

    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Card Swap"), SNAP_BOARD, m_nCurGame);
    PushUndo(snapshot);
    CDDA table;
    const unsigned hint = m_pCurGame->ReadDoubleDummyTable(table) ? 0u : 2u;
    m_pCurGame->SetDeal(deal);
    m_pCurGame->ReparsePlay();
    MarkCurrentBoardChanged();
    ViewHost().UpdateAllViews(*this, hint);
}

bool CQuorvelDoc::ClearBoardItems(const std::vector<CPBNGame*>& boards, std::vector<int> tags)
{
    tags.push_back(-1);
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Clear"), SNAP_DOCUMENT, m_nCurGame);
    bool changed = false;
    for (CPBNGame* game : boards) {
        if (!game || IndexOfGame(game) < 0 || !game->AnyTagPresent(tags, false))
            continue;
        game->ClearTags(tags, false);
        game->DeriveContract();
        game->ReparsePlay();
        changed = true;
    }
    if (changed) {
        PushUndo(snapshot);
        SetModifiedFlag();
        ViewHost().UpdateAllViews(*this, 0);
    }
    return changed;
}

bool CQuorvelDoc::SortBoards(int& newIndex)
{
    newIndex = m_nCurGame;
    CHandRecordTitles titles;
    const int titleBoard = GetTitleSettings(titles, false);
    const CPBNGame* titleGame = titleBoard >= 0 && titleBoard < GetGameCount() ? GetGame(titleBoard) : nullptr;
    BuildBoardLabels(false, true);
    // The Section in force, as the labels show it.
    QStringList sections;
    GetTagValuesAllBoards(sections, TAG_SECTION);
    std::vector<std::size_t> order(m_games.size());
    std::vector<CBoardOrderKey> keys;
    keys.reserve(m_games.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
        keys.push_back(BoardOrderKey(*m_games[i], sections[qsizetype(i)]));
    }
    // A stable sort: boards that compare equal keep their order, so sorting
    // a sorted document changes nothing.
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::size_t x, std::size_t y) { return CompareBoardOrder(keys[x], keys[y]) < 0; });
    bool changed = false;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] != i)
            changed = true;
    }
    if (!changed)
        return false;
    // Values that boards take from the boards before them stay theirs.
    const CInheritedValues inherited(m_games);
    m_games.Change([&order](std::vector<std::unique_ptr<CPBNGame>>& games) {
        std::vector<std::unique_ptr<CPBNGame>> sorted;
        sorted.reserve(games.size());
        for (std::size_t from : order)
            sorted.push_back(std::move(games[from]));
        games = std::move(sorted);
    });
    inherited.Keep(m_games);
    if (m_pCurGame)
        newIndex = IndexOfGame(m_pCurGame);
    // Titles compatibility: the titles belong to the position, not to the
    // board that happened to carry them.
    if ((m_dwDocFlags & DF_TITLES_COMPAT) && titleGame && GetGame(titleBoard) != titleGame) {
        ClearTitleTags(IndexOfGame(titleGame));
        SetTitleSettings(titles, false, false);
    }
    RefillBoardCombo();
    return true;
}

void CQuorvelDoc::OnSortAllBoards()
{
    CCmdUI state(ID_SORT_ALL);
    OnUpdateSortAllBoards(state);
    if (!state.m_bEnabled)
        return;
    const CScopedWaitCursor wait(FrameHost(), true);
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Sort All Boards By Number"), SNAP_DOCUMENT, m_nCurGame);
    int newIndex = m_nCurGame;
    if (SortBoards(newIndex)) {
        SetCurrentBoard(newIndex, 4);
        snapshot.SetBoardIndex(m_nCurGame);
        PushUndo(snapshot);
        SetModifiedFlag();
        ViewHost().UpdateAllViews(*this, 0);
    }
    CheckHandRecords();
}

void CQuorvelDoc::OnUpdateSortAllBoards(CCmdUI& cmdUI)
{
    cmdUI.Enable(GetGameCount() > 1);
}

void CQuorvelDoc::RemoveBlankSoleBoard()
{
    if (GetGameCount() != 1)
        return;
    const CPBNGame& game = *m_games.front();
    if (!IsEmptyDealText(game.GetTagValue(TAG_DEAL)))
        return;
    for (int group = 0; group < 4; ++group) {
        if (!game.GetGroupCommentary(group).isEmpty())
            return;
    }
    m_pCurGame = nullptr;
    m_games.clear();
    SetCurrentBoard(-1, 4);
}

void CQuorvelDoc::OnRenumberAll()
{
    if (m_games.empty())
        return;
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Renumber All Boards"), SNAP_DOCUMENT, m_nCurGame);
    int counter = 0;
    int changes = 0;
    for (const auto& game : m_games) {
        QString text;
        if (!(game->IsPartialDeal() && !(game->m_dwFlags & QVF_MADE_BY_COMMAND) && counter > 0)) {
            ++counter;
            text = QString::number(counter);
        }
        if (text != game->GetTagValue(TAG_BOARD)) {
            game->SetTagValue(TAG_BOARD, text, true);
            game->m_dwFlags |= QVF_MODIFIED;
            ++changes;
        }
    }
    if (changes == 0)
        return;
    PushUndo(snapshot);
    RefillBoardCombo();
    SetModifiedFlag();
    ViewHost().UpdateAllViews(*this, 0);
    FrameHost().ShowAllBoardsHint();
}

void CQuorvelDoc::OnRemovePlayedCards()
{
    if (!m_pCurGame)
        return;
    CDeal deal;
    if (!deal.Parse(m_pCurGame->GetTagValue(TAG_DEAL)))
        return;
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Remove Played Cards"), SNAP_BOARD, m_nCurGame);
    int removed = 0;
    const int count = m_pCurGame->GetTokenCount(TAG_PLAY);
    for (int i = 0; i < count; ++i) {
        const CPBNToken* token = m_pCurGame->GetToken(TAG_PLAY, i);
        const int card = token && token->m_strText.size() == 2 ? ParseCardCode(token->m_strText) : -1;
        if (card < 0)
            continue;
        for (CCards& hand : deal.m_hands) {
            if (hand.RemoveCard(CardSuit(card), CardRank(card))) {
                ++removed;
                break;
            }
        }
    }
    if (removed == 0)
        return;
    m_pCurGame->SetDeal(deal.Format());
    m_pCurGame->ClearTags({TAG_PLAY}, true);
    m_pCurGame->ReparsePlay();
    PushUndo(snapshot);
    MarkCurrentBoardChanged();
    ViewHost().UpdateAllViews(*this, 0);
}

void CQuorvelDoc::OnUpdateRemovePlayedCards(CCmdUI& cmdUI)
{
    cmdUI.Enable(m_pCurGame && m_pCurGame->GetTokenCount(TAG_PLAY) > 0);
}

// ---- Create Slides ------------------------------------------------------------

namespace {

constexpr std::uint32_t kSlideFlag = 0x800;             // board display flag: slide highlighting
constexpr std::uint32_t kSingleSuitMask = 0x30000;      // board display flags: single-suit diagram pips

// Builds the slides of one board: a template board collects the calls and
// cards shown so far; each slide is a copy of it, inserted after the board
// (or the slide before), with a "+" where the next call or card goes.
class CSlideBuilder
{
public:
    CSlideBuilder(CGameList& games, const CPBNGame& source, CPBNGame& model,
                  int insertAt)
        : m_games(games), m_source(source), m_model(model), m_nInsertAt(insertAt)
    {
    }

    // Copies the board's token j of the section into the model at index at
    // (growing the section with "-"), with the board's notes of that section
    // up to the one the token refers to. A non-empty text replaces the token's.
    void CopyToken(int tag, int j, int at, const QString& text = QString())
    {
        const CPBNToken* from = m_source.GetToken(tag, j);
        if (!from || at < 0)
            return;
        CopyNotesUpTo(tag, from->m_strNoteRef);
        CPBNToken* to = m_model.GetToken(tag, at, true);
        if (!to)
            return;
        *to = *from;
        if (!text.isEmpty())
            to->m_strText = text;
    }

    // One slide of the model as it stands; with the mark, a "+" stands at
    // the position and no slide is made when the seat to act there (first
    // seat plus the position) is hidden.
    void MakeSlide(int tag, int firstSeat, bool mark, int position)
    {
        if (mark && firstSeat >= 0 && m_model.IsSeatHidden((firstSeat + position) % 4))
            return;
        auto slide = std::make_unique<CPBNGame>();
        slide->Copy(m_model, false);
        if (mark) {
            if (CPBNToken* plus = slide->GetToken(tag, position, true)) {
                *plus = CPBNToken();
                plus->m_strText = QStringLiteral("+");
            }
            slide->ReparsePlay();
        }
        m_games.insert(m_games.begin() + m_nInsertAt, std::move(slide));
        ++m_nInsertAt;
        ++m_nSlides;
    }

    int GetSlideCount() const { return m_nSlides; }

private:
    void CopyNotesUpTo(int tag, const QString& noteRef)
    {
        if (noteRef.isEmpty())
            return;
        const int number = ParseNoteNumber(noteRef);
        const CPBNTag* notes = std::as_const(m_source).GetTagRecord(tag);
        if (number <= 0 || !notes)
            return;
        int last = -1;
        for (std::size_t k = 0; k < notes->m_notes.size(); ++k) {
            if (ParseNoteNumber(notes->m_notes[k]->m_strText) == number) {
                last = static_cast<int>(k);
                break;
            }
        }
        const CPBNTag* have = std::as_const(m_model).GetTagRecord(tag);
        for (int k = have ? static_cast<int>(have->m_notes.size()) : 0; k <= last; ++k)
            m_model.AddNoteLine(tag, notes->m_notes[static_cast<std::size_t>(k)]->m_strText);
    }

    CGameList& m_games;
    const CPBNGame& m_source;
    CPBNGame& m_model;
    int m_nInsertAt;
    int m_nSlides = 0;
};

// Empties a section's calls or cards and notes; its value (the seat the
// section starts with) stays, so the slides still read from that seat.
void ClearSectionTokens(CPBNGame& game, int tag)
{
    if (CPBNTag* record = game.GetTagRecord(tag)) {
        record->m_tokens.clear();
        record->m_notes.clear();
    }
}

bool HasShownAuctionCalls(const CPBNGame& game)
{
    return (game.m_dwFlags & QVF_SHOW_AUCTION) && game.GetTokenCount(TAG_AUCTION) > 0;
}

} // namespace

void CQuorvelDoc::OnUpdateCreateSlides(CCmdUI& cmdUI)
{
    cmdUI.Enable(m_pCurGame && !(m_pCurGame->m_dwFlags & kSlideFlag)
                 && (HasShownAuctionCalls(*m_pCurGame) || m_pCurGame->CountPlayCards() > 0));
}

void CQuorvelDoc::OnCreateSlides()
{
    CCmdUI state(ID_CREATE_SLIDES);
    OnUpdateCreateSlides(state);
    if (!state.m_bEnabled)
        return;
    CPBNGame& source = *m_pCurGame;
    const bool played = source.CountPlayCards() > 0;
    const bool calls = HasShownAuctionCalls(source);

    // 1. Cards cannot be stepped through without the trumps and the leader.
    if (played) {
        int strain = -1;
        source.ParseContract(nullptr, &strain, nullptr, nullptr, false);
        const QString playSeat = source.GetTagValue(TAG_PLAY);
        const bool leaderKnown = !playSeat.isEmpty() && SeatIndexFromChar(playSeat[0]) >= 0;
        if (strain < 0 || !leaderKnown) {
            QString what;
            if (strain < 0)
                what = leaderKnown ? QStringLiteral("The strain (trump suit or notrump)")
                                   : QStringLiteral("The strain (trump suit or notrump) and opening leader");
            else
                what = QStringLiteral("The opening leader");
            CReporter::Current().MessageBox(
                QStringLiteral("Create Slides:\r\n\r\n") + what
                    + QStringLiteral(" cannot be determined. Check the Auction, Contract and Declarer fields, "
                                     "or try the Board\u2192Validate command."),
                MB_ICONERROR);
            return;
        }
    }

    // 2. One undo step for all the slides.
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Create Slides"), SNAP_DOCUMENT, m_nCurGame);

    // 3. The template.
    CPBNGame model;
    model.Copy(source, false);
    model.m_dwFlags |= kSlideFlag;
    model.ClearTags({TAG_DOUBLEDUMMYTRICKS, TAG_OPTIMUMRESULTTABLE, TAG_OPTIMUMSCORE}, false);
    if (played) {
        ClearSectionTokens(model, TAG_PLAY);
        model.ClearTags({TAG_RESULT, TAG_SCORE}, false);
    }
    if (calls) {
        ClearSectionTokens(model, TAG_AUCTION);
        model.ClearTags({TAG_CONTRACT, TAG_DECLARER}, false);
    }
    model.ReparsePlay();

    CSlideBuilder builder(m_games, source, model, m_nCurGame + 1);

    // 5. The auction, call by call, from the dealer.
    if (calls) {
        const int dealer = source.GetDealerSeat();
        auto next = [&model] { return model.GetTokenCount(TAG_AUCTION); };
        builder.MakeSlide(TAG_AUCTION, dealer, true, next());
        const int count = source.GetTokenCount(TAG_AUCTION);
        for (int j = 0; j < count; ++j) {
            const QString call = source.GetToken(TAG_AUCTION, j)->m_strText;
            if (call.compare(QLatin1String("AP"), Qt::CaseInsensitive) == 0) {
                for (int k = 0; k < 2; ++k) {
                    model.AddToken(TAG_AUCTION, QStringLiteral("Pass"));
                    builder.MakeSlide(TAG_AUCTION, dealer, true, next());
                }
            } else if (j < count - 1) {
                builder.CopyToken(TAG_AUCTION, j, next());
                builder.MakeSlide(TAG_AUCTION, dealer, true, next());
            }
        }
        for (int tag : {TAG_CONTRACT, TAG_DECLARER})
            model.SetTagValue(tag, source.GetTagValue(tag), source.IsTagPresent(tag));
        const QString last = source.GetToken(TAG_AUCTION, count - 1)->m_strText;
        const bool allPass = last.compare(QLatin1String("AP"), Qt::CaseInsensitive) == 0;
        builder.CopyToken(TAG_AUCTION, count - 1, next(), allPass ? QStringLiteral("Pass") : QString());
        model.ReparsePlay();
    }

    // 6. The play, card by card, from the opening leader.
    if (played) {
        CTrickIterator walk;
        walk.Begin(&source);
        const int first = walk.m_nFirstSeat;
        builder.MakeSlide(TAG_PLAY, first, true, 0);
        model.AddHiddenSeat((first + 1) % 4);
        const int tokens = source.GetTokenCount(TAG_PLAY);
        for (int row = 1; row <= 13 && walk.m_nTokenIndex < tokens; ++row) {
            const int rowStart = walk.m_nTokenIndex;
            walk.ReadTrick();
            const int leader = walk.m_nLeader;
            const int leaderColumn = leader >= 0 ? ((leader - first) % 4 + 4) % 4 : 0;
            int lastColumn = -1;
            for (int k = 0; k < 4; ++k) {
                const int column = (leaderColumn + k) % 4;
                if (walk.m_pTokens[column])
                    lastColumn = column;
            }
            int cardsInRow = 0;
            for (int k = 0; k < 4; ++k) {
                const int column = (leaderColumn + k) % 4;
                const CPBNToken* token = walk.m_pTokens[column];
                if (!token)
                    continue;
                builder.CopyToken(TAG_PLAY, rowStart + column, rowStart + column);
                if (!IsPlayCardText(token->m_strText))
                    continue;
                ++cardsInRow;
                const bool isLast = column == lastColumn;
                if (row < 13 || isLast)
                    builder.MakeSlide(TAG_PLAY, first, !isLast, rowStart + (column + 1) % 4);
                if (row == 1 && cardsInRow == 3)
                    model.m_dwFlags &= ~std::uint32_t(QVF_SHOW_AUCTION);
            }
            walk.ResolveTrick();
            const int nextLeader = walk.m_nNextLeader;
            if (row <= 11 && nextLeader >= 0) {
                const int at = rowStart + 4 + ((nextLeader - first) % 4 + 4) % 4;
                const CPBNToken* lead = source.GetToken(TAG_PLAY, at);
                if (lead && IsPlayCardText(lead->m_strText))
                    builder.MakeSlide(TAG_PLAY, first, true, at);
            }
        }
    }

    // 7. The board stays current; the slides follow it.
    const int slides = builder.GetSlideCount();
    SetCurrentBoard(m_nCurGame, SCB_SELECT);
    PushUndo(snapshot);
    RefillBoardCombo();
    SetModifiedFlag();
    ViewHost().UpdateAllViews(*this, 0);

    // 8. Where to go next.
    const QString message =
        QStringLiteral("%1 slides created. Use Board\u2192Next to step through the slides.").arg(slides);
    // The status bar first: its message puts away any balloon, this one too.
    FrameHost().ShowFrameMessage(message, 1);
    if (!FrameHost().ShowToolbarBalloon(ID_NEXT_BOARD, message, 5000))
        FrameHost().ShowFrameMessage(message, 4);
}

// ---- Display switches ----------------------------------------------------------

void CQuorvelDoc::OnSingleSuitDiagram(int id, bool fromMenu)
{
    static const char* const kMenuTexts[] = {"Show &No Pips", "Show &One Pip", "Show &All Pips"};
    if (!m_pCurGame || id < ID_SINGLE_SUIT_NONE || id > ID_SINGLE_SUIT_ALL)
        return;
    const int item = id - ID_SINGLE_SUIT_NONE;
    const std::uint32_t value = static_cast<std::uint32_t>(item) << 16;
    const std::uint32_t old = m_pCurGame->m_dwFlags;
    if ((old & kSingleSuitMask) == value)
        return;
    CTextStore snapshot;
    MakeSnapshot(snapshot, fromMenu ? MenuLabel(QLatin1String(kMenuTexts[item])) : QString(), SNAP_BOARD, m_nCurGame);
    m_pCurGame->m_dwFlags = (old & ~kSingleSuitMask) | value;
    PushUndo(snapshot);
    SetModifiedFlag();
    ViewHost().UpdateAllViews(*this, ((old ^ value) & 0x20000) ? 0x100012u : 0x12u);
}

void CQuorvelDoc::OnUpdateSingleSuitDiagram(CCmdUI& cmdUI)
{
    cmdUI.Enable(m_pCurGame != nullptr);
    const std::uint32_t value = static_cast<std::uint32_t>(cmdUI.m_nID - ID_SINGLE_SUIT_NONE) << 16;
    cmdUI.SetCheck(m_pCurGame && (m_pCurGame->m_dwFlags & kSingleSuitMask) == value ? 1 : 0);
}

void CQuorvelDoc::OnSlideHighlighting()
{
    CCmdUI state(ID_SLIDE_HIGHLIGHTING);
    OnUpdateSlideHighlighting(state);
    if (!state.m_bEnabled || !m_pCurGame)
        return;
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Slide Highlighting"), SNAP_BOARD, m_nCurGame);
    PushUndo(snapshot);
    m_pCurGame->m_dwFlags ^= kSlideFlag;
    ViewHost().UpdateAllViews(*this, 0);
    SetModifiedFlag();
}

void CQuorvelDoc::OnUpdateSlideHighlighting(CCmdUI& cmdUI)
{
    cmdUI.Enable(m_nCurGame >= 0 && m_pCurGame);
    cmdUI.SetCheck(m_pCurGame && (m_pCurGame->m_dwFlags & kSlideFlag) ? 1 : 0);
}

void CQuorvelDoc::OnHidePlayedCards()
{
    m_dwDocFlags ^= DF_HIDE_PLAYED;
    CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("HidePlayedCards"),
                       (m_dwDocFlags & DF_HIDE_PLAYED) ? 1 : 0);
    ViewHost().UpdateAllViews(*this, 0);
}

void CQuorvelDoc::OnUpdateHidePlayedCards(CCmdUI& cmdUI)
{
    cmdUI.Enable();
    cmdUI.SetCheck((m_dwDocFlags & DF_HIDE_PLAYED) ? 1 : 0);
}

void CQuorvelDoc::OnGibLogging()
{
    SetGibLogging(!IsGibLogging());
}

void CQuorvelDoc::OnUpdateGibLogging(CCmdUI& cmdUI)
{
    cmdUI.Enable();
    cmdUI.SetCheck(IsGibLogging() ? 1 : 0);
}

bool IsGibLogging()
{
    return g_bGibLogging.load(std::memory_order_relaxed);
}

void SetGibLogging(bool on)
{
    g_bGibLogging.store(on, std::memory_order_relaxed);
}

// ---- The new-PBN text ------------------------------------------------------------

void CQuorvelDoc::HideToolWindows()
{
    FrameHost().HideToolWindows();
}

void CQuorvelDoc::RefreshSourceView(bool force)
{
    // 0x800: an undo or redo snapshot is being read back; the text follows
    // once it is in.
    const int window = FrameHost().GetNewPbnWindowState();
    if (window == 0 || (m_dwDocFlags & 0x800) || (!force && window != 2))
        return;
    std::vector<CGameData> gameData;
    const QString text = GetNewPbnText(gameData);
    m_newGameData = std::move(gameData);
    std::vector<int> offsets;
    QStringList labels;
    offsets.reserve(m_newGameData.size());
    labels.reserve(static_cast<qsizetype>(m_newGameData.size()));
    for (const CGameData& data : m_newGameData) {
        offsets.push_back(data.m_nOffset);
        labels.append(data.m_strLabel.Text());
    }
    FrameHost().SetNewPbnText(text, offsets, labels);
}

// ---- Setters ---------------------------------------------------------------------

bool CQuorvelDoc::SetLayoutFont(int slot, const CFontSpec& font)
{
    if (slot == CFontSpec::SLOT_DIAGRAM && m_nLayoutKind == LAYOUT_HAND_RECORD)
        slot = CFontSpec::SLOT_HANDRECORD;
    if (slot < 0 || slot >= CFontSpec::SLOT_COUNT)
        return false;
    CFontSpec& current = m_fonts[static_cast<std::size_t>(slot)];
    if (!current.IsDifferent(font))
        return false;
    const int points = (font.GetSize() + 5) / 10;
    if (!current.Set(font.GetFaceName(), points, font.GetWeight(), font.GetStyle()))
        return false;
    InvalidateOtherLayouts(slot, nullptr);
    ViewHost().UpdateAllViews(*this, 0);
    return true;
}

bool CQuorvelDoc::SetOptionBits(std::uint32_t bits, bool on)
{
    const std::uint32_t options = on ? (m_dwOptions | bits) : (m_dwOptions & ~bits);
    if (options == m_dwOptions)
        return false;
    const std::uint32_t sortBits = QVO_STSORTPAIR | QVO_STSORTSECTION | QVO_STSORTMP | QVO_STSORTSCORE | QVO_STSORTSXSCORE;
    const bool sortChanged = ((options ^ m_dwOptions) & sortBits) != 0;
    m_dwOptions = options;
    SetModifiedFlag();
    // The score tables follow their sort order whichever way it changed.
    if (sortChanged)
        SortAllScoreTables();
    return true;
}

bool CQuorvelDoc::SetMargins(const CInchRect& margins)
{
    if (margins == m_rcMargins)
        return false;
    m_rcMargins = margins;
    SetModifiedFlag();
    return true;
}

void CQuorvelDoc::GetLayoutKind(int kind, int& category, int& columns)
{
    columns = 0;
    switch (kind) {
    case LAYOUT_TWO: category = 1; break;
    case LAYOUT_FOUR: category = 2; break;
    case LAYOUT_HAND_RECORD: category = 3; break;
    case LAYOUT_TWO_UP: category = 4; break;
    case LAYOUT_CURTAIN_CARD: category = 5; break;
    default:
        if (kind >= LAYOUT_FIT_FIRST && kind <= LAYOUT_FIT_LAST) {
            category = 6;
            columns = kind - LAYOUT_FIT_FIRST;
        } else {
            category = 0;
        }
        break;
    }
}
