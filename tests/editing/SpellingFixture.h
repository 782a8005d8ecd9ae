#pragma once
// The editing view over a board whose texts hold misspelled words, with a
// small dictionary of its own made by the build's archive writer, installed
// as the program's checker with the background check switched on. The
// user's word list lives in the test's own home and starts empty.

#include "EditingFixture.h"

#include "data/archive/ZipWriter.h"
#include "editing/SpellCheck.h"
#include "view/SpellQueue.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

inline QString UserWordListPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("QVWordList.txt"));
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Words of the fixture's texts, and a few more for the tests.
inline QByteArray SpellingDictionaryText()
{
    return QByteArrayLiteral(
        "club\nnight\nopening\nwords\nfinal\nthat\nrun\non\nfor\nwhile\nso\nthe\ntext\nwraps\nover\nmore\n"
        "than\none\nline\nof\npage\nwhen\nboard\nis\nlaid\nout\nit\nand\nthen\nsome\nagain\ncould\nbe\n"
        "short\naccommodate\nsecond\nto\nbridge\nbridge's\nbridges\n");
}

// The user's answers to the dialogs' questions go through the host: undo
// and redo of a spelling run reach the checker's user words here.
class CSpellingHost : public CEditingHost
{
public:
    void ApplyUserWords(const QStringList& words, bool add) override
    {
        if (checker)
            checker->ApplyUserWords(words, add);
    }
    CSpellCheck* checker = nullptr;
};

class SpellingFixture : public EditingFixture
{
protected:
    // The Final commentary starts "Final wrods and acommodate that run".
    QByteArray Content() const override
    {
        QByteArray pbn = EditingFixturePbn();
        pbn.replace("{Final words that run", "{Final wrods and acommodate that run");
        return pbn;
    }

    static constexpr int kFinal = SECTION_FINAL_COMMENTARY;

    // Runs before the view lays the page out: the checker marks the words.
    struct CPrepared
    {
        explicit CPrepared(const QString& archive, const QByteArray& words)
        {
            QFile::remove(UserWordListPath());
            QFile file(archive);
            if (file.open(QIODevice::WriteOnly))
                file.write(MakeZipArchive(QStringLiteral("Wordlist.txt"), words));
        }
    };

    QTemporaryDir m_dictionaryDir;
    CPrepared m_prepared{m_dictionaryDir.filePath(QStringLiteral("Wordlist.zip")), SpellingDictionaryText()};
    CSpellCheck checker{m_dictionaryDir.filePath(QStringLiteral("Wordlist.zip"))};
    CSpellingHost spellHost;
    CSpellQueue queue;
    bool m_bInstalled = [this] {
        spellHost.checker = &checker;
        queue.SetChecker(&checker);
        queue.SetSpellingSwitch([] { return true; });
        CSpellQueue::SetCurrent(&queue);
        return true;
    }();

    ~SpellingFixture() override
    {
        CSpellQueue::SetCurrent(nullptr);
        QFile::remove(UserWordListPath());
    }

    // Checks every queued text now, as idle passes would.
    void CheckQueued()
    {
        for (int i = 0; i < 10000 && queue.CheckNextWord(&view); ++i) {
        }
        view.UpdateSpellingStatus();
    }
};
