// A real file edited as a user does it: a click into the Final commentary,
// typing, Bold, a spade, undo and redo, Select All, Copy and Paste, then the
// file saved and read back, with nothing changed but that commentary; and
// what the window shows of the caret and the highlighted selection.

#include "EditingFixture.h"
#include "TestSupport.h"

#include "app/ViewWidget.h"
#include "document/DocumentHost.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "model/PBNGame.h"
#include "view/BVObject.h"
#include "view/TextLayoutState.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPalette>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace {

// Drives one view and its widget over a temporary copy of a real file, from the first click to the
// saved result. Keys go through the widget and commands straight to the view, and both change the
// current game's commentary, which is read back as marked-up text. Section kFinal on the page and
// commentary group 3 in the game are the same text. The page has to be laid out before the click,
// because the click point comes from the section's rectangle. At the end the saved file and the
// untouched source are opened in two more documents and compared tag by tag.
constexpr int kFinal = SECTION_FINAL_COMMENTARY;

TEST(EditingEndToEnd, AFinalCommentaryEditedAndSavedChangesNothingElse)
{
    // Counts beeps over the whole session; the zero expected at the end means that no step was
    // refused.
    CEditingHost host;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString original = dir.filePath(QStringLiteral("Schiphol.pbn"));
    // Works on a copy, so the shared test file stays as it is and can serve as the reference for
    // the comparison at the end.
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("pbn-real/Schiphol.pbn")), original));
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(original));
    CEditingView view(doc);
    CViewWidget widget(view);
    widget.resize(800, 1000);
    widget.show();
    view.OnInitialUpdate();
    // Each round delivers the pending events and then forces a paint with grab(), so work that one
    // paint leaves behind is handled in the next round.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        widget.viewport()->grab();
    }
    view.OnSetFocus();
    // Pictures are written only when QV_SHOT is set. With "a.png" this one is "a.png0.png", the
    // one after redo "a.png1.png", and the one of the selection "a.png" itself.
    if (qEnvironmentVariableIsSet("QV_SHOT"))
        widget.viewport()->grab().save(qEnvironmentVariable("QV_SHOT") + QStringLiteral("0.png"));

    // A click at the start of the Final commentary puts the caret there.
    const CBVObject& section = view.GetSectionObject(kFinal);
    ASSERT_FALSE(section.m_rect.IsEmpty());
    // Just inside the top left corner, so the hit falls on the first character and the caret lands
    // at 0.
    const QPoint first(section.m_rect.left + 1, section.m_rect.top + 2);
    EXPECT_TRUE(view.ClickInCommentary(kFinal, view.m_nCurrentSlot, first, false));
    view.EndSelectDrag();
    ASSERT_EQ(doc.m_selection.m_nSection, kFinal);
    ASSERT_EQ(doc.m_selection.m_nCaret, 0);
    ASSERT_TRUE(view.CanEditSection());
    const QString before = doc.m_pCurGame->GetGroupCommentary(3);

    QTest::keyClicks(&widget, QStringLiteral("Lead "));
    view.OnFormatStyle(CEditingView::ID_FORMAT_BOLD, QStringLiteral("Bold"));
    QTest::keyClicks(&widget, QStringLiteral("K"));
    // The second Bold switches the style off again, so the spade that follows is stored after </b>
    // and not inside it.
    view.OnFormatStyle(CEditingView::ID_FORMAT_BOLD, QStringLiteral("Bold"));
    view.OnInsertSuit(CEditingView::ID_INSERT_SPADE, QStringLiteral("Spade"));
    const QString typed = QStringLiteral("Lead <b>K</b>\\S");
    ASSERT_TRUE(doc.m_pCurGame->GetGroupCommentary(3).startsWith(typed)) << doc.m_pCurGame->GetGroupCommentary(3).toStdString();
    doc.OnEditUndo();
    // This prefix holds with or without the spade. Together with the next check it shows that undo
    // took back the spade alone and left the bold K.
    EXPECT_TRUE(doc.m_pCurGame->GetGroupCommentary(3).startsWith(QStringLiteral("Lead <b>K</b>")));
    EXPECT_FALSE(doc.m_pCurGame->GetGroupCommentary(3).startsWith(typed));
    doc.OnEditRedo();
    if (qEnvironmentVariableIsSet("QV_SHOT"))
        widget.viewport()->grab().save(qEnvironmentVariable("QV_SHOT") + QStringLiteral("1.png"));
    ASSERT_TRUE(doc.m_pCurGame->GetGroupCommentary(3).startsWith(typed));

    // The caret is drawn where the view says it is.

    {
        CTextSelection caret = doc.m_selection;
        caret.m_nSection = kFinal;
        // Anchor and caret are equal, which makes the selection a bare caret; with a range no
        // caret would be shown.
        caret.m_nAnchor = caret.m_nCaret = 2;
        view.SelectText(caret, CEditingView::UNHIDE_NONE);
        EXPECT_TRUE(widget.IsCaretShown());
        const CRect shown = view.GetShownCaretRect();
        EXPECT_EQ(widget.GetCaretRect(), QRect(shown.left, shown.top, shown.Width(), shown.Height()));
    }

    // Everything selected shows highlighted, then is copied and pasted at its end.
    view.OnEditSelectAll();
    // RGB32 has no transparency, so a pixel can be compared directly with the opaque palette
    // colour.
    const QImage image = widget.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRegion region = view.GetSelectionRegion(doc.m_selection, true);
    ASSERT_FALSE(region.isEmpty());
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    int highlighted = 0;
    int pixels = 0;
    for (const QRect& r : region) {
        // QRect's bottom and right are inclusive, hence <=. The region may reach past the picture,
        // so only pixels inside it are counted.
        for (int y = r.top(); y <= r.bottom() && y < image.height(); ++y) {
            for (int x = r.left(); x <= r.right() && x < image.width(); ++x) {
                ++pixels;
                highlighted += image.pixelColor(x, y) == highlight;
            }
        }
    }
    // The letters are drawn over the highlight in another colour, so more than half is asked for
    // and not every pixel.
    EXPECT_GT(highlighted, pixels / 2);
    if (qEnvironmentVariableIsSet("QV_SHOT"))
        image.save(qEnvironmentVariable("QV_SHOT"));
    EXPECT_FALSE(widget.IsCaretShown());
    ASSERT_TRUE(view.OnEditCopy());
    // Moves the caret behind the text first. Pasting over the full selection would replace it, and
    // the commentary would not double.
    QTest::keyClick(&widget, Qt::Key_End, Qt::ControlModifier);
    view.OnEditPaste();
    const QString after = doc.m_pCurGame->GetGroupCommentary(3);
    // The copied text already had the typed prefix, so two copies of it are longer than twice the
    // original.
    EXPECT_GT(after.size(), 2 * before.size());

    // Saved and read back: only the Final commentary differs.
    const QString saved = dir.filePath(QStringLiteral("saved.pbn"));
    ASSERT_TRUE(doc.OnSaveDocument(saved));
    CQuorvelDoc was;
    ASSERT_TRUE(was.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/Schiphol.pbn"))));
    CQuorvelDoc now;
    ASSERT_TRUE(now.OnOpenDocument(saved));
    ASSERT_EQ(now.GetGameCount(), was.GetGameCount());
    for (int b = 0; b < was.GetGameCount(); ++b) {
        CPBNGame& w = *was.GetGame(b);
        CPBNGame& n = *now.GetGame(b);
        for (int tag = 0; tag < w.GetTagCount(); ++tag) {
            EXPECT_EQ(n.GetTagValue(tag), w.GetTagValue(tag)) << b << " tag " << tag;
            // Only the Final commentary of the first board is left out. The values of all tags,
            // and the commentary at every other tag, must match on every board.
            if (!(b == 0 && tag == w.FindCommentaryTag(3))) {
                EXPECT_EQ(n.GetCommentary(tag), w.GetCommentary(tag)) << b << " tag " << tag;
            }
        }
    }
    EXPECT_TRUE(now.GetGame(0)->GetGroupCommentary(3).startsWith(typed));
    EXPECT_EQ(host.beeps, 0);
}

} // namespace
