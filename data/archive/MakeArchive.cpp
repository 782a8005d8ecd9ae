// The build's maker of the program's data archives.
//   qvmkarchive wordlist INPUT OUTPUT ENTRY [INPUT...]   UTF-8 word lists,
//       one word a line ("//" lines are comments), joined and packed as
//       Windows-1252 text in the dictionary's word order, each word once (so
//       that loading it needs no sort); a word that does not fit 1252 fails
//       (the dictionary reads its archive as 1252)
//   qvmkarchive text INPUT OUTPUT ENTRY       the file's bytes as they are
// Exit code 0 on success, 1 with a message on standard error otherwise.

#include "data/archive/ZipWriter.h"
#include "platform/CodePage.h"
#include "platform/WordOrder.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

int Fail(const QString& text)
{
    std::fprintf(stderr, "qvmkarchive: %s\n", qPrintable(text));
    return 1;
}

struct CLine
{
    QString word;
    QByteArray bytes;
};

// The list's words with their 1252 bytes, added to words; an error text
// instead when a line is not UTF-8 or does not fit.
bool ReadWordList(const QByteArray& input, const QString& inputName, std::vector<CLine>& words, QString& error)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(input);
    if (decoder.hasError()) {
        error = QStringLiteral("%1: not UTF-8 text").arg(inputName);
        return false;
    }
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString word = lines[i];
        if (word.endsWith(u'\r'))
            word.chop(1);
        if (word.isEmpty() || word.startsWith(u"//"))
            continue;
        const std::optional<QByteArray> bytes = EncodeCp1252(word);
        if (!bytes) {
            error = QStringLiteral("%1:%2: the word \"%3\" does not fit Windows-1252").arg(inputName).arg(i + 1).arg(word);
            return false;
        }
        words.push_back(CLine{word, *bytes});
    }
    return true;
}

// The words as 1252 text, one a line, in the dictionary's order, each once.
QByteArray JoinWords(std::vector<CLine>& words)
{
    std::stable_sort(words.begin(), words.end(), [](const CLine& a, const CLine& b) {
        return WordSortsBefore(reinterpret_cast<const char16_t*>(a.word.utf16()), static_cast<std::size_t>(a.word.size()),
                               reinterpret_cast<const char16_t*>(b.word.utf16()), static_cast<std::size_t>(b.word.size()));
    });
    words.erase(std::unique(words.begin(), words.end(), [](const CLine& a, const CLine& b) { return a.word == b.word; }),
                words.end());
    QByteArray out;
    for (const CLine& line : words) {
        out.append(line.bytes);
        out.append('\n');
    }
    return out;
}

// The file's bytes, or an error text.
bool ReadInput(const QString& inputName, QByteArray& bytes, QString& error)
{
    QFile input(inputName);
    if (input.open(QIODevice::ReadOnly)) {
        bytes = input.readAll();
        if (input.error() == QFileDevice::NoError)
            return true;
    }
    error = QStringLiteral("%1: %2").arg(inputName, input.errorString());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return Fail(QStringLiteral("usage: qvmkarchive wordlist|text INPUT OUTPUT ENTRY [INPUT...]"));
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString inputName = QString::fromLocal8Bit(argv[2]);
    const QString outputName = QString::fromLocal8Bit(argv[3]);
    const QString entry = QString::fromLocal8Bit(argv[4]);
    if (mode != u"wordlist" && mode != u"text")
        return Fail(QStringLiteral("unknown kind \"%1\"").arg(mode));
    if (mode == u"text" && argc != 5)
        return Fail(QStringLiteral("a text archive holds one file"));

    QStringList inputNames{inputName};
    for (int i = 5; i < argc; ++i)
        inputNames.append(QString::fromLocal8Bit(argv[i]));
    QByteArray data;
    QString error;
    if (mode == u"wordlist") {
        std::vector<CLine> words;
        for (const QString& name : inputNames) {
            QByteArray bytes;
            if (!ReadInput(name, bytes, error) || !ReadWordList(bytes, name, words, error))
                return Fail(error);
        }
        data = JoinWords(words);
    } else if (!ReadInput(inputName, data, error)) {
        return Fail(error);
    }

    QByteArray archive;
    try {
        archive = MakeZipArchive(entry, data);
    } catch (const std::exception& e) {
        return Fail(QStringLiteral("%1: %2").arg(outputName, QString::fromLocal8Bit(e.what())));
    }
    QSaveFile output(outputName);
    if (!output.open(QIODevice::WriteOnly) || output.write(archive) != archive.size() || !output.commit())
        return Fail(QStringLiteral("%1: %2").arg(outputName, output.errorString()));
    return 0;
}
