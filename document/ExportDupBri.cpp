// File > Export As: BRI and DOS Duplimate (DUP) record files for dealing
// machines and scoring programs, and a Deep Finesse deal file for the
// double-dummy analysis program. Only boards whose deal is four hands of 13
// distinct known cards are written; the others are counted as skipped.
//
// Every export writes through QSaveFile: the file at the path is replaced
// only when everything was written, so a failed export keeps the old file,
// is reported, and shows no "written" message.
//
// Also the base host's answers for the export's file prompt and commentary
// text (no dialog, no view).

#include "document/DupBri.h"

#include "document/FrameHost.h"
#include "document/QuorvelDoc.h"
#include "document/ViewHost.h"
#include "model/Cards.h"
#include "model/DDA.h"
#include "model/Deal.h"
#include "model/PBNGame.h"
#include "model/TrickIterator.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Reporter.h"

#include <QtCore/QByteArray>
#include <QtCore/QSaveFile>

#include <array>
#include <cerrno>
#include <functional>
#include <vector>

namespace {

constexpr qsizetype kBriRecordLength = 128;
constexpr qsizetype kDupRecordLength = 156;

// The suit bytes of the DOS character set, for spades, hearts, diamonds and
// clubs.
constexpr char kDosSuitBytes[4] = {6, 3, 4, 5};

// The seat order of the best-contract search and the strain order (no trump
// first).
constexpr int kSearchStrains[5] = {4, 0, 1, 2, 3};
constexpr int kSearchDeclarers[4] = {2, 3, 0, 1};

// The hands of a board that can be exported: a deal of four hands of 13
// known cards, no card twice. False for anything else (placeholders, a
// partial deal, a hand of 12 or 14 cards, a duplicated card).
bool GetExportableHands(const QString& dealText, CCards (&hands)[4])
{
    CDeal deal;
    if (!deal.Parse(dealText))
        return false;
    // A card held twice leaves another card in the pack.
    if (deal.m_pack.m_nCards != 0)
        return false;
    for (const CCards& hand : deal.m_hands) {
        if (hand.m_nCards != 13)
            return false;
        for (int suit = 0; suit < 4; ++suit)
            if (hand.m_nUnknown[suit] != 0)
                return false;
    }
    deal.CopyHandsTo(hands);
    return true;
}

// A hand's card numbers, ascending, as two digits each.
void AppendCardNumbers(QByteArray& out, const CCards& hand)
{
    for (int suit = 0; suit < 4; ++suit) {
        for (int rank = 12; rank >= 0; --rank) {
            if (!hand.HasCard(suit, rank))
                continue;
            const int number = DupBriCardNumber(suit, rank);
            out += char('0' + number / 10);
            out += char('0' + number % 10);
        }
    }
}

// A suit's ranks from the ace down, "T" for the ten.
QByteArray SuitRanks(const CCards& hand, int suit)
{
    QByteArray ranks;
    for (int rank = 12; rank >= 0; --rank)
        if (hand.HasCard(suit, rank))
            ranks += kRankLetters[rank];
    return ranks;
}

// One BRI (128 bytes) or DUP (156 bytes) record.
QByteArray MakeRecord(const std::array<CCards, 4>& hands, bool bri, int boardCount)
{
    QByteArray record;
    record.reserve(bri ? kBriRecordLength : kDupRecordLength);
    for (int seat = 0; seat < 3; ++seat)
        AppendCardNumbers(record, hands[seat]);
    if (bri) {
        record += QByteArray(32, ' ');
        record += QByteArray(18, '\0');
        return record;
    }
    // The four hands for display: each suit byte followed by its ranks.
    for (const CCards& hand : hands) {
        for (int suit = 0; suit < 4; ++suit) {
            record += kDosSuitBytes[suit];
            record += SuitRanks(hand, suit);
        }
    }
    // Boards count up from 1; the board count takes its first three digits.
    record += "YN1  1 ";
    record += (QByteArray::number(boardCount) + "   ").left(3);
    return record;
}

// A hand as Deep Finesse reads it: suits by blanks, an empty suit as "-".
QByteArray DeepFinesseHand(const CCards& hand)
{
    QByteArray text;
    for (int suit = 0; suit < 4; ++suit) {
        if (suit > 0)
            text += ' ';
        const QByteArray ranks = SuitRanks(hand, suit);
        text += ranks.isEmpty() ? QByteArray("-") : ranks;
    }
    return text;
}

QByteArray PadTo(QByteArray text, qsizetype width)
{
    if (text.size() < width)
        text += QByteArray(width - text.size(), ' ');
    return text;
}

// The score of a contract made with the tricks, undoubled and not
// vulnerable: trick score, part-score or game bonus, slam bonus and
// overtricks.
int ContractScore(int level, int strain, int tricks)
{
    const bool minor = strain == 2 || strain == 3;
    const int perTrick = minor ? 20 : 30;
    const int trickScore = level * perTrick + (strain == 4 ? 10 : 0);
    int score = trickScore + (trickScore < 100 ? 50 : 300);
    if (level == 6)
        score += 500;
    else if (level == 7)
        score += 1000;
    score += (tricks - 6 - level) * perTrick;
    return score;
}

struct CContract
{
    int level = 1;
    int strain = 4;
    int doubling = 0;
    int declarer = 2;
};

// The best-scoring contract of a complete double-dummy table: the strains
// from no trump down and, for each, the declarers South, West, North, East;
// the first highest score wins. Its level is then lowered while the lower
// contract with overtricks scores just as much (11 tricks in no trump is
// 3NT). False when no declarer takes seven tricks in any strain.
bool FindBestContract(const CDDA& table, CContract& best)
{
    int bestScore = 0;
    int bestTricks = 0;
    for (int strain : kSearchStrains) {
        for (int declarer : kSearchDeclarers) {
            const int tricks = table.GetTricks(declarer, strain);
            if (tricks <= 6 || tricks > 13)
                continue;
            const int score = ContractScore(tricks - 6, strain, tricks);
            if (score > bestScore) {
                bestScore = score;
                bestTricks = tricks;
                best.strain = strain;
                best.declarer = declarer;
            }
        }
    }
    if (bestScore == 0)
        return false;
    best.level = bestTricks - 6;
    while (best.level > 1 && ContractScore(best.level - 1, best.strain, bestTricks) == bestScore)
        --best.level;
    best.doubling = 0;
    return true;
}

// The contract written for a board: its own, else (no contract, a passed-out
// board among them) the best contract of a complete table, else level 1 in
// the board's strain by its declarer. A missing strain is no trump, a
// missing declarer South.
CContract ExportContract(CPBNGame& game, const CDDA& table)
{
    CContract contract;
    int level = 0;
    int strain = -1;
    int doubling = 0;
    int declarer = -1;
    game.ParseContract(&level, &strain, &doubling, &declarer, true);
    contract.strain = strain >= 0 && strain <= 4 ? strain : 4;
    contract.declarer = declarer >= 0 && declarer <= 3 ? declarer : 2;
    if (level > 0) {
        contract.level = level;
        contract.doubling = doubling;
        return contract;
    }
    // A complete table in which nobody makes anything has no best contract:
    // such a board keeps the level-1 contract of the board's strain.
    CContract best;
    if (table.IsComplete() && FindBestContract(table, best))
        return best;
    contract.level = 1;
    contract.doubling = 0;
    return contract;
}

// "4HX-South", "3NT-West".
QByteArray ContractText(const CContract& contract)
{
    QByteArray text = QByteArray::number(contract.level);
    text += kStrainLetters[contract.strain];
    if (contract.strain == 4)
        text += 'T';
    text += QByteArray(contract.doubling, 'X');
    text += '-';
    text += kSeatNames[contract.declarer];
    return text;
}

// The played cards trick by trick, each from its leader in the order
// played, every card after a blank and every trick after the first after
// one more; a "-" or "+" token ends its trick.
QByteArray PlayedCards(CPBNGame& game)
{
    QByteArray text;
    CTrickIterator walk;
    walk.Begin(&game);
    const int tokenCount = game.GetTokenCount(TAG_PLAY);
    int tricks = 0;
    while (walk.m_nTokenIndex < tokenCount) {
        const int consumed = walk.m_nTokenIndex;
        walk.ReadTrick();
        walk.ResolveTrick();
        if (walk.m_nTokenIndex == consumed)
            break;
        // Columns are seats from the Play tag's seat; the trick starts with
        // its leader's column (the first column when the leader is unknown).
        const int start = walk.m_nLeader >= 0 ? ((walk.m_nLeader - walk.m_nFirstSeat) % 4 + 4) % 4 : 0;
        QByteArray trick;
        for (int k = 0; k < 4; ++k) {
            const QString card = walk.GetCardText((start + k) % 4);
            if (card.isEmpty() || card == QLatin1String("-") || card == QLatin1String("+"))
                break;
            if (!IsPlayCardText(card) || card[1] == u'-')
                continue;
            trick += ' ';
            trick += card.left(2).toUpper().toLatin1();
        }
        if (trick.isEmpty())
            continue;
        if (tricks++ > 0)
            text += ' ';
        text += trick;
    }
    return text;
}

// "makes", "down" or, without a complete table, "?".
const char* ResultText(const CDDA& table, const CContract& contract)
{
    if (!table.IsComplete())
        return "?";
    const int tricks = table.GetTricks(contract.declarer, contract.strain);
    if (tricks < 0 || tricks > 13)
        return "?";
    return tricks - 6 < contract.level ? "down" : "makes";
}

// Writes all the bytes or throws the file error.
void WriteBlock(QSaveFile& file, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        errno = 0;
        const qint64 written = file.write(data, left);
        if (written <= 0)
            throw CFileException::FromErrno(errno != 0 ? errno : EIO, file.fileName());
        data += written;
        left -= written;
    }
}

