// The current board's labels, the board selector, the navigation commands
// and the check for missing hand records.

#include "document/QuorvelDoc.h"

#include "platform/Profile.h"
#include "platform/Reporter.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <climits>

namespace {

// The leading number of a text as "%d" reads it: optional blanks and sign,
// then digits. False when no digit follows; a value past the int range is
// clamped rather than overflowing.
bool ReadLeadingNumber(QStringView text, qsizetype& pos, int& value)
{
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    if (pos >= text.size() || text[pos] < u'0' || text[pos] > u'9')
        return false;
    long long number = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        if (number <= INT_MAX)
            number = number * 10 + (text[pos].unicode() - u'0');
        ++pos;
    }
    number = std::min<long long>(number, INT_MAX);
    value = static_cast<int>(negative ? -number : number);
    return true;
}

int LeadingNumber(QStringView text)
{
    qsizetype pos = 0;
    int value = 0;
    return ReadLeadingNumber(text, pos, value) ? value : 0;
}

// A label "B.%d p.%d": the board number, and the page when present.
void ReadPageLabel(QStringView label, int& number, int& page)
{
    qsizetype pos = 2;
    number = 0;
    if (!ReadLeadingNumber(label, pos, number))
        return;
    if (label.mid(pos).startsWith(u" p.")) {
        pos += 3;
        int value = 0;
        if (ReadLeadingNumber(label, pos, value))
            page = value;
    }
}

bool IsAnchorChar(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
        || c == u'.' || c == u':' || c == u'_';
}

// Makes labels unique in the order they are asked for: the first keeps its
// text, each later one gets the suffix with the next free count from 2 on.
class CUniqueLabels
{
public:
    CUniqueLabels(int boards, bool anchorForm) : m_bAnchorForm(anchorForm)
    {
        m_lastCount.reserve(boards + boards / 4 + 1);
        m_used.reserve(boards + boards / 4 + 1);
    }

    QString Make(const QString& label)
    {
        QString result = label;
        if (m_used.contains(label)) {
            int n = m_lastCount.value(label, 1);
            do {
                n = n < INT_MAX ? n + 1 : n;
                result = label + (m_bAnchorForm ? QStringLiteral(":%1") : QStringLiteral(" (%1)")).arg(n);
            } while (m_used.contains(result) && n < INT_MAX);
            m_lastCount.insert(label, n);
        } else {
            m_lastCount.insert(label, 1);
        }
        m_used.insert(result);
        return result;
    }

private:
    bool m_bAnchorForm;
    QHash<QString, int> m_lastCount;
    QSet<QString> m_used;
};

} // namespace

void CQuorvelDoc::BuildBoardLabels(bool anchorNames, bool readDebugSetting)
{
    if (readDebugSetting)
        m_nIndexByPosition = CProfile::GetInt(QStringLiteral("Debug"), QStringLiteral("IndexByPosition"), 0);
    QStringList sections;
    QStringList boards;
    QStringList rooms;
    GetTagValuesAllBoards(sections, TAG_SECTION);
    GetTagValuesAllBoards(boards, TAG_BOARD);
    GetTagValuesAllBoards(rooms, TAG_ROOM);

    const int count = GetGameCount();
    // The display labels are worked out in either case: a board without a
    // Board value continues from the previous board's display label, which
    // must not depend on whether labels were built before.
    CUniqueLabels displayLabels(count, false);
    CUniqueLabels anchors(count, true);
    QString previousLabel;
    for (int i = 0; i < count; ++i) {
        CPBNGame& game = *m_games[static_cast<std::size_t>(i)];
        if (m_nIndexByPosition != 0) {
            const QString label = QStringLiteral("# %1").arg(i + 1);
            if (anchorNames)
                game.m_strAnchorName = label;
            else
                game.m_strLabel = label;
            previousLabel = label;
            continue;
        }

        QString label;
        if (!boards[i].isEmpty()) {
            label = sections[i] + boards[i];
        } else {
            int number = 1;
            int page = 1;
            if (i > 0) {
                number = LeadingNumber(boards[i - 1]);
                if (number == 0) {
                    if (previousLabel.startsWith(QLatin1String("B.")))
                        ReadPageLabel(previousLabel, number, page);
                    else
                        number = LeadingNumber(previousLabel);
                }
                if (number == 0) {
                    number = 1;
                    page = 1;
                } else if (game.IsPartialDeal() && !(game.m_dwFlags & QVF_MADE_BY_COMMAND)) {
                    // A further page of the previous board.
                    page = page < INT_MAX ? page + 1 : page;
                } else {
                    number = number < INT_MAX ? number + 1 : number;
                    page = 1;
                }
            }
            label = QStringLiteral("B.%1").arg(number);
            if (page > 1)
                label += QStringLiteral(" p.%1").arg(page);
        }
        if (!rooms[i].isEmpty()) {
            label += QLatin1Char(' ') + rooms[i];
            qsizetype end = label.size();
            while (end > 0 && label[end - 1].isSpace())
                --end;
            label.truncate(end);
        }

        const QString display = displayLabels.Make(label);
        previousLabel = display;
        if (anchorNames) {
            QString anchor = QStringLiteral("Board");
            for (QChar ch : std::as_const(label))
                if (IsAnchorChar(ch))
                    anchor += ch;
            game.m_strAnchorName = anchors.Make(anchor);
        } else {
            game.m_strLabel = display;
        }
    }
    if (!anchorNames)
        m_bBoardLabelsStale = false;
}

