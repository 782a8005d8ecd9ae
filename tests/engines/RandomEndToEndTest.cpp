// The built program's batch switch random, end to end.
#include "EngineTestSupport.h"

#include "document/QuorvelDoc.h"
#include "engines/RandomBoards.h"
#include "model/Cards.h"
#include "model/PBNGame.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace {

struct CRun {
    int exitCode = -1;
    QString err;
};

class RandomEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(dir.path()).mkpath(QStringLiteral("home/.config/Orvenna"));
        QDir(dir.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    CRun Run(const QStringList& args, const QByteArray& bigDealMode = QByteArray())
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = dir.filePath(QStringLiteral("home"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.filePath(QStringLiteral("xdg")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        if (!bigDealMode.isEmpty())
            env.insert(QStringLiteral("FAKE_BIGDEAL_MODE"), QString::fromLatin1(bigDealMode));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QV_QUORVEL_PATH), args);
        process.waitForFinished(180000);
        CRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    void UseBigDeal()
    {
        bigDeal = dir.filePath(QStringLiteral("bigdeal"));
        InstallProgram(QStringLiteral(QV_FAKE_BIGDEAL), bigDeal + QStringLiteral("/Binaries/bigdealx"));
        QFile conf(dir.filePath(QStringLiteral("home/.config/Orvenna/Quorvel.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[Settings]\nBigDealDirectory=" + bigDeal.toUtf8() + "\n");
    }

    // Checks the boards after the file's own: numbers, dealers,
    // vulnerabilities, deals and the generator.
    void CheckNewBoards(const QString& path, int before, int count, int firstNumber, const QString& generator)
    {
        CRecordingReporter reporter;
        CQuorvelDoc doc;
        ASSERT_TRUE(doc.LoadFile(path));
        ASSERT_EQ(doc.GetGameCount(), before + count);
        for (int i = 0; i < count; ++i) {
            const CPBNGame& game = *doc.GetGame(before + i);
            const int number = firstNumber + i;
            EXPECT_EQ(game.GetTagValue(TAG_BOARD), QString::number(number));
            EXPECT_EQ(game.GetTagValue(TAG_DEALER), QString(QLatin1Char(kSeatLetters[DealerOfBoard(number)])));
            EXPECT_EQ(game.GetTagValue(TAG_VULNERABLE), VulnerabilityOfBoard(number));
            EXPECT_TRUE(IsCompleteDealText(game.GetTagValue(TAG_DEAL))) << game.GetTagValue(TAG_DEAL).toStdString();
            EXPECT_TRUE(game.GetTagValue(TAG_GENERATOR).startsWith(generator))
                << game.GetTagValue(TAG_GENERATOR).toStdString();
        }
    }

    QTemporaryDir dir;
    QString bigDeal;
};

const QString kHazlemere = TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"));

int LastBoardNumber(const QString& path)
{
    CRecordingReporter reporter;
    CQuorvelDoc doc;
    doc.LoadFile(path);
    return doc.GetGameCount() == 0 ? 0 : doc.GetGame(doc.GetGameCount() - 1)->GetTagValue(TAG_BOARD).trimmed().toInt();
}

int BoardCount(const QString& path)
{
    CRecordingReporter reporter;
    CQuorvelDoc doc;
    doc.LoadFile(path);
    return doc.GetGameCount();
}

} // namespace

TEST_F(RandomEndToEnd, WithoutBigDeal)
{
    const QString out = dir.filePath(QStringLiteral("out.pbn"));
    const CRun run = Run({kHazlemere, QStringLiteral("/random"), QStringLiteral("16"), QStringLiteral("/save"), out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    CheckNewBoards(out, BoardCount(kHazlemere), 16, LastBoardNumber(kHazlemere) + 1, QStringLiteral("Quorvel Version "));
}

TEST_F(RandomEndToEnd, WithBigDeal)
{
    UseBigDeal();
    const QString out = dir.filePath(QStringLiteral("out.pbn"));
    const CRun run = Run({kHazlemere, QStringLiteral("/random"), QStringLiteral("16"), QStringLiteral("/save"), out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    CheckNewBoards(out, BoardCount(kHazlemere), 16, LastBoardNumber(kHazlemere) + 1,
                   QStringLiteral("Big Deal version 1.2"));
    EXPECT_EQ(FolderEntries(bigDeal + QStringLiteral("/Binaries")),
              (QStringList{QStringLiteral("bigdeal.ini"), QStringLiteral("bigdealx")}));
}

TEST_F(RandomEndToEnd, FailedGenerationAndBadCountsFailTheRun)
{
    UseBigDeal();
    const QString out = dir.filePath(QStringLiteral("out.pbn"));
    const CRun failed = Run({kHazlemere, QStringLiteral("/random"), QStringLiteral("4"), QStringLiteral("/save"), out},
                            "fail");
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("BigDealX has exited with code 1."))) << failed.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));

    for (const char* count : {"abc", "-1", "1.5"}) {
        const CRun run = Run({QStringLiteral("/random"), QString::fromLatin1(count), QStringLiteral("/save"), out});
        EXPECT_EQ(run.exitCode, 1) << count;
        EXPECT_FALSE(QFileInfo::exists(out)) << count;
    }
    const CRun none = Run({QStringLiteral("/random"), QStringLiteral("0"), QStringLiteral("/save"), out});
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
}
