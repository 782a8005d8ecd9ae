// Fuzz target of the PBN lexer. The input bytes are read as UTF-16 (pairs of
// bytes) and as Latin-1, and each text is lexed to the end in PBN mode (strict
// and relaxed words) and in field mode (with and without doubled delimiters),
// with the look-ahead helpers used along the way. Every token call must move
// forward or end: a lexer that stops advancing aborts the run.

#include "FuzzSupport.h"

#include "model/Lex.h"

#include <QtCore/QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void Check(bool ok, const char* what)
{
    FuzzCheck(ok, "lex_fuzz", what);
}

// State checks after every call that may move the lexer.
void CheckState(const CLex& lex, QStringView text)
{
    Check(lex.Position() >= 0 && lex.Position() <= text.size(), "position outside the text");
    Check(lex.TokenLength() >= 0 && lex.TokenLength() <= text.size(), "token longer than the text");
    Check(lex.TokenBuffer()[lex.TokenLength()] == 0, "token not terminated");
    Check(lex.TokenStart() >= 0 && lex.TokenStart() <= lex.Position(), "token start after the position");
    Check(lex.LineStart() >= 0 && lex.LineStart() <= text.size(), "line start outside the text");
}

// The look-ahead helpers read but never move. Each reads to the end of the
// line, so they are used within a budget that keeps a run linear in the text.
void LookAhead(CLex& lex, qsizetype& budget)
{
    if (budget <= 0)
        return;
    const qsizetype before = lex.Position();
    const bool blank = lex.IsRestOfLineBlank();
    const bool sectionEnd = lex.IsAtSectionEnd();
    const QString rest = lex.RestOfLine();
    const QString quoted = lex.GetQuotedString();
    Check(lex.Position() == before, "a look-ahead helper moved");
    Check(rest.size() <= lex.Text().size() - before, "rest of line too long");
    budget -= rest.size() + 1;
    Check(quoted.size() <= rest.size(), "quoted string longer than the line");
    Check(blank == std::all_of(rest.begin(), rest.end(), [](QChar ch) { return CLex::IsSpace(ch.unicode()); }),
          "blank rest of line disagrees with its text");
    // Before a section end the line holds only blanks and '-' up to a '['.
    const qsizetype bracket = rest.indexOf(QLatin1Char('['));
    const QStringView head = bracket >= 0 ? QStringView(rest).first(bracket) : QStringView(rest);
    Check(!sectionEnd || std::all_of(head.begin(), head.end(), [](QChar ch) { return ch == QLatin1Char(' ') || ch == QLatin1Char('-'); }),
          "section end before other characters");
}

void LexPbn(QStringView text, bool relaxed)
{
    CLex lex(CLex::modePbn, text);
    lex.SetRelaxedWords(relaxed);
    int previousLine = lex.LineNumber();
    qsizetype budget = 4 * text.size();
    for (qsizetype calls = 0;; ++calls) {
        Check(calls <= text.size() + 1, "more tokens than characters");
        LookAhead(lex, budget);
        const qsizetype before = lex.Position();
        const int kind = lex.GetToken();
        CheckState(lex, text);
        Check(lex.LineNumber() >= previousLine, "line number went back");
        previousLine = lex.LineNumber();
        if (kind == CLex::kindEnd) {
            Check(lex.AtEnd(), "end before the end of the text");
            return;
        }
        Check(kind >= CLex::kindToken && kind <= CLex::kindSpecial && kind != CLex::kindInitial, "unknown kind");
        Check(lex.Position() > before, "no progress");

        if (kind != CLex::kindSpecial)
            continue;
        const QString token = lex.TokenString();
        if (token == QLatin1String("[")) {
            // The reader hands a '[' back to read it again.
            lex.SetPosition(lex.TokenStart());
            Check(lex.GetToken() == CLex::kindSpecial && lex.Token() == token, "a token read again differs");
            CheckState(lex, text);
        } else if (token == QLatin1String("%")) {
            // A directive line: a name, a number, and the rest of the line skipped.
            const qsizetype at = lex.Position();
            lex.GetChar();
            lex.ReadNumber();
            Check(lex.Position() >= at, "helper moved back");
            lex.SkipLine();
            CheckState(lex, text);
        }
    }
}

// Reading with GetPlainWord or GetPlainWords first, as a section is read,
// gives the tokens, positions and line counts that GetToken alone gives.
void PlainWordsAgree(QStringView text, bool relaxed, qsizetype run)
{
    CLex plain(CLex::modePbn, text);
    CLex general(CLex::modePbn, text);
    plain.SetRelaxedWords(relaxed);
    general.SetRelaxedWords(relaxed);
    QStringView words[8];
    for (qsizetype calls = 0; calls <= text.size() + 1; ++calls) {
        const qsizetype count = run == 0 ? (plain.GetPlainWord() ? 1 : 0) : plain.GetPlainWords(words, run);
        if (run == 0 && count == 1)
            words[0] = plain.Token();
        for (qsizetype k = 0; k < count; ++k) {
            Check(general.GetToken() == CLex::kindToken, "a plain word read as another kind");
            Check(words[k] == general.Token(), "a plain word read differently");
        }
        const int kind = count > 0 ? plain.Kind() : plain.GetToken();
        Check(count > 0 ? kind == CLex::kindToken : general.GetToken() == kind, "a token read as another kind");
        Check(plain.Token() == general.Token() && plain.TokenStart() == general.TokenStart()
                  && plain.Position() == general.Position(),
              "a token read differently after plain words");
        Check(plain.LineNumber() == general.LineNumber() && plain.LineStart() == general.LineStart(),
              "plain words counted lines differently");
        if (kind == CLex::kindEnd)
            return;
    }
    Check(false, "no end of text");
}

void LexFields(QStringView text, bool doubled)
{
    CLex lex(CLex::modeFields, text);
    lex.AddDelimiter(QLatin1Char('|'));
    lex.AddDelimiter(QLatin1Char(','));
    for (qsizetype calls = 0;; ++calls) {
        Check(calls <= text.size() + 1, "more fields than characters");
        const qsizetype before = lex.Position();
        const int kind = lex.GetToken(doubled);
        CheckState(lex, text);
        if (kind == CLex::kindEnd)
            return;
        Check(kind == CLex::kindToken, "a field of another kind");
        Check(lex.Position() > before, "no progress");
        // Now and then drop ',' for a while, as readers do for values.
        if (calls % 7 == 3 && lex.LastDelimiter() == QLatin1Char(',')) {
            const qsizetype at = lex.Position();
            lex.RemoveDelimiterAndResync(QLatin1Char(','));
            Check(lex.Position() >= at, "resync moved back");
            Check(lex.LastDelimiter().isNull() || lex.LastDelimiter() == QLatin1Char('|'), "resync to a removed delimiter");
            lex.AddDelimiter(QLatin1Char(','));
        }
    }
}

void LexAllWays(const QString& decoded)
{
    const CExactText text(decoded);
    LexPbn(text.View(), false);
    LexPbn(text.View(), true);
    PlainWordsAgree(text.View(), false, 0);
    PlainWordsAgree(text.View(), true, 3);
    LexFields(text.View(), false);
    LexFields(text.View(), true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(utf16.data());
    for (std::size_t i = 0; i + 1 < size; i += 2)
        out[i / 2] = char16_t(data[i] | (data[i + 1] << 8));
    LexAllWays(utf16);
    LexAllWays(QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
