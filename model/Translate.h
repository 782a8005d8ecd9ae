#pragma once
// The program's own words in laid-out boards, hand records and published
// pages: 31 built-in English phrases, each of which the user may translate.
// Translations belong to the document: they are read from and written to its
// header as %Translate lines. There is one table per process.

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <array>
#include <cstdint>
#include <ctime>

class CTextStore;

class CTranslate
{
public:
    // Phrase numbers.
    enum : int {
        PHRASE_BOARD = 0,           // "Board %"
        PHRASE_DEALER = 1,          // "% Deals"
        PHRASE_VULNERABLE = 2,      // "% Vul"
        PHRASE_NORTH = 3,           // then East, South, West
        PHRASE_VUL_NONE = 7,        // then N-S, E-W, Both
        PHRASE_JACK = 11,           // then Q, K, A
        PHRASE_NOTRUMP = 15,
        PHRASE_PASS = 16,
        PHRASE_DOUBLE = 17,
        PHRASE_REDOUBLE = 18,
        PHRASE_ALL_PASS = 19,
        PHRASE_BY = 20,
        PHRASE_TRICK = 21,          // then Lead, 2nd, 3rd, 4th
        PHRASE_MADE = 26,
        PHRASE_DOWN = 27,
        PHRASE_TOOK_ONE = 28,
        PHRASE_TOOK_TRICKS = 29,    // "Took % tricks"
        PHRASE_DATE_FORMAT = 30,
        PHRASE_COUNT = 31,
    };

    // What a phrase's "%" stands for.
    enum : int { PLACEHOLDER_NONE = 0, PLACEHOLDER_TEXT = 1, PLACEHOLDER_NUMBER = 2 };

    // One row of the built-in phrase table.
    struct CPhraseInfo {
        int group;          // rows of one group are shown together
        int placeholder;    // PLACEHOLDER_...
        const char* phrase;
        const char* help;
    };

    // The date format used while phrase 30 has no translation.
    static constexpr const char* DEFAULT_DATE_FORMAT = "%A, %B %#d, %Y";

    // The process's table, empty when first used.
    static CTranslate& GetTranslate();

    CTranslate() = default;
    virtual ~CTranslate() = default;
    CTranslate(const CTranslate&) = delete;
    CTranslate& operator=(const CTranslate&) = delete;

    // The row of phrase i; null outside 0 to 30.
    static const CPhraseInfo* GetPhraseInfo(int i);
    // The built-in English text of phrase i; empty outside 0 to 30.
    static QString BuiltInPhrase(int i);
    // The name of a group of rows ("Labels", ...); empty outside 0 to 7.
    static QString GroupName(int group);

    // Stores the translation (blanks at both ends removed, a line break made
    // a blank) of the row whose built-in phrase is exactly the given text; an
    // empty translation removes it. A phrase not in the table changes nothing.
    void SetTranslation(const QString& phrase, const QString& translation);
    // The stored translation of phrase i; empty when there is none.
    QString GetTranslation(int i) const;
    // Removes every translation.
    void ClearTranslations();
    // True when some phrase has a translation.
    bool HasTranslations() const;

    // The translation of phrase i, or the built-in phrase when it has none;
    // empty outside 0 to 30.
    QString GetPhrase(int i) const;

    // The text of phrase i with the value put in place of its first "%";
    // any other "%" stays as it is. A phrase without a placeholder, or a text
    // without "%", is returned unchanged and shows no value.
    QString FormatPhrase(int i, const QString& value) const;
    QString FormatPhrase(int i, int value) const;

    // The date of a time (seconds since 1970) in local time, formatted with
    // the translation of phrase 30 or "%A, %B %#d, %Y" (strftime conversions,
    // with "#" removing leading zeros) in English whatever the locale; empty
    // for a time of 0 or less, a format with an unknown conversion or a
    // result longer than 127 characters.
    QString FormatDate(std::int64_t time) const;
    // The same for a given format and broken-down local time fields, so a
    // format can be tried without a clock.
    static QString FormatTime(QStringView format, const std::tm& when);

    // One line per translated phrase, in table order:
    // %Translate "phrase" "translation" with the translation's double quotes
    // and backslashes escaped. May throw CTextStoreException.
    void Write(CTextStore& store) const;

private:
    std::array<QString, PHRASE_COUNT> m_strTranslations;
};
