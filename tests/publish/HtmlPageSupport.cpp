#include "HtmlPageSupport.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

QString ValidateXhtmlFile(const QString& path)
{
    QProcess xmllint;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XML_CATALOG_FILES"), QStringLiteral("/etc/xml/catalog"));
    xmllint.setProcessEnvironment(env);
    xmllint.start(QStringLiteral("xmllint"),
                  {QStringLiteral("--valid"), QStringLiteral("--nonet"), QStringLiteral("--noout"), path});
    if (!xmllint.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish");
    if (xmllint.exitStatus() != QProcess::NormalExit || xmllint.exitCode() != 0) {
        const QString complaint = QString::fromUtf8(xmllint.readAllStandardError());
        return complaint.isEmpty() ? QStringLiteral("xmllint failed") : complaint.left(4000);
    }
    return QString();
}

QString ValidateXhtmlPage(const QByteArray& page)
{
    static QTemporaryDir dir;
    static int counter = 0;
    const QString path = dir.filePath(QStringLiteral("page%1.html").arg(++counter));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write page");
    file.write(page);
    file.close();
    const QString result = ValidateXhtmlFile(path);
    if (result.isEmpty())
        QFile::remove(path);
    return result;
}
