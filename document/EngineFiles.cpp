#include "document/QuorvelDoc.h"

#include "platform/Exceptions.h"
#include "platform/Reporter.h"
#include "platform/SignalCleanup.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryFile>

#include <cerrno>

QString CQuorvelDoc::GetTempFilePath(const QString& prefix, const QString& folder, int* error)
{
    // Deal and seed files decide deals: nobody else may read or replace them.
    // QTemporaryFile creates the file exclusively with mode 0600.
    // The file is known to the clean-up of a terminating signal from the
    // moment it exists: DeleteTempFile removes it and forgets it.
    const QString base = folder.isEmpty() ? QDir::tempPath() : folder;
    QTemporaryFile file(QDir(base).filePath(prefix + QStringLiteral("XXXXXX.tmp")));
    file.setAutoRemove(false);
    const CCleanupSignalBlock block;
    errno = 0;
    if (!file.open()) {
        if (error)
            *error = errno != 0 ? errno : EACCES;
        return QString();
    }
    const QString path = file.fileName();
    CSignalCleanup::AddTempFile(path);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.close();
    return path;
}

void CQuorvelDoc::DeleteTempFile(const QString& path)
{
    CSignalCleanup::DeleteTempFile(path);
}

QString CQuorvelDoc::GetEngineTempFile(int* error)
{
    if (m_strEngineTempFile.isEmpty() || !QFileInfo::exists(m_strEngineTempFile)) {
        DeleteTempFile(m_strEngineTempFile);
        m_strEngineTempFile = GetTempFilePath(QStringLiteral("QVM"), QString(), error);
    }
    return m_strEngineTempFile;
}

void CQuorvelDoc::RemoveEngineTempFile()
{
    DeleteTempFile(m_strEngineTempFile);
    m_strEngineTempFile.clear();
}

void CQuorvelDoc::CreateTempHtmlFile(QFile& file, QString& path)
{
    // The title without its extension, made safe as one file name.
    QString title = m_strPathName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(m_strPathName).completeBaseName();
    for (QChar& ch : title) {
        if (ch == u'/' || ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            ch = u'_';
    }
    if (title.isEmpty() || title == u"." || title == u"..")
        title = QStringLiteral("Untitled");
    const QDir folder(QDir::tempPath());
    for (int i = 0; i < 1000; ++i) {
        const QString name = i == 0 ? title + QStringLiteral(".htm") : QStringLiteral("%1-%2.htm").arg(title).arg(i);
        file.setFileName(folder.filePath(name));
        // NewOnly fails on an existing name, a link included: nobody else's
        // file is ever opened here.
        if (file.open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
            path = file.fileName();
            return;
        }
    }
    path.clear();
    CReporter::Current().MessageBox(
        QStringLiteral("Unable to create a temporary file in the folder '%1'.\r\n\r\nBe sure this folder exists, and if "
                       "so, delete %2 files beginning with '%3'.")
            .arg(folder.canonicalPath().isEmpty() ? folder.absolutePath() : folder.canonicalPath(),
                 QStringLiteral(".htm"), title),
        MB_ICONERROR);
    throw CUserException();
}
