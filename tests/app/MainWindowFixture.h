#pragma once
// The windowed start in process, offscreen, over a copy of a real file: the
// fixture of the tests that drive the main window as a user does.

#include "AppTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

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

    QTemporaryDir dir;
    QString file;
};