// The board stays the document's current board pointer while it is written,
// so that the view lays its commentary out; the pointer goes back however
// the writing ends.
class CCurrentBoardPointer
{
public:
    CCurrentBoardPointer(CQuorvelDoc& doc, CPBNGame* game) : m_doc(doc), m_saved(doc.m_pCurGame)
    {
        m_doc.m_pCurGame = game;
    }
    ~CCurrentBoardPointer() { m_doc.m_pCurGame = m_saved; }
    CCurrentBoardPointer(const CCurrentBoardPointer&) = delete;
    CCurrentBoardPointer& operator=(const CCurrentBoardPointer&) = delete;

private:
    CQuorvelDoc& m_doc;
    CPBNGame* m_saved;
};

struct CExportKind
{
    const char* title;
    const char* extension;
    const char* description;
};

// The frame of every export: count the boards, ask for the file, write the
// boards through QSaveFile, report the outcome. write gets the indexes of
// the exportable boards with their hands.
using CBoardWriter = std::function<void(QSaveFile&, const std::vector<int>&, const std::vector<std::array<CCards, 4>>&)>;

void RunExport(CQuorvelDoc& doc, const CExportKind& kind, const CBoardWriter& write)
{
    std::vector<int> boards;
    std::vector<std::array<CCards, 4>> hands;
    int skipped = 0;
    for (int i = 0; i < doc.GetGameCount(); ++i) {
        CCards cards[4];
        if (GetExportableHands(doc.GetTagValue(TAG_DEAL, i), cards)) {
            boards.push_back(i);
            hands.push_back({cards[0], cards[1], cards[2], cards[3]});
        } else {
            ++skipped;
        }
    }

    CFrameHost& host = CFrameHost::Current();
    if (!boards.empty()) {
        QString path;
        if (!doc.PromptForFile(path, QString::fromLatin1(kind.title), QString::fromLatin1(kind.extension),
                               QString::fromLatin1(kind.description)))
            return;
        QSaveFile file(path);
        errno = 0;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            const int err = errno;
            QString text = err != 0 ? CFileException::FromErrno(err, path).GetErrorMessage() : QString();
            if (text.isEmpty())
                text = LoadDocString(IDS_NO_ERROR_MESSAGE);
            CReporter::Current().MessageBox(text, MB_OK | MB_ICONERROR);
            return;
        }
        try {
            write(file, boards, hands);
            errno = 0;
            if (!file.commit())
                throw CFileException::FromErrno(errno != 0 ? errno : EIO, path);
        } catch (const CException& e) {
            file.cancelWriting();
            QString text = e.GetErrorMessage();
            if (text.isEmpty())
                text = LoadDocString(IDS_NO_ERROR_MESSAGE);
            CReporter::Current().MessageBox(text, MB_OK | MB_ICONERROR);
            return;
        } catch (const std::bad_alloc&) {
            file.cancelWriting();
            CReporter::Current().MessageBox(QStringLiteral("Out of memory."), MB_OK | MB_ICONERROR);
            return;
        } catch (const std::exception& e) {
            file.cancelWriting();
            CReporter::Current().MessageBox(QString::fromLocal8Bit(e.what()), MB_OK | MB_ICONERROR);
            return;
        }
    }
    const int written = static_cast<int>(boards.size());
    host.ShowFrameMessage(FormatString("%d board%s written (%d skipped)", written, written == 1 ? "" : "s", skipped),
                          4);
}

} // namespace

