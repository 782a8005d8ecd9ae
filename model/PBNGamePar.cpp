// Par contracts and the optimum score: the contract that results when both
// sides bid to their best double-dummy result and the opponents sacrifice
// whenever that costs them less, its OptimumScore text and the par text shown
// after the makeable contracts.

#include "model/PBNGame.h"

#include "model/Cards.h"
#include "model/DDA.h"
#include "model/PBNGameHost.h"
#include "model/Score.h"
#include "platform/Format.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// The strains in bidding order (clubs, diamonds, hearts, spades, no trump) as
// CScore strains.
constexpr int kBiddingStrains[5] = {3, 2, 1, 0, 4};
constexpr int kRecordCount = 4 + 7 * 5 * 4;

// One contract a seat may end in, with its double-dummy result.
struct CParRecord
{
    CScore m_score;     // declarer, level, strain, doubling and score from declarer's side
    int m_nRank = 0;    // 5 x level + position in bidding order; 3 for a pass
    int m_nSide = 0;    // 0 NS, 1 EW
    int m_nResult = 0;  // tricks - 6 - level; negative when the contract fails
};

bool SameContract(const CParRecord& a, const CParRecord& b)
{
    return a.m_score.m_nLevel == b.m_score.m_nLevel && a.m_score.m_nStrain == b.m_score.m_nStrain;
}

using CParRecords = std::array<CParRecord, kRecordCount>;

// The four passes, then every contract of level 1 to 7 by strain in bidding
// order and by seat N, E, S, W. A contract that fails is scored doubled. The
// records are filled in place: a fixed number of them, made for every board
// that is written or shown, need no allocation.
void BuildParRecords(const CDDA& table, const bool (&vulnerable)[2], CParRecords& records)
{
    std::size_t next = 0;
    for (int seat = 0; seat < 4; ++seat) {
        CParRecord& pass = records[next++];
        pass.m_score.m_nDeclarer = seat;
        pass.m_nRank = 3;
        pass.m_nSide = SideOfSeat(seat);
    }
    for (int level = 1; level <= 7; ++level) {
        for (int position = 0; position < 5; ++position) {
            for (int seat = 0; seat < 4; ++seat) {
                CParRecord& record = records[next++];
                const int strain = kBiddingStrains[position];
                record.m_score.m_nDeclarer = seat;
                record.m_score.m_nLevel = level;
                record.m_score.m_nStrain = strain;
                record.m_score.m_bHasLevel = true;
                record.m_nRank = 5 * level + position;
                record.m_nSide = SideOfSeat(seat);
                const int tricks = table.GetTricks(seat, strain);
                const bool vul = vulnerable[record.m_nSide];
                if (record.m_score.Compute(vul, tricks) < 0) {
                    record.m_score.m_nDoubling = 1;
                    record.m_score.Compute(vul, tricks);
                }
                record.m_nResult = tricks - 6 - level;
            }
        }
    }
}

QString NonBreakingSpaceText()
{
    CPBNGameHost* host = CPBNGameHost::Current();
    return host ? host->GetNonBreakingSpaceText() : QString(QChar(0x00A0));
}

QString MinusText()
{
    CPBNGameHost* host = CPBNGameHost::Current();
    return host ? host->GetMinusText() : QString(QChar(0x2212));
}

bool IsAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

bool IsBlank(QChar ch)
{
    return ch == u' ' || ch == u'\t';
}

// Reads one "NS n" or "EW n" entry at pos; advances pos past it.
bool ReadScoreEntry(QStringView text, qsizetype& pos, int& side, int& value)
{
    if (text.size() - pos < 4 || text[pos + 2] != u' ')
        return false;
    const QStringView name = text.mid(pos, 2);
    if (name == u"NS")
        side = 0;
    else if (name == u"EW")
        side = 1;
    else
        return false;
    pos += 3;
    bool negative = false;
    if (text[pos] == u'+' || text[pos] == u'-') {
        negative = text[pos] == u'-';
        ++pos;
    }
    if (pos >= text.size() || !IsAsciiDigit(text[pos]))
        return false;
    // Saturate symmetrically so that the value can always be negated.
    int magnitude = 0;
    for (; pos < text.size() && IsAsciiDigit(text[pos]); ++pos) {
        const int digit = text[pos].unicode() - u'0';
        magnitude = magnitude > (INT_MAX - digit) / 10 ? INT_MAX : magnitude * 10 + digit;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

bool IsWordCharacter(QChar ch)
{
    return ch.isLetterOrNumber();
}

} // namespace

bool ReadOptimumScoreText(QStringView text, int& ns, int& ew)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    const QStringView body = text.mid(begin, end - begin);

    qsizetype pos = 0;
    int side = 0;
    int value = 0;
    if (!ReadScoreEntry(body, pos, side, value))
        return false;
    int values[2];
    values[side] = value;
    values[1 - side] = -value;
    if (pos < body.size()) {
        int secondSide = 0;
        if (body[pos] != u' ')
            return false;
        ++pos;
        if (!ReadScoreEntry(body, pos, secondSide, value) || secondSide == side || pos != body.size())
            return false;
        values[secondSide] = value;
    }
    ns = values[0];
    ew = values[1];
    return true;
}

