#pragma once
// The desktop's trash in a data folder of the test's own: XDG_DATA_HOME
// points there (Qt's test mode, which would put the data folder elsewhere,
// is off meanwhile), and what was set before comes back at the end.

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

class CTrashFolder
{
public:
    CTrashFolder() : m_oldData(qgetenv("XDG_DATA_HOME")), m_bOldTestMode(QStandardPaths::isTestModeEnabled())
    {
        qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
        QStandardPaths::setTestModeEnabled(false);
    }
    ~CTrashFolder()
    {
        QStandardPaths::setTestModeEnabled(m_bOldTestMode);
        if (m_oldData.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldData);
    }
    CTrashFolder(const CTrashFolder&) = delete;
    CTrashFolder& operator=(const CTrashFolder&) = delete;

    // The names of the files in the trash.
    QStringList Files() const
    {
        return QDir(m_data.path() + QStringLiteral("/Trash/files")).entryList(QDir::Files, QDir::Name);
    }

private:
    QTemporaryDir m_data;
    QByteArray m_oldData;
    bool m_bOldTestMode;
};
