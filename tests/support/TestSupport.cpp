/*
 * Gives tests their data files, scripted replacements for the reporter and the random source, and
 * a temporary switch to German number or date formats. A test fills the queue of answers or steps
 * first; a call takes the front entry while one is left, and the records can be read afterwards.
 * The locale classes save the current setting, try to switch, and prove the switch by formatting a
 * sample, so a test should look at ok() before relying on it.
 */
#include "TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <clocale>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

QString TestDataPath(const QString& relative)
{
    const char* root = std::getenv("QV_TESTDATA");
    QString dir = root && *root ? QString::fromLocal8Bit(root) : QStringLiteral(QV_TESTDATA_DEFAULT);
    return relative.isEmpty() ? dir : dir + QLatin1Char('/') + relative;
}

QStringList TestDataFiles(const QString& folder, const QStringList& suffixes)
{
    QDir dir(TestDataPath(folder));
    QStringList patterns;
    for (const QString& s : suffixes)
        patterns << QLatin1Char('*') + s;
    QStringList files;
    for (const QString& name : dir.entryList(patterns, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

QByteArray ReadWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

int CRecordingReporter::MessageBox(const QString& text, unsigned type)
{
    messages.push_back({text, type});
    if (answers.empty())
        return DefaultMessageBoxAnswer(type);
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

int CRecordingReporter::HelpMessageBox(const QString& text, unsigned type, int helpId)
{
    const int answer = MessageBox(text, type);
    // MessageBox has just appended this message, so back() is the record that gets the help id.
    messages.back().helpId = helpId;
    return answer;
}

void CRecordingReporter::LogEvent(int type, unsigned eventId, const QStringList& strings)
{
    events.push_back({eventId, strings.join(u'\n'), type, strings});
}

CScriptedRandomSource::CScriptedRandomSource(std::vector<std::uint32_t> values)
{
    for (std::uint32_t v : values)
        script.push_back({v, 0});
}

int CScriptedRandomSource::Next32(std::uint32_t& value)
{
    ++calls;
    if (script.empty())
        return EAGAIN;
    const Step step = script.front();
    script.pop_front();
    // A failing step is used up like the others, and value keeps what the caller had in it.
    if (step.error)
        return step.error;
    value = step.value;
    return 0;
}

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

CScopedGermanLocale::CScopedGermanLocale(int category)
    : m_category(category)
{
    const char* current = std::setlocale(category, nullptr);
    // The string from setlocale may be overwritten by the next call, so it is copied before the
    // switch.
    m_saved = current ? current : "C";
    if (std::setlocale(category, "de_DE.UTF-8") != nullptr) {
        m_set = true;
        return;
    }
    // Build the locale into a temporary folder when the system lacks it.
    static QTemporaryDir dir;
    if (!dir.isValid())
        return;
    const QString target = dir.filePath(QStringLiteral("de_DE.UTF-8"));
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + target.toStdString() + "' >/dev/null 2>&1";
    // The folder is static, so a later object finds the built locale and skips localedef.
    if (!QFile::exists(target) && std::system(command.c_str()) != 0)
        return;
    // LOCPATH leads the C library to the built locale; it is needed just while setlocale loads it.
    setenv("LOCPATH", dir.path().toLocal8Bit().constData(), 1);
    m_set = std::setlocale(category, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
}

CScopedGermanLocale::~CScopedGermanLocale()
{
    std::setlocale(m_category, m_saved.c_str());
}

CScopedCommaLocale::CScopedCommaLocale()
    : CScopedGermanLocale(LC_NUMERIC)
{
    char check[16];
    std::snprintf(check, sizeof check, "%.1f", 1.5);
    m_ok = m_set && std::string(check) == "1,5";
}

CScopedTimeLocale::CScopedTimeLocale()
    : CScopedGermanLocale(LC_TIME)
{
    std::tm december{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026.
    december.tm_year = 126;
    december.tm_mon = 11;
    december.tm_mday = 10;
    char check[32];
    const std::size_t length = std::strftime(check, sizeof check, "%B", &december);
    m_ok = m_set && std::string(check, length) == "Dezember";
}
