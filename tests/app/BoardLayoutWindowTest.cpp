// Format > Board Layout in the running program over a real file: a changed
// indent and colour, taken back by Cancel, kept by OK as one undo step that
// the saved header carries and Undo takes back.

#include "MainWindowFixture.h"

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/dialogs/BoardLayoutSheet.h"
#include "document/AppServices.h"
#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"
#include "widgets/ColorButton.h"
#include "widgets/DialogRunner.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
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
        int shown = 0;
        const ScopedDialogHook hook([&](QDialog& dialog) {
            ++shown;
            auto* sheet = dynamic_cast<CBoardLayoutSheet*>(&dialog);
            if (!sheet) {
                ADD_FAILURE() << "not the Board Layout sheet";
                return int(QDialog::Rejected);
            }
            EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Board Layout"));
            auto& general = sheet->Show<CBoardLayoutDialog>(CBoardLayoutSheet::PAGE_GENERAL);
            general.ParaIndent().selectAll();
            QTest::keyClicks(&general.ParaIndent(), QStringLiteral("0.75"));
            auto& pips = sheet->Show<CPipColorsPage>(CBoardLayoutSheet::PAGE_PIPS);
            pips.ColorButton(1).ChooseColor(QColor(0, 0, 255));
            QTest::mouseClick(sheet->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
            return sheet->result();
        });
        CCommandTable& commands = frame.Commands();
        commands.UpdateAction(CQuorvelDoc::ID_BOARD_LAYOUT);
        ASSERT_TRUE(commands.Action(CQuorvelDoc::ID_BOARD_LAYOUT)->isEnabled());
        ASSERT_TRUE(commands.Execute(CQuorvelDoc::ID_BOARD_LAYOUT, ECommandSource::Menu));
        EXPECT_EQ(shown, 1);
    }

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
    ASSERT_NE(doc->m_nParaIndent, 750);
    const std::uint32_t heart = CAppServices::Current().GetColor(COLOR_HEART);
    const QString undoBefore = doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO);
    const QByteArray before = SavedBytes(*doc, dir.filePath(QStringLiteral("before.pbn")));
    doc->SetModifiedFlag(false);

    RunSheet(*frame, "2");
    EXPECT_NE(doc->m_nParaIndent, 750);
    EXPECT_EQ(CAppServices::Current().GetColor(COLOR_HEART), heart);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), undoBefore);
    EXPECT_EQ(SavedBytes(*doc, dir.filePath(QStringLiteral("cancelled.pbn"))), before);

    RunSheet(*frame, "1");
    EXPECT_EQ(doc->m_nParaIndent, 750);
    EXPECT_EQ(CAppServices::Current().GetColor(COLOR_HEART), 0xFF0000u);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Board Layout"));
    const QByteArray changed = SavedBytes(*doc, dir.filePath(QStringLiteral("changed.pbn")));
    EXPECT_TRUE(changed.contains("%ParaIndent 750")) << changed.left(2000).toStdString();
    const qsizetype pips = changed.indexOf("%PipColors ");
    ASSERT_GE(pips, 0);
    const QByteArray pipLine = changed.mid(pips, changed.indexOf('\r', pips) - pips);
    EXPECT_EQ(pipLine.split(',').value(1).toUpper(), QByteArray("#0000FF")) << pipLine.toStdString();

    frame->Commands().UpdateAction(CQuorvelDoc::ID_EDIT_UNDO);
    ASSERT_TRUE(frame->Commands().Execute(CQuorvelDoc::ID_EDIT_UNDO, ECommandSource::Menu));
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), undoBefore);
    EXPECT_EQ(CAppServices::Current().GetColor(COLOR_HEART), heart);
    EXPECT_EQ(SavedBytes(*doc, dir.filePath(QStringLiteral("undone.pbn"))), before);
}

} // namespace
