// Format > Board Layout in the running program over a real file: a changed
// indent and colour, taken back by Cancel, kept by OK as one undo step that
// the saved header carries and Undo takes back; a pip font chosen redraws
// the open character map.

#include "MainWindowFixture.h"

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/dialogs/BoardLayoutSheet.h"
#include "document/AppServices.h"
#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"
#include "editing/CharMapDialog.h"
#include "editing/EditingView.h"
#include "widgets/ColorButton.h"
#include "widgets/DialogRunner.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace {

class BoardLayoutWindow : public CMainWindowTest
{
protected:
    // Runs Format > Board Layout; the sheet gets an indent of 0.75 inches and
    // a blue heart, then ends with the button given.
    void RunSheet(CMainFrame& frame, const char* button)
    {
        // Counts the hook's calls. Without the check at the end, a sheet that never opened would
        // skip the expectations inside the hook unnoticed.
        int shown = 0;
        const ScopedDialogHook hook([&](QDialog& dialog) {
            ++shown;
            auto* sheet = dynamic_cast<CBoardLayoutSheet*>(&dialog);
            if (!sheet) {
                // ASSERT macros return without a value and so cannot stand in a lambda that
                // returns int; the failure is added by hand and the dialog rejected.
                ADD_FAILURE() << "not the Board Layout sheet";
                return int(QDialog::Rejected);
            }
            EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Board Layout"));
            auto& general = sheet->Show<CBoardLayoutDialog>(CBoardLayoutSheet::PAGE_GENERAL);
            // With the old text selected, the typed keys replace it instead of being inserted into
            // it.
            general.ParaIndent().selectAll();
            // The document holds the indent in thousandths of an inch: 0.75 typed here is 750 in
            // m_nParaIndent and in the saved header.
            QTest::keyClicks(&general.ParaIndent(), QStringLiteral("0.75"));
            auto& pips = sheet->Show<CPipColorsPage>(CBoardLayoutSheet::PAGE_PIPS);
            pips.ColorButton(1).ChooseColor(QColor(0, 0, 255));
            QTest::mouseClick(sheet->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
            return sheet->result();
        });
        CCommandTable& commands = frame.Commands();
        // The enabled state comes from the command's update handler, so it is refreshed before it
        // is read.
        commands.UpdateAction(CQuorvelDoc::ID_BOARD_LAYOUT);
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_TRUE(commands.Action(CQuorvelDoc::ID_BOARD_LAYOUT)->isEnabled());
        ASSERT_TRUE(commands.Execute(CQuorvelDoc::ID_BOARD_LAYOUT, ECommandSource::Menu));
        EXPECT_EQ(shown, 1);
    }

    // The order of these two members matters: the scope is built from the clock and must be
    // destroyed before it. A fixed time keeps saved files comparable byte for byte.
    CFixedClock m_clock;
    ScopedWriterClock m_clockScope{m_clock};
};

TEST_F(BoardLayoutWindow, CancelTakesItBackOkIsOneUndoStep)
{
    ASSERT_TRUE(app.InitInstance());
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
    ASSERT_NE(frame, nullptr);
    CQuorvelDoc* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);
    // Were the indent 750 already, neither Cancel nor OK could be seen to do anything.
    ASSERT_NE(doc->m_nParaIndent, 750);
    // The colour is read from the application services and not from the document, so Cancel and
    // Undo are checked on it separately from the indent.
    const std::uint32_t heart = CAppServices::Current().GetColor(COLOR_HEART);
    const QString undoBefore = doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO);
    const QByteArray before = SavedBytes(*doc, dir.filePath(QStringLiteral("before.pbn")));
    // Cleared so that IsModified afterwards tells only what the sheet did.
    doc->SetModifiedFlag(false);

    RunSheet(*frame, "2");
    EXPECT_NE(doc->m_nParaIndent, 750);
    EXPECT_EQ(CAppServices::Current().GetColor(COLOR_HEART), heart);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), undoBefore);
    EXPECT_EQ(SavedBytes(*doc, dir.filePath(QStringLiteral("cancelled.pbn"))), before);

    RunSheet(*frame, "1");
    EXPECT_EQ(doc->m_nParaIndent, 750);
    // Red sits in the lowest byte here, so blue 255 reads 0xFF0000, while the file writes the same
    // colour in red, green, blue order as #0000FF.
    EXPECT_EQ(CAppServices::Current().GetColor(COLOR_HEART), 0xFF0000u);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Board Layout"));
    const QByteArray changed = SavedBytes(*doc, dir.filePath(QStringLiteral("changed.pbn")));
    EXPECT_TRUE(changed.contains("%ParaIndent 750")) << changed.left(2000).toStdString();
    const qsizetype pips = changed.indexOf("%PipColors ");
    // indexOf gives -1 when the header line is missing, and cutting the line out below needs a
    // real position.
    ASSERT_GE(pips, 0);
    const QByteArray pipLine = changed.mid(pips, changed.indexOf('\r', pips) - pips);
    // Hearts are the second entry, index 1 after splitting at the commas. value() gives an empty
    // array if the entry is missing, so a short line fails the comparison instead of reading out
    // of range.
    EXPECT_EQ(pipLine.split(',').value(1).toUpper(), QByteArray("#0000FF")) << pipLine.toStdString();

    frame->Commands().UpdateAction(CQuorvelDoc::ID_EDIT_UNDO);
    ASSERT_TRUE(frame->Commands().Execute(CQuorvelDoc::ID_EDIT_UNDO, ECommandSource::Menu));
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), undoBefore);
    EXPECT_EQ(CAppServices::Current().GetColor(COLOR_HEART), heart);
    EXPECT_EQ(SavedBytes(*doc, dir.filePath(QStringLiteral("undone.pbn"))), before);
}

