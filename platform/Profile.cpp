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
//
// The file is rewritten only when a value really changes: writing the value
// a key already holds, or deleting what is not there, leaves it untouched.
// Within a write group the changes wait and reach the file together when
// the outermost group ends.
class CSharedSettings
{
public:
    template <typename F>
    auto Use(F&& use)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return use(Settings());
    }

    // change(settings) makes a change and says whether it changed anything.
    // True when the file holds the result (or will, at the end of the group).
    template <typename F>
    bool Change(F&& change)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!change(Settings()))
            return true;
        if (m_nGroupDepth > 0) {
            m_bPending = true;
            return true;
        }
        return Flush();
    }

    void BeginGroup()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nGroupDepth;
    }

    bool EndGroup()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_nGroupDepth > 0)
            --m_nGroupDepth;
        return m_nGroupDepth > 0 || !m_bPending || Flush();
    }

private:
    // The kept object, read again when its file changed on disk. Pending
    // changes of a group keep it: QSettings merges them with the file's new
    // text when it writes.
    QSettings& Settings()
    {
        const QString path = CProfile::GetFilePath();
        if (m_settings && m_bPending && path != m_strPath)
            Flush();
        if (!m_settings || path != m_strPath || (!m_bPending && !(Stamp(path) == m_stamp))) {
            m_settings.reset();
            m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
            m_strPath = path;
            m_stamp = Stamp(path);
        }
        return *m_settings;
    }

    bool Flush()
    {
        m_bPending = false;
        m_settings->sync();
        m_stamp = Stamp(m_strPath);
        return m_settings->status() == QSettings::NoError;
    }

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
    int m_nGroupDepth = 0;
    bool m_bPending = false;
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
    return WriteString(section, name, QString::number(value));
}

bool CProfile::WriteString(const QString& section, const QString& name, const QString& value)
{
    return SharedSettings().Change([&](QSettings& settings) {
        const QString key = ValueKey(section, name);
        QString stored;
        if (settings.contains(key) && ReadText(settings.value(key), stored) && stored == value)
            return false;
        settings.setValue(key, value);
        return true;
    });
}

bool CProfile::DeleteValue(const QString& section, const QString& name)
{
    return SharedSettings().Change([&](QSettings& settings) {
        const QString key = ValueKey(section, name);
        if (!settings.contains(key))
            return false;
        settings.remove(key);
        return true;
    });
}

bool CProfile::DeleteSection(const QString& section)
{
    return SharedSettings().Change([&](QSettings& settings) {
        settings.beginGroup(section);
        const bool holdsValues = !settings.allKeys().isEmpty();
        settings.endGroup();
        if (!holdsValues && !settings.contains(section))
            return false;
        settings.remove(section);
        return true;
    });
}

CProfileWriteGroup::CProfileWriteGroup()
{
    SharedSettings().BeginGroup();
}

CProfileWriteGroup::~CProfileWriteGroup()
{
    if (!m_bEnded)
        SharedSettings().EndGroup();
}

bool CProfileWriteGroup::End()
{
    if (m_bEnded)
        return true;
    m_bEnded = true;
    return SharedSettings().EndGroup();
}
