#pragma once
// The windowed start in process, offscreen, over a copy of a real file: the
// fixture of the tests that drive the main window as a user does.

#include "AppTestSupport.h"

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>

class CMainWindowTest : public CAppTest
{
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("trophy.pbn"));
        ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn")), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        app.SetWindowed(true);
        app.SetArguments({file});
    }
    void TearDown() override
    {
        app.ExitInstance();
        CAppTest::TearDown();
    }
    // Starts the program over the file; its main window.
    CMainFrame* Start()
    {
        EXPECT_TRUE(app.InitInstance());
        auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
        EXPECT_NE(frame, nullptr);
        return frame;
    }
    // Runs an enabled command as the menu does.
    bool Run(CMainFrame& frame, int command)
    {
        CCommandTable& commands = frame.Commands();
        commands.UpdateAction(command);
        EXPECT_TRUE(commands.Action(command)->isEnabled()) << command;
        return commands.Execute(command, ECommandSource::Menu);
    }

    QTemporaryDir dir;
    QString file;
};

// Two writes of the same document give the same bytes: the same date.
class CFixedClock : public CWriterClock
{
public:
    QDateTime Now() const override { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); }
};

// The bytes of the document saved to a file.
inline QByteArray SavedBytes(CQuorvelDoc& doc, const QString& path)
{
    EXPECT_TRUE(doc.SaveFile(path));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}