void CQuorvelDoc::ExportDupBri(bool bri)
{
    static constexpr CExportKind kBri{"Export As BRI Format", "bri", "BRI Format Document"};
    static constexpr CExportKind kDup{"Export As Dos Duplimate", "dup", "DOS Duplimate Document"};
    RunExport(*this, bri ? kBri : kDup,
              [bri](QSaveFile& file, const std::vector<int>& boards, const std::vector<std::array<CCards, 4>>& hands) {
                  for (const std::array<CCards, 4>& seats : hands)
                      WriteBlock(file, MakeRecord(seats, bri, static_cast<int>(boards.size())));
              });
}

void CQuorvelDoc::OnExportDeepFinesse()
{
    static constexpr CExportKind kDeepFinesse{"Export As Deep Finesse Deals", "txt", "Text Document"};
    RunExport(*this, kDeepFinesse,
              [this](QSaveFile& file, const std::vector<int>& boards, const std::vector<std::array<CCards, 4>>& hands) {
                  CViewHost& host = CViewHost::Current();
                  for (std::size_t i = 0; i < boards.size(); ++i) {
                      const int index = boards[i];
                      CPBNGame& game = *m_games[static_cast<std::size_t>(index)];
                      const CCurrentBoardPointer current(*this, &game);

                      // The Board tag's number, else the board's place.
                      int number = ParseNoteNumber(GetTagValue(TAG_BOARD, index).trimmed());
                      if (number <= 0)
                          number = index + 1;

                      CDDA table;
                      game.ReadDoubleDummyTable(table);
                      const CContract contract = ExportContract(game, table);

                      // The Play tag names the opening leader; without it
                      // the seat after the declarer leads.
                      const QString playSeat = game.GetTagValue(TAG_PLAY);
                      int leader = playSeat.isEmpty() ? -1 : SeatIndexFromChar(playSeat[0]);
                      if (leader < 0)
                          leader = (contract.declarer + 1) % 4;

                      QByteArray text("\r\n\r\n");
                      text += PadTo("Deal: " + QByteArray::number(number), 38) + DeepFinesseHand(hands[i][0]) + "\r\n";
                      text += PadTo("Contract: " + ContractText(contract), 21) + DeepFinesseHand(hands[i][3])
                          + QByteArray(18, ' ') + DeepFinesseHand(hands[i][1]) + "\r\n";
                      text += PadTo(QByteArray("OnLead: ") + kSeatNames[leader], 38) + DeepFinesseHand(hands[i][2])
                          + "\r\n";
                      text += "Lead:" + PlayedCards(game) + "\r\n";
                      text += QByteArray("Result: ") + ResultText(table, contract) + "\r\n";

                      // The four commentary fields as the view shows them,
                      // without backslashes, one after another.
                      QString commentary;
                      for (int group = 0; group < 4; ++group) {
                          QString piece = host.GetCommentaryPlainText(game, group);
                          if (piece.isEmpty())
                              continue;
                          piece.remove(u'\\');
                          if (!commentary.isEmpty())
                              commentary += QLatin1String("\r\n");
                          commentary += piece;
                      }
                      if (!commentary.isEmpty()) {
                          // Line ends inside the commentary as CR LF too.
                          commentary.replace(QLatin1String("\r\n"), QLatin1String("\n"));
                          commentary.replace(u'\r', u'\n');
                          commentary.replace(QLatin1String("\n"), QLatin1String("\r\n"));
                          text += "Commentary:\r\n" + commentary.toUtf8() + "\r\n";
                      }
                      text += "\r\n\r\n";
                      WriteBlock(file, text);
                  }
              });
}

QString CViewHost::GetCommentaryPlainText(CPBNGame& game, int group)
{
    if (CTextLayout* layout = game.GetCommentaryLayout(group))
        RefreshCommentaryField(*layout);
    QString text = game.GetGroupCommentary(group);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return text;
}
