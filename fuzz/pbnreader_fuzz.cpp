// Fuzz target of file loading and the PBN reader. The input bytes are decoded
// as a file's are (charset choice, UTF-16 refusal, line ends), recognised and
// loaded, then read as PBN in every reader mode, inserted between boards
// already read, and parsed as typed section text. Any input must end in a
// result or a clear error: never a crash, a hang or a sanitizer report.
// What a PBN text reads as is saved, read back and saved again: the two saves
// must be the same bytes, so the reader keeps all that the writer writes and
// the writer writes nothing that reads back otherwise.

#define QV_FUZZ_DOCUMENT
#include "FuzzSupport.h"

#include "document/LoadText.h"
#include "document/PBNReader.h"
#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "platform/Exceptions.h"

#include <QtCore/QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool ok, const char* what)
{
    FuzzCheck(ok, "pbnreader_fuzz", what);
}

// The shared document with parse alerts on, so that the alert path runs too.
CQuorvelDoc& Document()
{
    CQuorvelDoc& doc = FuzzDocument();
    doc.m_dwDocFlags |= DF_PARSE_ALERTS;
    return doc;
}

void CheckLineEnds(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r')
            Check(i + 1 < text.size() && text[i + 1] == u'\n', "a CR without its LF");
        else if (text[i] == u'\n')
            Check(i > 0 && text[i - 1] == u'\r', "an LF without its CR");
    }
}

void ReadInEveryMode(QStringView text)
{
    for (int mode : {PBN_READ_FILE, PBN_READ_OLE_STREAM, PBN_READ_SNAPSHOT, PBN_READ_INSERT, PBN_READ_LAYOUT,
                     PBN_READ_SECONDARY}) {
        CQuorvelDoc& doc = Document();
        int follow = -1;
        const int boards = doc.ReadPbn(text, nullptr, mode, &follow);
        Check(boards == doc.GetGameCount(), "boards read and boards held differ");
        Check(follow == 0 || follow == 1, "boardsFollow not set");
        Check(mode != PBN_READ_OLE_STREAM || boards <= 1, "more than one board from a stream");
        Check(mode != PBN_READ_LAYOUT || boards == 0, "boards from a layout header");
        for (const auto& game : doc.m_games) {
            Check(game->GetTagCount() >= TAG_FIXED_COUNT, "a board without its standard tags");
            Check(game->m_nSourceOffset >= 0 && game->m_nSourceOffset <= text.size(), "offset outside the text");
        }
    }

    // Pasted boards go in front of those read from the file.
    CQuorvelDoc& doc = Document();
    const int first = doc.ReadPbn(text, nullptr, PBN_READ_FILE);
    int at = 0;
    const int inserted = doc.ReadPbn(text, &at, PBN_READ_INSERT);
    Check(at == inserted && first + inserted == doc.GetGameCount(), "insertion count");
}

void ParseFragments(QStringView text)
{
    CQuorvelDoc& doc = Document();
    CPBNGame game;
    game.SetTagValue(TAG_AUCTION, QStringLiteral("N"), true);
    game.SetTagValue(TAG_PLAY, QStringLiteral("E"), true);
    game.SetTagValue(TAG_SCORETABLE, QStringLiteral("Rank;Names"), true);
    for (int tag : {TAG_AUCTION, TAG_PLAY, TAG_SCORETABLE})
        doc.ParsePbnFragment(tag, &game, text);
    doc.ReadAnnotation(TAG_PLAY, &game, text.first(std::min<qsizetype>(text.size(), 4)));
    doc.ParseGameFlags(game, PBN_READ_COMMAND);
}

// The writer's "%Created" line from a fixed time, so that two saves of one
// run compare equal across a second's turn.
class CFixedClock : public CWriterClock
{
public:
    QDateTime Now() const override { return QDateTime(QDate(2025, 3, 1), QTime(12, 0, 0), Qt::OffsetFromUTC, 0); }
};

QByteArray Save(CQuorvelDoc& doc)
{
    CTextStore store;
    doc.WriteDocumentSafe(store);
    QByteArray saved = store.GetBuffer();
    while (saved.endsWith('\0'))
        saved.chop(1);
    return saved;
}

// Loads a text as File Open does into the emptied document; null when it is
// not read as PBN or the load refuses it.
CQuorvelDoc* LoadPbn(const QString& text)
{
    if (RecognizeFileFormat(text, QStringLiteral("fuzz.pbn")) != EFileFormat::pbn)
        return nullptr;
    CQuorvelDoc& doc = Document();
    try {
        doc.LoadDecodedText(text, QStringLiteral("fuzz.pbn"));
    } catch (const CUserException&) {
        return nullptr;
    } catch (const CArchiveException&) {
        return nullptr;
    }
    return &doc;
}

// The first line where two saves differ, with the line of each.
void ReportDifference(const QByteArray& first, const QByteArray& second)
{
    qsizetype at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at])
        ++at;
    const qsizetype lineStart = first.lastIndexOf('\n', at - 1) + 1;
    const auto line = [lineStart](const QByteArray& bytes) {
        const qsizetype end = bytes.indexOf('\n', lineStart);
        return bytes.mid(lineStart, (end < 0 ? bytes.size() : end) - lineStart);
    };
    std::fprintf(stderr, "first save:  %s\nsecond save: %s\n", line(first).constData(), line(second).constData());
}

void SaveReadSave(const QString& decoded)
{
    static const CFixedClock clock;
    const ScopedWriterClock scope(clock);
    CQuorvelDoc* doc = LoadPbn(decoded);
    if (!doc)
        return;
    const int boards = doc->GetGameCount();
    const QByteArray first = Save(*doc);
    QString again;
    try {
        again = DecodeFileText(first, QStringLiteral("first.pbn"));
    } catch (const CArchiveException&) {
        Check(false, "a save that cannot be read back");
    }
    doc = LoadPbn(again);
    Check(doc != nullptr, "a save that does not read as PBN");
    Check(doc->GetGameCount() == boards, "a save that reads back as another number of boards");
    const QByteArray second = Save(*doc);
    if (first != second) {
        ReportDifference(first, second);
        Check(false, "the second save differs from the first");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString decoded;
    try {
        decoded = DecodeFileText(bytes, QStringLiteral("fuzz.pbn"));
    } catch (const CArchiveException&) {
        Check(LooksLikeUtf16(bytes), "refused bytes that are not UTF-16");
        return 0;
    }
    CheckLineEnds(decoded);

    // The load as File Open runs it: recognition, the reader, the source text.
    try {
        Document().LoadDecodedText(decoded, QStringLiteral("fuzz.pbn"));
    } catch (const CUserException&) {
        // A format that is recognised but not read: refused with a message.
    } catch (const CArchiveException& e) {
        // A DLM text ("[document]" at the start) that is malformed.
        Check(e.m_cause == CArchiveException::endOfFile || e.m_cause == CArchiveException::badIndex,
              "a reader failed with another cause");
    }

    const CExactText text(decoded);
    ReadInEveryMode(text.View());
    ParseFragments(text.View());
    SaveReadSave(decoded);
    return 0;
}
