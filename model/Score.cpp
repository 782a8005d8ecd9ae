/*
 * Reads a contract text into level, strain and doubling, and scores those for a number of tricks.
 * Parse resets and fills the fields that the scoring and text methods read, while declarer and
 * seat set are left to the caller. Without m_bHasLevel a contract scores nothing and shows as a
 * pass. IsPossibleScore searches by running Compute for 0 to 13 tricks, so it replaces the stored
 * result.
 */
#include "model/Score.h"

#include "model/Cards.h"
#include "model/PBNGame.h"

#include <algorithm>

namespace {

// QChar::isDigit would also take digits of other scripts, and Parse subtracts '0' from what passes
// here.
bool IsAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// Penalty of a doubled contract going down the given number of tricks.
int DoubledPenalty(bool vulnerable, int undertricks)
{
    // One down costs 200, two down 500, three down 800.
    if (vulnerable)
        return 200 + (undertricks - 1) * 300;
    switch (undertricks) {
    case 1:
        return 100;
    case 2:
        return 300;
    case 3:
        return 500;
    default:
        return 500 + (undertricks - 3) * 300;
    }
}

} // namespace

int DenominationFromChar(char16_t ch)
{
    if (ch >= u'a' && ch <= u'z')
        ch = static_cast<char16_t>(ch - u'a' + u'A');
    for (int i = 0; i < 5; ++i)
        if (ch == static_cast<char16_t>(kStrainLetters[i]))
            return i;
    return -1;
}

int StrainFromCallText(QStringView text)
{
    if (text.isEmpty())
        return 4;
    // "3" alone has nothing after the digit and "3NT" no suit letter there, so both end as 4;
    // "Pass" ends as -1.
    qsizetype i = IsAsciiDigit(text[0]) ? 1 : 0;
    if (i < text.size()) {
        const int suit = SuitIndexFromChar(text[i]);
        if (suit >= 0)
            return suit;
    }
    return text[0] == u'P' || text[0] == u'p' ? -1 : 4;
}

int CScore::Parse(QStringView text, bool allowMissingLevel)
{
    // Cleared first, because a refused text can leave parts behind: "9S" returns ParseNotContract
    // with m_nLevel 9 but m_bHasLevel still false.
    m_bHasLevel = false;
    m_nLevel = 0;
    m_nStrain = 0;
    m_nDoubling = 0;

    if (text.isEmpty() || text.compare(u"p", Qt::CaseInsensitive) == 0
        || text.compare(u"pass", Qt::CaseInsensitive) == 0 || text.compare(u"np", Qt::CaseInsensitive) == 0
        || text.compare(u"n p", Qt::CaseInsensitive) == 0)
        return ParseOk;

    qsizetype i = 0;
    bool hasLevel = false;
    if (IsAsciiDigit(text[0])) {
        m_nLevel = text[0].unicode() - u'0';
        if (m_nLevel < 1 || m_nLevel > 7)
            return ParseNotContract;
        hasLevel = true;
        ++i;
    }

    const int strain = i < text.size() ? DenominationFromChar(text[i]) : -1;
    if (strain < 0)
        return ParseNotContract;
    m_nStrain = strain;
    ++i;
    // "3N" and "3NT" read alike; a T after a suit letter is refused by the loop below.
    if (strain == 4 && i < text.size() && (text[i] == u'T' || text[i] == u't'))
        ++i;

    while (i < text.size()) {
        if ((text[i] != u'X' && text[i] != u'x') || m_nDoubling == 2)
            return ParseNotContract;
        ++m_nDoubling;
        ++i;
    }

    if (!hasLevel) {
        if (!allowMissingLevel)
            return ParseNoLevel;
        // A strain without a level cannot be doubled: "S" passes here, "SX" does not. m_bHasLevel
        // stays false either way.
        return m_nDoubling > 0 ? ParseNotContract : ParseOk;
    }
    m_bHasLevel = true;
    return ParseOk;
}

