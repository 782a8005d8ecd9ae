#pragma once
// Shared pieces of the engine tests: a document host that knows where the
// outside programs are and records what the engines ask of it, and copies of
// the fake outside programs in a fresh folder.

#include "TestSupport.h"

#include "document/DocumentHost.h"
#include "document/QuorvelDoc.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

class CEngineTestHost : public CDocumentHost
{
public:
    QString GetGibDirectory() override { return gibFolder; }
    QString GetBigDealPath(bool withProgram) override
    {
        if (bigDealFolder.isEmpty() || !withProgram)
            return bigDealFolder;
        return QDir(bigDealFolder).filePath(QStringLiteral("Binaries/bigdealx"));
    }
    void SuspendRecoverySave() override { ++suspends; recoverySuspended = true; }
    void ResumeRecoverySave() override { recoverySuspended = false; }
    void SaveRecoveryFile(bool forced) override { recoverySaves.push_back(forced); }
    void UpdateAllViews(CQuorvelDoc&, unsigned hint) override { hints.push_back(hint); }
    void ShowTextDialog(const QString& title, const QString& text) override
    {
        textTitles.append(title);
        texts.append(text);
    }
    QString GetVersionTitle() override { return QStringLiteral("Quorvel Version 6.0"); }

    QString gibFolder;
    QString bigDealFolder;
    int suspends = 0;
    bool recoverySuspended = false;
    std::vector<bool> recoverySaves;
    std::vector<unsigned> hints;
    QStringList textTitles;
    QStringList texts;

private:
    ScopedDocumentHost m_scope{*this};
};

// Copies a built program to a path, executable.
inline void InstallProgram(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).path());
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The names in a folder, sorted.
inline QStringList FolderEntries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}
