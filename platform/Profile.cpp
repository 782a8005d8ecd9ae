#include "platform/Profile.h"

#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <limits>

namespace {

QString ValueKey(const QString& section, const QString& name)
{
    return section + QLatin1Char('/') + name;
}

bool Synced(QSettings& settings)
{
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// A value as text. An unquoted value with commas in a hand-edited file reads
// as a list; it is joined back into the text it was.
bool ReadText(const QVariant& value, QString& text)
{
    if (!value.isValid())
        return false;
    if (value.typeId() == QMetaType::QStringList) {
        text = value.toStringList().join(QLatin1Char(','));
        return true;
    }
    if (!value.canConvert<QString>())
        return false;
    text = value.toString();
    return true;
}

} // namespace

QString CProfile::GetFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Orvenna/Quorvel.conf");
}

int CProfile::GetInt(const QString& section, const QString& name, int defaultValue)
{
    QSettings settings(GetFilePath(), QSettings::IniFormat);
    QString text;
    if (!ReadText(settings.value(ValueKey(section, name)), text))
        return defaultValue;
    // Integers are stored as decimal text; a value written as an unsigned
    // 32-bit number (colours, flag words) wraps as it would in a double word.
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<int>::min()
        || number > static_cast<qlonglong>(std::numeric_limits<unsigned>::max()))
        return defaultValue;
    return static_cast<int>(static_cast<unsigned>(number));
}

QString CProfile::GetString(const QString& section, const QString& name, const QString& defaultValue)
{
    QSettings settings(GetFilePath(), QSettings::IniFormat);
    QString text;
    if (!ReadText(settings.value(ValueKey(section, name)), text))
        return defaultValue;
    return text;
}

bool CProfile::WriteInt(const QString& section, const QString& name, int value)
{
    QSettings settings(GetFilePath(), QSettings::IniFormat);
    settings.setValue(ValueKey(section, name), QString::number(value));
    return Synced(settings);
}

bool CProfile::WriteString(const QString& section, const QString& name, const QString& value)
{
    QSettings settings(GetFilePath(), QSettings::IniFormat);
    settings.setValue(ValueKey(section, name), value);
    return Synced(settings);
}

bool CProfile::DeleteValue(const QString& section, const QString& name)
{
    QSettings settings(GetFilePath(), QSettings::IniFormat);
    settings.remove(ValueKey(section, name));
    return Synced(settings);
}

bool CProfile::DeleteSection(const QString& section)
{
    QSettings settings(GetFilePath(), QSettings::IniFormat);
    settings.remove(section);
    return Synced(settings);
}
