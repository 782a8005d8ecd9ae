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
    void OnUpdateAllViews(CQuorvelDoc&, unsigned hint) override { hints.push_back(hint); }
    void ShowTextDialog(const QString& title, const QString& text) override
    {
        textTitles.append(title);
        texts.append(text);
    }
    QString GetVersionTitle() override { return QStringLiteral("Quorvel Version 6.0"); }
    void ShowFrameMessage(const QString& text, int /*kind*/) override { frameMessages.append(text); }

    QString gibFolder;
    QString bigDealFolder;
    int suspends = 0;
    bool recoverySuspended = false;
    std::vector<bool> recoverySaves;
    std::vector<unsigned> hints;
    QStringList textTitles;
    QStringList texts;
    QStringList frameMessages;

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

// What the engine tests share: a document with the engines installed and
// every message recorded, the reader's record stream built by hand, stub
// reader programs, mdb-export as the oracle of the database, and a count of
// the test's own child processes.

#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "engines/Engines.h"
#include "engines/ScoreImport.h"
#include "engines/WirelessDatabase.h"
#include "model/PBNTable.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

#include <dirent.h>
#include <unistd.h>

// The reader's record stream, record by record.
class CStreamBuilder
{
public:
    CStreamBuilder& Table(const std::vector<int>& kinds)
    {
        QByteArray p("T");
        Put16(p, static_cast<unsigned>(kinds.size()));
        int i = 0;
        for (int kind : kinds) {
            p.append(static_cast<char>(kind));
            const QByteArray name = "C" + QByteArray::number(++i);
            Put16(p, static_cast<unsigned>(name.size()));
            p += name;
        }
        return Record(p);
    }
    CStreamBuilder& Missing(const char* name) { return Record(QByteArray("N") + name); }
    CStreamBuilder& Row(const std::vector<std::optional<QString>>& cells)
    {
        QByteArray p("R");
        for (const auto& cell : cells) {
            if (!cell) {
                p.append('\0');
                continue;
            }
            const QByteArray bytes = cell->toUtf8();
            p.append('\1');
            Put32(p, static_cast<std::uint32_t>(bytes.size()));
            p += bytes;
        }
        return Record(p);
    }
    CStreamBuilder& End() { return Record("E"); }
    QByteArray bytes;

private:
    static void Put16(QByteArray& p, unsigned v)
    {
        p.append(static_cast<char>(v & 0xFF));
        p.append(static_cast<char>((v >> 8) & 0xFF));
    }
    static void Put32(QByteArray& p, std::uint32_t v)
    {
        Put16(p, v & 0xFFFF);
        Put16(p, v >> 16);
    }
    CStreamBuilder& Record(const QByteArray& payload)
    {
        Put32(bytes, static_cast<std::uint32_t>(payload.size()));
        bytes += payload;
        return *this;
    }
};

// The kinds of the ReceivedData and PlayerNumbers columns of a real database.
inline std::vector<int> ReceivedDataKinds()
{
    return {DBK_LONG, DBK_INT, DBK_INT, DBK_INT, DBK_INT, DBK_INT, DBK_INT, DBK_INT, DBK_TEXT, DBK_TEXT, DBK_TEXT,
            DBK_TEXT, DBK_TEXT, DBK_DATETIME, DBK_DATETIME, DBK_BOOL, DBK_BOOL, DBK_BOOL, DBK_BOOL, DBK_BOOL, DBK_BOOL};
}
inline std::vector<int> PlayerNumbersKinds()
{
    return {DBK_INT, DBK_INT, DBK_TEXT, DBK_TEXT, DBK_TEXT, DBK_BOOL, DBK_BOOL, DBK_DATETIME};
}

// A ReceivedData row: section, board, NS pair, EW pair, declarer, contract,
// result, lead, withdrawn.
inline std::vector<std::optional<QString>> ReceivedRow(int section, int board, int ns, int ew, const char* declarer,
                                                       const char* contract, const char* result, const char* lead,
                                                       bool withdrawn = false)
{
    auto text = [](const char* s) -> std::optional<QString> {
        if (!s)
            return std::nullopt;
        return QString::fromUtf8(s);
    };
    return {QStringLiteral("1"), QString::number(section), QStringLiteral("1"), QStringLiteral("1"),
            QString::number(board), QString::number(ns), QString::number(ew), QStringLiteral("1"),
            text(declarer), text(contract), text(result), text(lead), std::nullopt, std::nullopt, std::nullopt,
            QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
            QString::fromLatin1(withdrawn ? "1" : "0")};
}

