#include "platform/Profile.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

#include <sys/stat.h>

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

// The settings file is opened once and kept: reading a value from a fresh
// QSettings reads and parses the whole file again. The kept object is made
// anew when the file's path changes (another home folder) or when the file
// changed on disk since it was last read or written here. Calls from any
// thread take turns.
class CSharedSettings
{
public:
    template <typename F>
    auto Use(F&& use)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const QString path = CProfile::GetFilePath();
        const CStamp stamp = Stamp(path);
        if (!m_settings || path != m_strPath || !(stamp == m_stamp)) {
            m_settings.reset();
            m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
            m_strPath = path;
        }
        auto result = use(*m_settings);
        m_stamp = Stamp(path);
        return result;
    }

private:
    struct CStamp
    {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t seconds = 0;
        long nanoseconds = 0;
        bool operator==(const CStamp& other) const
        {
            return exists == other.exists && device == other.device && inode == other.inode && size == other.size
                && seconds == other.seconds && nanoseconds == other.nanoseconds;
        }
    };

    static CStamp Stamp(const QString& path)
    {
        CStamp stamp;
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return stamp;
        stamp.exists = true;
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.size = info.st_size;
        stamp.seconds = info.st_mtim.tv_sec;
        stamp.nanoseconds = info.st_mtim.tv_nsec;
        return stamp;
    }

    std::mutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    QString m_strPath;
    CStamp m_stamp;
};

CSharedSettings& SharedSettings()
{
    static CSharedSettings* shared = new CSharedSettings;   // never destroyed: usable until the process ends
    return *shared;
}

} // namespace

QString CProfile::GetFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Orvenna/Quorvel.conf");
}

int CProfile::GetInt(const QString& section, const QString& name, int defaultValue)
{
    QString text;
    if (!SharedSettings().Use([&](QSettings& settings) { return ReadText(settings.value(ValueKey(section, name)), text); }))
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
    QString text;
    if (!SharedSettings().Use([&](QSettings& settings) { return ReadText(settings.value(ValueKey(section, name)), text); }))
        return defaultValue;
    return text;
}

bool CProfile::WriteInt(const QString& section, const QString& name, int value)
{
    return SharedSettings().Use([&](QSettings& settings) {
        settings.setValue(ValueKey(section, name), QString::number(value));
        return Synced(settings);
    });
}

bool CProfile::WriteString(const QString& section, const QString& name, const QString& value)
{
    return SharedSettings().Use([&](QSettings& settings) {
        settings.setValue(ValueKey(section, name), value);
        return Synced(settings);
    });
}

bool CProfile::DeleteValue(const QString& section, const QString& name)
{
    return SharedSettings().Use([&](QSettings& settings) {
        settings.remove(ValueKey(section, name));
        return Synced(settings);
    });
}

bool CProfile::DeleteSection(const QString& section)
{
    return SharedSettings().Use([&](QSettings& settings) {
        settings.remove(section);
        return Synced(settings);
    });
}
