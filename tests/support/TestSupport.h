#pragma once
// Helpers shared by every test executable.

#include "platform/RandomSource.h"
#include "platform/Reporter.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The folder of outside test data (../shared/testdata), or a file in it.
QString TestDataPath(const QString& relative = QString());
// Every file of a test data folder with one of the given suffixes, sorted.
QStringList TestDataFiles(const QString& folder, const QStringList& suffixes);
// The whole content of a file; the test fails when it cannot be read.
QByteArray ReadWholeFile(const QString& path);

// Readable QString values in test failure messages.
void PrintTo(const QString& text, std::ostream* os);

// Puts the German locale (de_DE.UTF-8) in force for one locale category for
// the lifetime of the object, building it into a temporary folder with
// localedef when the system lacks it, so that tests can check that what the
// program writes does not follow the C library's locale. ok() tells whether
// the locale really took effect.
class CScopedGermanLocale
{
public:
    ~CScopedGermanLocale();
    CScopedGermanLocale(const CScopedGermanLocale&) = delete;
    CScopedGermanLocale& operator=(const CScopedGermanLocale&) = delete;
    bool ok() const { return m_ok; }

protected:
    explicit CScopedGermanLocale(int category);
    bool m_set = false;
    bool m_ok = false;

private:
    int m_category;
    std::string m_saved;
};

// Comma as the decimal separator (LC_NUMERIC).
class CScopedCommaLocale : public CScopedGermanLocale
{
public:
    CScopedCommaLocale();
};

// German month and day names (LC_TIME).
class CScopedTimeLocale : public CScopedGermanLocale
{
public:
    CScopedTimeLocale();
};

// Records every message and event instead of showing it.
class CRecordingReporter : public CReporter
{
public:
    struct Message {
        QString text;
        unsigned type;
        int helpId = 0;
    };
    struct Event {
        unsigned id;
        QString text;           // the insertion strings joined by line ends
        int type;
        QStringList strings;
    };

    using CReporter::LogEvent;
    int MessageBox(const QString& text, unsigned type) override;
    int HelpMessageBox(const QString& text, unsigned type, int helpId) override;
    void LogEvent(int type, unsigned eventId, const QStringList& strings) override;

    // Answers to give, in order; once used up the default button is taken.
    std::deque<int> answers;
    std::vector<Message> messages;
    std::vector<Event> events;

private:
    ScopedReporter m_scope{*this};
};

// Gives scripted values; an entry with a non-zero error is returned as that
// failure. Once the script is used up it fails with EAGAIN.
class CScriptedRandomSource : public RandomSource
{
public:
    struct Step {
        std::uint32_t value;
        int error;
    };

    CScriptedRandomSource() = default;
    explicit CScriptedRandomSource(std::vector<std::uint32_t> values);

    int Next32(std::uint32_t& value) override;

    std::deque<Step> script;
    int calls = 0;

private:
    ScopedRandomSource m_scope{*this};
};

// A text in a heap block of exactly its size, with no terminator after it,
// so that AddressSanitizer reports any read past the end.
class CExactText
{
public:
    explicit CExactText(QStringView text)
        : m_size(text.size()), m_data(std::make_unique<char16_t[]>(std::max<qsizetype>(m_size, 1)))
    {
        std::copy(text.utf16(), text.utf16() + m_size, m_data.get());
    }
    QStringView View() const { return QStringView(m_data.get(), m_size); }

private:
    qsizetype m_size;
    std::unique_ptr<char16_t[]> m_data;
};