// Counts the paintings of a widget.
class CPaintCounter : public QObject
{
public:
    explicit CPaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints itself.
        return false;
    }
    int paints = 0;
};

// With Insert Character open, another pip font chosen on the Pips page
// redraws the character map's suits at once.
TEST_F(BoardLayoutWindow, APipFontChosenRedrawsTheCharacterMap)
{
    ASSERT_TRUE(app.InitInstance());
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
    ASSERT_NE(frame, nullptr);
    frame->show();
    auto* view = dynamic_cast<CEditingView*>(app.GetView());
    ASSERT_NE(view, nullptr);
    CCommandTable& commands = frame->Commands();
    commands.UpdateAction(CEditingView::ID_INSERT_CHARACTER);
    ASSERT_TRUE(commands.Execute(CEditingView::ID_INSERT_CHARACTER, ECommandSource::Menu));
    CCharMapDialog* map = view->GetCharMapDialog();
    ASSERT_NE(map, nullptr);
    // A hidden widget gets no paint events, so the count below means something only while the map
    // is visible.
    ASSERT_TRUE(map->isVisible());
    const QString before = app.GetDocument()->m_pipFont.GetName();

    // Stays -1 if the hook never meets the sheet, so the last check fails then as well as when
    // nothing was painted.
    int paints = -1;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto* sheet = dynamic_cast<CBoardLayoutSheet*>(&dialog);
        if (!sheet)
            return int(QDialog::Rejected);
        sheet->show();
        auto& pips = sheet->Show<CPipColorsPage>(CBoardLayoutSheet::PAGE_PIPS);
        // Delivers the paints still pending from opening the windows before the counter is
        // attached, so that they are not counted.
        QCoreApplication::processEvents();
        // A scroll area draws its contents on its viewport, so the paint events to count arrive
        // there and not at the grid.
        CPaintCounter counter(*map->GetGrid()->viewport());
        QComboBox& fonts = pips.FontList();
        fonts.setFocus();
        // Moves to a neighbouring font: down from index 0, which has nothing above it, otherwise
        // up, as from 3 to 2.
        QTest::keyClick(&fonts, fonts.currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
        // A repaint may only be queued by the change, so the events are run before the counter is
        // read.
        QCoreApplication::processEvents();
        paints = counter.paints;
        return int(QDialog::Accepted);
    });
    commands.UpdateAction(CQuorvelDoc::ID_BOARD_LAYOUT);
    ASSERT_TRUE(commands.Execute(CQuorvelDoc::ID_BOARD_LAYOUT, ECommandSource::Menu));
    EXPECT_NE(app.GetDocument()->m_pipFont.GetName(), before);
    EXPECT_GT(paints, 0);
}

} // namespace
