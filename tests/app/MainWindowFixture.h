#pragma once
// The windowed start in process, offscreen, over a copy of a real file: the
// fixture of the tests that drive the main window as a user does.

#include "AppTestSupport.h"

#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"

#include <QtCore/QDateTime>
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