inline std::vector<std::optional<QString>> PlayerRow(int section, int table, const char* direction, const QString& name)
{
    return {QString::number(section), QString::number(table), QString::fromLatin1(direction), QStringLiteral("123"),
            name, QStringLiteral("0"), QStringLiteral("0"), std::nullopt};
}

// Writes an executable shell script (no PATH in the reader's environment:
// commands by their full path).
inline QString WriteScript(const QString& path, const QByteArray& body)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Points the reader at a program for the lifetime of the object, with a
// shorter wait.
class CScopedReader
{
public:
    explicit CScopedReader(const QString& program, int timeoutMs = 30000)
        : m_program(CReaderSettings::ProgramPath()), m_timeout(CReaderSettings::TimeoutMs())
    {
        CReaderSettings::ProgramPath() = program;
        CReaderSettings::TimeoutMs() = timeoutMs;
    }
    ~CScopedReader()
    {
        CReaderSettings::ProgramPath() = m_program;
        CReaderSettings::TimeoutMs() = m_timeout;
    }

private:
    QString m_program;
    int m_timeout;
};

// A stub reader that answers every database with these bytes.
inline QString WriteStreamReader(const QString& folder, const QByteArray& stream)
{
    const QString data = folder + QStringLiteral("/stream.bin");
    QFile file(data);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(stream);
    file.close();
    return WriteScript(folder + QStringLiteral("/stub-reader"), "exec /bin/cat '" + QFile::encodeName(data) + "'");
}

// The processes whose parent is this test process.
inline int CountChildren()
{
    int count = 0;
    const QString self = QString::number(getpid());
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(stat.readAll());
        // pid (comm) state ppid ...
        const QStringList fields = text.mid(text.lastIndexOf(u')') + 2).split(u' ');
        if (fields.size() > 1 && fields[1] == self)
            ++count;
    }
    return count;
}

// mdb-export of a table: the header row, then the rows, each as its fields.
inline std::vector<QStringList> MdbExport(const QString& database, const QString& table)
{
    QProcess process;
    process.start(QStringLiteral("mdb-export"), {database, table});
    EXPECT_TRUE(process.waitForFinished(60000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
        } else if (c == u'\n') {
            row.append(field);
            field.clear();
            rows.push_back(row);
            row.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    return rows;
}

// A new document (one blank board) with the engines installed and every
// message and event recorded.
class CImportFixture : public ::testing::Test
{
protected:
    CImportFixture()
    {
        m_doc.OnNewDocument();
        m_engines.SetAppFlagsSource([this] { return appFlags; });
    }

    QString Path(const QString& name) const { return m_dir.path() + u'/' + name; }
    void WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The cells of a board's score table, row by row ("-" reads as empty).
    static std::vector<QStringList> Rows(CPBNGame* game)
    {
        std::vector<QStringList> rows;
        if (!game)
            return rows;
        CPBNTable table;
        table.Attach(game, TAG_SCORETABLE);
        const int columns = std::max<int>(static_cast<int>(table.m_columns.size()), 1);
        const int n = (game->GetTokenCount(TAG_SCORETABLE) + columns - 1) / columns;
        for (int r = 0; r < n; ++r) {
            QStringList cells;
            for (int c = 0; c < columns; ++c)
                cells.append(table.GetCell(r, c));
            rows.push_back(cells);
        }
        return rows;
    }
    // The row of a board with this section letter and NS pair.
    static QStringList FindRow(CPBNGame* game, const QString& section, const QString& pairNS)
    {
        for (const QStringList& row : Rows(game)) {
            if (row.value(0) == section && row.value(1) == pairNS)
                return row;
        }
        return {};
    }
    std::vector<unsigned> EventIds() const
    {
        std::vector<unsigned> ids;
        for (const auto& e : reporter.events)
            ids.push_back(e.id);
        return ids;
    }

    std::uint32_t appFlags = IMPORT_AF_NO_UI | IMPORT_AF_STARTUP_OVER;
    CRecordingReporter reporter;
    QTemporaryDir m_dir;
    CQuorvelDoc m_doc;
    CEngines m_engines;
    ScopedEngineServices m_enginesScope{m_engines};
};