QString SwapOptimumScoreSides(QStringView text)
{
    QString swapped = text.toString();
    for (qsizetype i = 0; i + 1 < swapped.size(); ++i) {
        if ((i > 0 && IsWordCharacter(swapped[i - 1])) || (i + 2 < swapped.size() && IsWordCharacter(swapped[i + 2])))
            continue;
        const QString word = swapped.mid(i, 2).toUpper();
        const char* other = word == QLatin1String("NS") ? "EW" : word == QLatin1String("EW") ? "NS" : nullptr;
        if (!other)
            continue;
        for (int k = 0; k < 2; ++k) {
            const QChar letter = QLatin1Char(other[k]);
            swapped[i + k] = swapped[i + k].isLower() ? letter.toLower() : letter;
        }
        ++i;
    }
    return swapped;
}

bool CPBNGame::ReadDoubleDummyTable(CDDA& table) const
{
    // Files may pad the value with blanks; the stored text stays as read.
    const QString tricks = GetTagValue(TAG_DOUBLEDUMMYTRICKS).trimmed();
    if (!tricks.isEmpty())
        table.ParseTricks(tricks);
    else
        table.ReadOptimumResultTable(*this);
    return table.IsComplete();
}

bool CPBNGame::ComputePar(const CDDA& table, QString* scoreText, QString* contractsText) const
{
    if (scoreText)
        scoreText->clear();
    // Without a complete table there is no par, and so no verdict on the
    // OptimumScore tag either.
    if (!table.IsComplete())
        return false;

    const bool vulnerable[2] = {IsVulnerable(0), IsVulnerable(1)};
    CParRecords records;
    BuildParRecords(table, vulnerable, records);
    const int count = kRecordCount;

    // Each side's highest-scoring contract that makes exactly, the earliest
    // of equal ones; a side that makes nothing starts from its pass.
    int best[2] = {0, 1};
    for (int k = 4; k < count; ++k) {
        const CParRecord& record = records[k];
        if (record.m_nResult <= 0 && record.m_score.m_nScore > records[best[record.m_nSide]].m_score.m_nScore)
            best[record.m_nSide] = k;
    }

    int v = 0;
    bool shared = false;
    const CParRecord& nsBest = records[best[0]];
    const CParRecord& ewBest = records[best[1]];
    if (SameContract(nsBest, ewBest)) {
        v = std::min(best[0], best[1]);
        shared = true;
    } else if (nsBest.m_score.m_nScore == ewBest.m_score.m_nScore) {
        v = std::max(best[0], best[1]);
    } else {
        v = nsBest.m_score.m_nScore > ewBest.m_score.m_nScore ? best[0] : best[1];
    }

    // The other side outbids while some higher contract of theirs costs less
    // than letting v stand; v only moves forward, so this ends.
    for (;;) {
        const CParRecord& current = records[v];
        int next = -1;
        for (int k = v + 1; k < count; ++k) {
            const CParRecord& record = records[k];
            if (record.m_nSide == current.m_nSide || SameContract(record, current))
                continue;
            if (record.m_score.m_nScore > -current.m_score.m_nScore
                && (next < 0 || record.m_score.m_nScore > records[next].m_score.m_nScore))
                next = k;
        }
        if (next < 0)
            break;
        v = next;
    }
    const CParRecord& par = records[v];
    const int parScore = par.m_score.m_nScore;

    // The contracts that give the par: sacrifices, or the pass; partners with
    // the same contract share one entry.
    int d = -1;
    std::vector<const CParRecord*> entries;
    std::vector<CScore> listed;
    for (int k = 0; k < count; ++k) {
        const CParRecord& q = records[k];
        const int score = q.m_nSide == par.m_nSide ? q.m_score.m_nScore : -q.m_score.m_nScore;
        if (d < 0 && shared && q.m_nSide != par.m_nSide && SameContract(q, par)
            && (q.m_score.m_nScore > 0 || q.m_score.m_nScore == parScore))
            d = k;
        // The list is made only when it is asked for.
        if (!contractsText || q.m_nRank < par.m_nRank)
            continue;
        if (!(score == parScore || (d >= 0 && score == -parScore)))
            continue;
        if (score != 0 && q.m_nResult >= 0)
            continue;
        if (!listed.empty() && SameContract(*entries.back(), q)
            && listed.back().m_nDoubling == q.m_score.m_nDoubling) {
            listed.back().m_nSeatSet |= 1 << q.m_score.m_nDeclarer;
            continue;
        }
        entries.push_back(&q);
        listed.push_back(q.m_score);
    }

    QString text = FormatString("%s %d", kSideNames[par.m_nSide], parScore);
    if (d >= 0)
        text += FormatString(" %s %d", kSideNames[records[d].m_nSide], records[d].m_score.m_nScore);

    if (contractsText) {
        const QString minus = MinusText();
        for (std::size_t i = 0; i < listed.size(); ++i) {
            *contractsText += FormatString("%c %s", i == 0 ? ':' : ';', listed[i].GetContractText());
            if (entries[i]->m_nResult < 0)
                *contractsText += FormatString("%s%d", minus, -entries[i]->m_nResult);
        }
    }

    // Equal NS and EW values are the same optimum score, however written.
    const QString stored = GetTagValue(TAG_OPTIMUMSCORE);
    bool differs = text != stored;
    if (differs) {
        int ns = 0;
        int ew = 0;
        int storedNs = 0;
        int storedEw = 0;
        ReadOptimumScoreText(text, ns, ew);
        differs = !ReadOptimumScoreText(stored, storedNs, storedEw) || ns != storedNs || ew != storedEw;
    }
    if (scoreText)
        *scoreText = text;
    return differs;
}

