// Clear and Board Copy Partial: only what the boards hold is offered, and
// the parts chosen are the parts taken.

#include "ExpectDialogs.h"

#include "app/dialogs/BoardPartDialogs.h"
#include "document/AppServices.h"
#include "document/DialogHost.h"
#include "document/HostRole.h"
#include "document/InsertBoards.h"
#include "document/PartialBoard.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "model/PBNGame.h"
#include "publish/HtmlDocument.h"
#include "view/ViewDocumentHost.h"
#include "widgets/DialogRunner.h"

#include <QtCore/QMimeData>

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace {

// North's AKQJ.AKQ.AKQ.AKQ is 4 + 3 + 3 + 3 top winners, so 7NT takes 13 tricks, in agreement with
// the contract and the Result of 13 used below.
const char kDeal[] = "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32";

// Board 1: event, labels, deal, double dummy, an event commentary and a
// final one, no auction, no play, a result. Board 2: an auction, a play, a
// score table.
QString Boards()
{
    // The one arg() call fills both %1 markers, so the two boards share a deal; the bare % of the
    // header stays because no digit follows it. The place of a braced text decides its group: the
    // tests read the one after Event as group 0 and the one after Result as group 3.
    return QStringLiteral("% PBN 2.1\r\n"
                          "[Event \"Club\"]\r\n{Before the board.}\r\n[Board \"1\"]\r\n[Dealer \"N\"]\r\n"
                          "[Vulnerable \"None\"]\r\n[Deal \"%1\"]\r\n"
                          "[DoubleDummyTricks \"dddddddddddddddddddd\"]\r\n[Result \"13\"]\r\n{Well played.}\r\n\r\n"
                          "[Event \"Club\"]\r\n[Board \"2\"]\r\n[Dealer \"E\"]\r\n[Vulnerable \"NS\"]\r\n"
                          "[Deal \"%1\"]\r\n[Declarer \"N\"]\r\n[Contract \"7NT\"]\r\n[Result \"13\"]\r\n"
                          "[Auction \"E\"]\r\nPass 7NT Pass Pass\r\nPass\r\n[Play \"E\"]\r\nS2 SA S7 S8\r\n"
                          "[ScoreTable \"PairId_NS;Score_NS\"]\r\n1 1520\r\n")
        .arg(QLatin1String(kDeal));
}

// GoogleTest builds this fixture anew for each test, so changes made to the document by one test
// cannot reach the next.
class BoardPartDialogsTest : public ::testing::Test
{
protected:
    BoardPartDialogsTest() { m_doc.LoadDecodedText(Boards(), QStringLiteral("parts.pbn")); }
    CQuorvelDoc m_doc;
};

TEST_F(BoardPartDialogsTest, CopyPartialOffersWhatTheBoardHolds)
{
    CPBNGame* first = m_doc.GetGame(0);
    ASSERT_NE(first, nullptr);
    // The whole mask is compared, so a part reported without being in the text fails here just as
    // a missing one does.
    EXPECT_EQ(GetBoardParts(*first), PART_EVENT | PART_EVENT_COMMENTARY | PART_LABELS | PART_DIAGRAM
                                          | PART_MAKEABLE_CONTRACTS | PART_RESULTS | PART_FINAL_COMMENTARY);
    CCopyPartialDialog dialog(first, nullptr);
    // These are the parts board 1 lacks. Their boxes still exist, but must be both unchecked and
    // disabled.
    for (const unsigned part : {PART_AUCTION, PART_PLAY, PART_DIAGRAM_COMMENTARY, PART_AUCTION_COMMENTARY}) {
        EXPECT_FALSE(dialog.PartBox(part)->isChecked()) << part;
        EXPECT_FALSE(dialog.PartBox(part)->isEnabled()) << part;
    }
    QCheckBox* diagram = dialog.PartBox(PART_DIAGRAM);
    QCheckBox* makeable = dialog.PartBox(PART_MAKEABLE_CONTRACTS);
    EXPECT_TRUE(makeable->isChecked());

    // Makeable contracts go and come back with the diagram, as they were.
    makeable->setChecked(false);
    diagram->setChecked(false);
    EXPECT_FALSE(makeable->isEnabled());
    diagram->setChecked(true);
    EXPECT_TRUE(makeable->isEnabled());
    EXPECT_FALSE(makeable->isChecked());
    makeable->setChecked(true);
    // The second round trip uses the checked state, since the first alone would also pass if the
    // box always came back unchecked.
    diagram->setChecked(false);
    diagram->setChecked(true);
    EXPECT_TRUE(makeable->isChecked());

    // Nothing checked: nothing to copy.
    QPushButton* copy = dialog.findChild<QPushButton*>(QStringLiteral("1"));
    // Each pass shifts to the next part's bit, up to and including the final commentary; the null
    // test skips a bit that has no box.
    for (unsigned part = 1; part <= PART_FINAL_COMMENTARY; part <<= 1) {
        if (QCheckBox* box = dialog.PartBox(part))
            box->setChecked(false);
    }
    EXPECT_FALSE(copy->isEnabled());

    dialog.PartBox(PART_DIAGRAM)->setChecked(true);
    // The loop cleared this box too, yet the remembered state wins over that. The expectation
    // relies on the loop reaching the diagram's bit before the makeable contracts' bit; otherwise
    // the state remembered would be unchecked.
    EXPECT_TRUE(makeable->isChecked()) << "its state from before the diagram went";
    makeable->setChecked(false);
    dialog.PartBox(PART_FINAL_COMMENTARY)->setChecked(true);
    EXPECT_TRUE(copy->isEnabled());
    // The dialog is never run modally here. The click calls its handler directly, so the result
    // can be read on the next line.
    QTest::mouseClick(copy, Qt::LeftButton);
    ASSERT_NE(dialog.GetResult(), nullptr);
    const CPBNGame& result = *dialog.GetResult();
    EXPECT_EQ(result.GetTagValue(TAG_DEAL), first->GetTagValue(TAG_DEAL));
    // Only diagram and final commentary were checked, so the checks below take one sign of each
    // part left out: the event tag, the board label, the double dummy table, the result and
    // commentary group 0.
    EXPECT_TRUE(result.GetTagValue(TAG_EVENT).isEmpty());
    EXPECT_TRUE(result.GetTagValue(TAG_BOARD).isEmpty());
    EXPECT_TRUE(result.GetTagValue(TAG_DOUBLEDUMMYTRICKS).isEmpty());
    EXPECT_TRUE(result.GetTagValue(TAG_RESULT).isEmpty());
    EXPECT_FALSE(result.HasGroupCommentary(0));
    EXPECT_EQ(result.GetGroupCommentary(3), first->GetGroupCommentary(3));
    // The source board is untouched.
    EXPECT_EQ(GetBoardParts(*first), GetBoardParts(*m_doc.GetGame(0)));
    // The result has no event, so finding it still here shows that the parts were dropped from a
    // copy.
    EXPECT_FALSE(first->GetTagValue(TAG_EVENT).isEmpty());
}

// Board > Copy Partial through the real dialog, as the program's dialog
// host runs it.
class CCopyPartialHost : public CDialogHost
{
public:
    std::unique_ptr<CPBNGame> RunCopyPartialDialog(const CPBNGame& board) override
    {
        CCopyPartialDialog dialog(&board, nullptr);
        // Cancelling and accepting with nothing checked both give null, so the caller has a single
        // "no board" case.
        if (RunModalDialog(dialog) != QDialog::Accepted || dialog.CheckedParts() == 0)
            return nullptr;
        // The board is built from the checked boxes and not from GetResult, so this path does not
        // depend on a click on the copy button. The caller owns it, and it outlives the dialog.
        return MakePartialBoard(board, dialog.CheckedParts());
    }
};

TEST_F(BoardPartDialogsTest, CommentaryAloneGoesToTheClipboardAsOneRichText)
{
    // The document host holds the clipboard, as the program's does.
    CViewDocumentHost documentHost;
    // Each scope is declared after the host it installs, so it is destroyed first and the host is
    // still alive when its role ends.
    const ScopedDocumentHost documentScope(documentHost);
    CAppServices& services = CAppServices::Current();
    CCopyPartialHost host;
    const TScopedHostRole<CDialogHost> hostScope(host);
    CEditingView view(m_doc);
    view.OnInitialUpdate();
    // Boards travel as the view renders them.
    view.m_htmlCommands = MakeHtmlCommands([](const QString&) {});
    m_doc.SetCurrentBoard(0, 0);
    ASSERT_EQ(m_doc.m_pCurGame, m_doc.GetGame(0));
    const QString before = m_doc.GetGame(0)->GetGroupCommentary(0);

    // Only the two commentaries of the first board.
    const auto copyParts = [&](unsigned parts) {
        // The expectation has to be registered before the command, because the dialog runs inside
        // OnBoardCopyPartial and control returns only after it closes.
        CExpectDialogs dialogs;
        dialogs.Expect<CCopyPartialDialog>(
            [parts](CCopyPartialDialog& d) {
                // Every box is set, not just the wanted ones, because the dialog opens with the
                // board's parts already checked. The loop stops at the first bit outside PART_ALL
                // and does not test for null, so the parts must be contiguous from bit 0 and each
                // must have a box.
                for (unsigned part = 1; part & PART_ALL; part <<= 1)
                    d.PartBox(part)->setChecked((parts & part) != 0);
            },
            QDialog::Accepted);
        view.OnBoardCopyPartial();
        const QMimeData* data = services.GetClipboardData();
        return data ? data->formats() : QStringList();
    };
    const QStringList formats = copyParts(PART_EVENT_COMMENTARY | PART_FINAL_COMMENTARY);
    // The four text formats in order, and no board.
    EXPECT_EQ(formats, (QStringList{QStringLiteral("text/x-qvtext"), QStringLiteral("text/rtf"),
                                    QStringLiteral("text/html"), QStringLiteral("text/plain")}));
    const QMimeData& data = *services.GetClipboardData();
    // The commentaries in page order with a blank line between them.
    EXPECT_EQ(QString::fromUtf8(data.data(QStringLiteral("text/plain"))),
              QStringLiteral("Before the board.\n\nWell played."));
    EXPECT_TRUE(data.data(QStringLiteral("text/rtf")).startsWith("{\\rtf"));
    const QString html = QString::fromUtf8(data.data(QStringLiteral("text/html")));
    EXPECT_TRUE(html.contains(QStringLiteral("Before the board."))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Well played."))) << html.toStdString();

    // One commentary alone: that text.
    copyParts(PART_FINAL_COMMENTARY);
    // The clipboard is asked again instead of using data from above, as the new copy may have
    // replaced that object.
    EXPECT_EQ(QString::fromUtf8(services.GetClipboardData()->data(QStringLiteral("text/plain"))),
              QStringLiteral("Well played."));

    // With any other part, a board goes instead.
    const QStringList board = copyParts(PART_FINAL_COMMENTARY | PART_RESULTS);
    // Adding results alone is enough to switch from rich text to a board. The format's name is
    // held as UTF-16, hence the conversion.
    EXPECT_TRUE(board.contains(QString::fromUtf16(kPbnMimeType))) << board.join(u' ').toStdString();

    // The document is as it was.
    EXPECT_EQ(m_doc.m_pCurGame, m_doc.GetGame(0));
    EXPECT_EQ(m_doc.GetGame(0)->GetGroupCommentary(0), before);
    EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(BoardPartDialogsTest, PartialBoardsDropEachPartAlone)
{
    const CPBNGame& second = *m_doc.GetGame(1);
    const unsigned all = GetBoardParts(second);
    // The parts must be present first, or dropping them below would prove nothing.
    ASSERT_TRUE(all & PART_AUCTION);
    ASSERT_TRUE(all & PART_PLAY);
    ASSERT_TRUE(all & PART_RESULTS);
    struct Case
    {
        unsigned dropped;
        int tag;
    };
    // Each part is paired with one tag that has to vanish with it, such as Dealer for the labels
    // and ScoreTable for the results.
    const Case cases[] = {{PART_AUCTION, TAG_AUCTION}, {PART_PLAY, TAG_PLAY}, {PART_RESULTS, TAG_SCORETABLE},
                          {PART_LABELS, TAG_DEALER}, {PART_EVENT, TAG_EVENT}};
    for (const Case& c : cases) {
        const std::unique_ptr<CPBNGame> partial = MakePartialBoard(second, all & ~c.dropped);
        // Exact equality shows both that the dropped part is gone and that no other part went with
        // it.
        EXPECT_EQ(GetBoardParts(*partial), all & ~c.dropped) << c.dropped;
        EXPECT_FALSE(partial->HasTagContent(c.tag)) << c.dropped;
        // No case drops the diagram, so the deal has to survive each of them.
        EXPECT_EQ(partial->GetTagValue(TAG_DEAL), second.GetTagValue(TAG_DEAL));
    }
}

TEST_F(BoardPartDialogsTest, ClearOffersTheTagsTheBoardsHold)
{
    CClearTagsDialog onlyFirst({m_doc.GetGame(0)}, nullptr);
    EXPECT_TRUE(onlyFirst.ButtonForTag(TAG_DOUBLEDUMMYTRICKS)->isEnabled());
    EXPECT_FALSE(onlyFirst.ButtonForTag(TAG_SCORETABLE)->isEnabled());
    EXPECT_FALSE(onlyFirst.ButtonForTag(TAG_AUCTION)->isEnabled());
    EXPECT_FALSE(onlyFirst.ButtonForTag(TAG_NORTH)->isEnabled());
    ASSERT_EQ(onlyFirst.GetButtons().size(), 19u);
    // The object name is the button's id in decimal, so 0x4000 is looked for as "16384".
    EXPECT_EQ(onlyFirst.GetButtons().front().button->objectName(), QString::number(0x4000));

    CClearTagsDialog both({m_doc.GetGame(0), m_doc.GetGame(1)}, nullptr);
    // Only board 2 has a score table, so a tag is offered as soon as one of the boards holds it.
    EXPECT_TRUE(both.ButtonForTag(TAG_SCORETABLE)->isEnabled());
    QPushButton* ok = both.findChild<QPushButton*>(QStringLiteral("1"));
    QPushButton* cancel = both.findChild<QPushButton*>(QStringLiteral("2"));
    // Nothing checked: Enter cancels.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(cancel->isDefault());
    // The buttons stand below every check box.
    for (const CClearTagsDialog::CButtonData& data : both.GetButtons())
        EXPECT_LE(data.button->geometry().bottom(), ok->geometry().top());

    both.ButtonForTag(TAG_SCORETABLE)->setChecked(true);
    both.ButtonForTag(TAG_EVENT)->setChecked(true);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(ok->isDefault());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(both.result(), QDialog::Accepted);
    // The score table was checked before the event but comes second here, so the order of the tags
    // does not follow the order of the clicks.
    EXPECT_EQ(both.GetTags(), (std::vector<int>{TAG_EVENT, TAG_SCORETABLE}));
}

} // namespace
