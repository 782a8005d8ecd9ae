// The notes editor: the numbering check when OK is pressed and the alert's
// three choices.

#include "editing/EditNotes.h"

#include "model/PBNGame.h"
#include "widgets/BEMessageDialog.h"
#include "widgets/DialogRunner.h"
#include "widgets/QVEdit.h"

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Runs the notes editor with the text typed, pressing OK, and answers its
// alert with the choice; records what the alert listed and offered.
struct CNotesRun
{
    bool changed = false;
    QString field;
    QStringList messages;
    bool discardOffered = false;
    int alerts = 0;
};

// The hook serves both dialogs. CEditNotes::Run shows the notes, and the click on OK raises the
// alert, so the hook is entered again while its first call is still waiting in mouseClick. A null
// typed leaves the text as loaded. The choice answers the first alert only.
CNotesRun RunNotes(const QString& field, const QString& typed, int choice)
{
    CNotesRun run;
    run.field = field;
    CPBNGame game;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        if (auto* alert = dynamic_cast<CBEMessageDialog*>(&dialog)) {
            ++run.alerts;
            run.discardOffered = alert->Button(CBEMessageDialog::IDDISCARD)->isEnabled();
            EXPECT_TRUE(alert->Button(CBEMessageDialog::IDCONTINUE)->isEnabled());
            EXPECT_TRUE(alert->Button(CBEMessageDialog::IDEDITAGAIN)->isEnabled());
            for (int i = 0; i < alert->List().topLevelItemCount(); ++i)
                run.messages.append(alert->List().topLevelItem(i)->text(1));
            // A second alert comes up only after Edit Again. Repeating that answer would leave the
            // notes open with no third click to close them, so the second alert gets Continue.
            return run.alerts > 1 ? int(CBEMessageDialog::IDCONTINUE) : choice;
        }
        auto& notes = dynamic_cast<CEditNotes&>(dialog);
        notes.show();
        EXPECT_EQ(notes.windowTitle(), QStringLiteral("Auction Notes"));
        // Null and empty differ here: QString() types nothing and keeps the text, while "" still
        // selects all and deletes it.
        if (!typed.isNull()) {
            notes.Edit()->selectAll();
            QTest::keyClick(notes.Edit(), Qt::Key_Delete);
            const QStringList lines = typed.split(u'\n');
            // Return goes between lines only, so "1:a\n3:b" presses it once and leaves no line
            // break at the end.
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(notes.Edit(), Qt::Key_Return);
                QTest::keyClicks(notes.Edit(), lines[i]);
            }
        }
        // The finished signal tells whether the first OK closed the notes. After Continue or
        // Discard it has fired, and the second click is skipped.
        bool ended = false;
        QObject::connect(&notes, &QDialog::finished, &notes, [&] { ended = true; });
        QTest::mouseClick(notes.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        // Edit Again leaves the dialog open: OK again, and Continue.
        if (!ended)
            QTest::mouseClick(notes.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        return notes.result();
    });
    // run.field goes in as the text to edit and is compared after the run, so it shows both a
    // stored edit and an untouched field.
    run.changed = CEditNotes::Run(game, TAG_AUCTION, run.field, nullptr);
    return run;
}

} // namespace

// Every case starts from an empty field. A code of 0 marks text that must raise no alert. The
// empty case ends as it began, so it must also report no change.
TEST(EditNotes, NumberingIsCheckedWhenOkIsPressed)
{
    const struct {
        const char* typed;
        int code;
        const char* message;
    } cases[] = {
        {"1:strong\n2:relay", 0, nullptr},
        {"1:strong\n3:relay", 702, "Line 2: Expecting note number 2, found number 3"},
        {"1 x", 703, "Line 1: Note number (1) not followed by a colon"},
        {"x:text", 701, "Line 1: Does not begin with a valid note number"},
        {"", 0, nullptr},
    };
    for (const auto& c : cases) {
        const CNotesRun run = RunNotes(QString(), QString::fromLatin1(c.typed), CBEMessageDialog::IDCONTINUE);
        EXPECT_EQ(run.alerts, c.code ? 1 : 0) << c.typed;
        if (c.code) {
            EXPECT_EQ(run.messages, QStringList{QString::fromLatin1(c.message)}) << c.typed;
            EXPECT_TRUE(run.discardOffered);
        }
        // Continue keeps the text as typed.
        EXPECT_EQ(run.changed, c.typed[0] != 0) << c.typed;
        // The field stores CR LF between lines: "1:strong\n2:relay" comes back as
        // "1:strong\r\n2:relay", with nothing added at the end.
        EXPECT_EQ(run.field, QString::fromLatin1(c.typed).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    }
}

TEST(EditNotes, DiscardKeepsTheFieldAndEditAgainStays)
{
    const QString field = QStringLiteral("1:kept\r\n");
    CNotesRun discarded = RunNotes(field, QStringLiteral("1:a\n3:b"), CBEMessageDialog::IDDISCARD);
    EXPECT_EQ(discarded.alerts, 1);
    EXPECT_FALSE(discarded.changed);
    EXPECT_EQ(discarded.field, field);

    // Edit Again: the dialog stays; the second OK's alert continues.
    CNotesRun again = RunNotes(field, QStringLiteral("1:a\n3:b"), CBEMessageDialog::IDEDITAGAIN);
    EXPECT_EQ(again.alerts, 2);
    EXPECT_TRUE(again.changed);
    EXPECT_EQ(again.field, QStringLiteral("1:a\r\n3:b"));

    // An untouched text with a problem: no Discard to offer, nothing changes.
    CNotesRun untouched = RunNotes(QStringLiteral("2:b\r\n"), QString(), CBEMessageDialog::IDCONTINUE);
    EXPECT_EQ(untouched.alerts, 1);
    EXPECT_FALSE(untouched.discardOffered);
    EXPECT_FALSE(untouched.changed);
}