void CQuorvelDoc::EnsureBoardLabels()
{
    // The Debug setting was read when the boards last changed.
    if (m_bBoardLabelsStale)
        BuildBoardLabels(false, false);
}

void CQuorvelDoc::GetBoardLabel(QString& out, int index) const
{
    // Building the labels changes no board's content: a document is never
    // a const object, only seen through a const reference here.
    const_cast<CQuorvelDoc*>(this)->EnsureBoardLabels();
    if (const CPBNGame* game = GetGame(index))
        out = game->m_strLabel;
}

void CQuorvelDoc::GetBoardLabels(QStringList& labels)
{
    BuildBoardLabels(false, true);
    labels.clear();
    labels.reserve(GetGameCount());
    for (const auto& game : m_games)
        labels.append(game->m_strLabel);
}

bool CQuorvelDoc::GetBoardCombo()
{
    if (!IsSecondary() && FrameHost().FindBoardSelector())
        return true;
    m_dwDocFlags |= DF_NO_SELECTOR;
    return false;
}

void CQuorvelDoc::GetDealtBoardNumbers(std::vector<std::uint16_t>& numbers)
{
    numbers.clear();
    for (const auto& game : m_games) {
        if (game->GetTagValue(TAG_DEAL).size() != 69)
            continue;
        const int number = LeadingNumber(game->GetTagValue(TAG_BOARD));
        // Board numbers are 16-bit; anything else cannot be a hand record's.
        if (number >= 0 && number <= 0xFFFF)
            numbers.push_back(static_cast<std::uint16_t>(number));
    }
    std::sort(numbers.begin(), numbers.end());
}

void CQuorvelDoc::CheckHandRecords()
{
    std::vector<std::uint16_t> dealt;
    GetDealtBoardNumbers(dealt);
    std::vector<unsigned> missing;
    unsigned expected = 1;
    for (std::uint16_t number : dealt) {
        for (unsigned m = expected; m < number; ++m)
            missing.push_back(m);
        expected = std::max(expected, static_cast<unsigned>(number) + 1);
    }
    if (missing.empty())
        return;
    QString text = QStringLiteral("Missing hand record for board%1:")
                       .arg(missing.size() > 1 ? QStringLiteral("s") : QString());
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QLatin1Char(' ') + QString::number(missing[i]);
    }
    if (ViewHost().IsMainViewVisible())
        FrameHost().ShowFrameMessage(text, 2);
    else {
        // Its help is the topic of Sort All Boards By Number.
        constexpr int kMissingHandRecordHelpId = -98057;
        CReporter::Current().HelpMessageBox(text, MB_HELP | MB_ICONWARNING, kMissingHandRecordHelpId);
    }
}

// ---- Navigation ----------------------------------------------------------

void CQuorvelDoc::OnNextBoard(bool ctrlMenuChoice)
{
    if (FrameHost().IsDocumentEmbedded(*this) || m_nCurGame >= GetGameCount() - 1)
        return;
    SetCurrentBoard(ctrlMenuChoice ? GetGameCount() - 1 : m_nCurGame + 1, SCB_NAVIGATE);
}

void CQuorvelDoc::OnPrevBoard(bool ctrlMenuChoice)
{
    if (FrameHost().IsDocumentEmbedded(*this) || m_nCurGame <= 0)
        return;
    SetCurrentBoard(ctrlMenuChoice ? 0 : m_nCurGame - 1, SCB_NAVIGATE);
}

void CQuorvelDoc::OnFirstBoard()
{
    if (FrameHost().IsDocumentEmbedded(*this) || GetGameCount() == 0 || m_nCurGame == 0)
        return;
    SetCurrentBoard(0, SCB_NAVIGATE);
}

void CQuorvelDoc::OnLastBoard()
{
    if (FrameHost().IsDocumentEmbedded(*this) || GetGameCount() == 0 || m_nCurGame == GetGameCount() - 1)
        return;
    SetCurrentBoard(GetGameCount() - 1, SCB_NAVIGATE);
}

void CQuorvelDoc::OnUpdateNextBoard(CCmdUI& cmdUI)
{
    cmdUI.Enable(!FrameHost().IsDocumentEmbedded(*this) && m_nCurGame < GetGameCount() - 1);
}

void CQuorvelDoc::OnUpdatePrevBoard(CCmdUI& cmdUI)
{
    cmdUI.Enable(!FrameHost().IsDocumentEmbedded(*this) && m_nCurGame > 0);
}

void CQuorvelDoc::OnUpdateFirstBoard(CCmdUI& cmdUI)
{
    cmdUI.Enable(!FrameHost().IsDocumentEmbedded(*this) && GetGameCount() > 0 && m_nCurGame != 0);
}

void CQuorvelDoc::OnUpdateLastBoard(CCmdUI& cmdUI)
{
    cmdUI.Enable(!FrameHost().IsDocumentEmbedded(*this) && GetGameCount() > 0 && m_nCurGame != GetGameCount() - 1);
}

void CQuorvelDoc::OnGoToBoard(int id)
{
    // A menu built for more boards than the document now holds goes nowhere.
    if (id < ID_GOTO_BOARD_FIRST || id > ID_GOTO_BOARD_LAST || id - ID_GOTO_BOARD_FIRST >= GetGameCount())
        return;
    SetCurrentBoard(id - ID_GOTO_BOARD_FIRST, SCB_NAVIGATE);
}
