#include "document/QuorvelDoc.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryFile>

#include <cerrno>

QString CQuorvelDoc::GetTempFilePath(const QString& prefix, const QString& folder, int* error)
{
    // Deal and seed files decide deals: nobody else may read or replace them.
    // QTemporaryFile creates the file exclusively with mode 0600.
    const QString base = folder.isEmpty() ? QDir::tempPath() : folder;
    QTemporaryFile file(QDir(base).filePath(prefix + QStringLiteral("XXXXXX.tmp")));
    file.setAutoRemove(false);
    errno = 0;
    if (!file.open()) {
        if (error)
            *error = errno != 0 ? errno : EACCES;
        return QString();
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString path = file.fileName();
    file.close();
    return path;
}

QString CQuorvelDoc::GetEngineTempFile(int* error)
{
    if (m_strEngineTempFile.isEmpty() || !QFileInfo::exists(m_strEngineTempFile))
        m_strEngineTempFile = GetTempFilePath(QStringLiteral("QVM"), QString(), error);
    return m_strEngineTempFile;
}