bool CPBNGame::UpdateOptimumScore(bool store, QString* out)
{
    // Nothing the par is worked out from has changed since the tag was last
    // found to agree with it.
    if ((m_dwState & GS_PAR_CURRENT) && !out)
        return false;
    CDDA table;
    QString text;
    const bool differs = ReadDoubleDummyTable(table) && ComputePar(table, &text, nullptr);
    // A board whose table is incomplete keeps its OptimumScore: no par can be
    // computed to replace it.
    if (differs && store)
        SetTagValue(TAG_OPTIMUMSCORE, text, true);
    // Storing the tag dropped the mark; the tag agrees with the par now.
    if (!differs || store)
        m_dwState |= GS_PAR_CURRENT;
    if (out)
        *out = text;
    return differs;
}

QString CPBNGame::GetParText(const CDDA* table) const
{
    if (table)
        return MakeParText(*table);
    // The board's own table: a board with layouts keeps the text with them
    // (the glyph texts come from the host, which may change them).
    CFixedLayouts* kept = m_pLayouts.get();
    if (!kept) {
        CDDA own;
        ReadDoubleDummyTable(own);
        return MakeParText(own);
    }
    QString glyphs = MinusText();
    glyphs += QChar(0);
    glyphs += NonBreakingSpaceText();
    if ((m_dwState & GS_PAR_TEXT) && glyphs == kept->m_strParGlyphs)
        return kept->m_strParText;
    CDDA own;
    ReadDoubleDummyTable(own);
    kept->m_strParText = MakeParText(own);
    kept->m_strParGlyphs = std::move(glyphs);
    // A cached value: the board's content is unchanged.
    const_cast<CPBNGame*>(this)->m_dwState |= GS_PAR_TEXT;
    return kept->m_strParText;
}

QString CPBNGame::MakeParText(const CDDA& table) const
{
    if (!table.IsComplete())
        return QString();

    QString text = table.GetMakeableContracts();
    QString score;
    QString contracts;
    ComputePar(table, &score, &contracts);
    int c = 0;
    int e = 0;
    if (!ReadOptimumScoreText(score, c, e))
        return text + contracts;

    const QString minus = MinusText();
    if (!text.isEmpty())
        text += QStringLiteral("; ");
    if (c == 0)
        text += FormatString("Par%s%s%d", NonBreakingSpaceText(), "", 0);
    else if (c == e)
        text += FormatString("Par%s%s%d", NonBreakingSpaceText(), QString(QChar(0x00B1)), std::abs(c));
    else if (c > 0)
        text += FormatString("Par%s%s%d", NonBreakingSpaceText(), "+", c);
    else
        text += FormatString("Par%s%s%d", NonBreakingSpaceText(), minus, -c);
    if (c != e && c != -e) {
        if (e <= 0)
            text += FormatString("/%s%d", "+", -e);
        else
            text += FormatString("/%s%d", minus, e);
    }
    return text + contracts;
}
