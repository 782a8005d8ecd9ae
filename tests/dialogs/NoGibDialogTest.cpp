// "GIB Not Found": its texts as they stand (a folder that looks like markup
// included), the error icon and one beep.

#include "ExpectDialogs.h"

#include "app/dialogs/NoGibDialog.h"
#include "widgets/KitServices.h"

#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

// Runs the modal dialog once with a counting beep service and checks the window while it is up.
// The service, the frame and the expected step are all set up before DoModal, because the step's
// checks run inside that call.
TEST(NoGibDialog, ShowsTheFolderAsItStandsWithTheErrorIconAndOneBeep)
{
    int beeps = 0;
    const Kit::CScopedServices services({[&] { ++beeps; }, {}, {}});
    QWidget frame;
    InstallNoGibWindow(&frame);
    CNoGibDialog dialog(QStringLiteral("/opt/<b>gib</b>"));
    CExpectDialogs dialogs;
    dialogs.Expect<CNoGibWindow>(
        [&](CNoGibWindow& window) {
            EXPECT_EQ(window.windowTitle(), QStringLiteral("GIB Not Found"));
            EXPECT_EQ(window.Message()->text(), QStringLiteral("GIB not found in folder /opt/<b>gib</b>"));
            EXPECT_EQ(window.Message()->textFormat(), Qt::PlainText);
            EXPECT_EQ(window.Explanation()->text(),
                      QStringLiteral("The command you selected is not functional unless GIB is installed on your "
                                     "computer.\n\nUse Edit->Options if GIB is installed in a different folder."));
            EXPECT_EQ(window.Explanation()->textFormat(), Qt::PlainText);
            EXPECT_FALSE(window.Icon()->pixmap().isNull());
            // The beep has already sounded while the window is up; the same count after DoModal
            // shows that closing adds none.
            EXPECT_EQ(beeps, 1);
        },
        QDialog::Accepted);
    dialog.DoModal();
    EXPECT_EQ(dialogs.Shown(), 1);
    EXPECT_EQ(beeps, 1);
    // Taken back while frame still exists, since the locals are destroyed only after this.
    InstallNoGibWindow(nullptr);
}