int CScore::Compute(bool vulnerable, int tricks)
{
    m_nTricks = tricks;
    m_nScore = 0;
    m_bComputed = true;
    if (!m_bHasLevel)
        return m_nScore;
    if (m_nLevel == 0) {
        // A passed-out board set up directly by the caller.
        m_nTricks = 6;
        return m_nScore;
    }
    // Only a real contract has a score; 13 tricks is the most anyone takes.
    if (m_nLevel < 1 || m_nLevel > 7 || m_nStrain < 0 || m_nStrain > 4)
        return m_nScore;
    // Only the scoring uses the clamped count; m_nTricks keeps what the caller gave.
    const int taken = std::clamp(tricks, 0, 13);
    const int doubling = std::clamp(m_nDoubling, 0, 2);

    // 4S with 8 tricks gives 4 + 6 - 8 = 2 down: 100 undoubled, or 500 doubled and vulnerable.
    const int undertricks = m_nLevel + 6 - taken;
    if (undertricks > 0) {
        int penalty = 0;
        if (doubling == 0)
            penalty = undertricks * (vulnerable ? 100 : 50);
        else
            penalty = DoubledPenalty(vulnerable, undertricks) * (doubling == 2 ? 2 : 1);
        m_nScore = -penalty;
        return m_nScore;
    }

    const int trickValue = m_nStrain == 2 || m_nStrain == 3 ? 20 : 30;
    int contractPoints = (m_nStrain == 4 ? 10 : 0) + m_nLevel * trickValue;
    // Doubling comes before the test against 100, so it can lift a part score to game: 2S doubled
    // is 60 << 1 = 120 and earns the game bonus.
    contractPoints <<= doubling;
    int score = contractPoints;
    score += contractPoints < 100 ? 50 : (vulnerable ? 500 : 300);
    if (m_nLevel == 6)
        score += vulnerable ? 750 : 500;
    else if (m_nLevel == 7)
        score += vulnerable ? 1500 : 1000;
    score += doubling * 50;
    const int overtricks = taken - m_nLevel - 6;
    int overtrickValue = trickValue;
    if (doubling > 0)
        overtrickValue = (vulnerable ? 200 : 100) * doubling;
    // Overtricks cannot be negative here. 2S doubled, not vulnerable, with 9 tricks: 120 + 300 +
    // 50 + 1 * 100 = 570.
    score += overtricks * overtrickValue;
    m_nScore = score;
    return m_nScore;
}

QString CScore::GetResultText(int tricks) const
{
    if (m_bHasLevel) {
        const int undertricks = m_nLevel + 6 - tricks;
        if (undertricks > 0)
            return QStringLiteral("down %1").arg(undertricks);
    }
    // Counts all tricks above six, not overtricks: 4S with 11 tricks is "made 5".
    return QStringLiteral("made %1").arg(tricks - 6);
}

QString CScore::GetContractText() const
{
    int seats = m_nSeatSet;
    // Merged as a bit, so a declarer who is also in the seat set is written once.
    if (m_nDeclarer >= 0 && m_nDeclarer < 4)
        seats |= 1 << m_nDeclarer;
    QString text;
    for (int seat : {0, 2, 1, 3})
        if (seats & (1 << seat))
            text += QLatin1Char(kSeatLetters[seat]);
    text += QChar(0x00A0);
    if (!m_bHasLevel || m_nLevel <= 0) {
        text += QStringLiteral("Pass");
        return text;
    }
    text += QString::number(m_nLevel);
    if (m_nStrain >= 0 && m_nStrain < 4) {
        text += QLatin1Char('\\');
        text += QLatin1Char(kSuitLetters[m_nStrain]);
    } else {
        text += QLatin1Char('N');
    }
    for (int i = 0; i < m_nDoubling && i < 2; ++i)
        text += QChar(0x00D7);
    return text;
}

bool CScore::IsPossibleScore(int score, int side, const CPBNGame* board)
{
    // Without a declarer the side whose vulnerability counts is unknown:
    // only a contract that scores nothing can be matched.
    const bool knownDeclarer = m_nDeclarer >= 0 && m_nDeclarer < 4;
    const int declaringSide = knownDeclarer ? SideOfSeat(m_nDeclarer) : -1;
    const bool vulnerable = knownDeclarer && board && board->IsVulnerable(declaringSide);
    for (int tricks = 0; tricks <= 13; ++tricks) {
        // Each try overwrites m_nTricks and m_nScore, so after a match they hold the matching try.
        const int value = Compute(vulnerable, tricks);
        if (!knownDeclarer) {
            if (value == 0 && score == 0)
                return true;
            continue;
        }
        // The other side sees the score negated: 420 for the declaring side matches -420 for its
        // opponents.
        if (side == declaringSide ? score == value : score == -value)
            return true;
    }
    return false;
}
