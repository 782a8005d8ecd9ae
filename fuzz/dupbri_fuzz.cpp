// Fuzz target of the DUP, BRI and DLM readers. The input bytes are decoded as
// a file's are, then loaded as a .dup, a .bri and a .dlm file (DUP and BRI
// keep the line ends as they are, DLM gets CR LF) and read by each reader
// directly. Any input must end in boards or a malformed-file exception:
// never a crash, a hang or a sanitizer report, and never part of a file.

#define QV_FUZZ_DOCUMENT
#include "FuzzSupport.h"

#include "document/LoadText.h"
#include "document/QuorvelDoc.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "platform/Exceptions.h"

#include <QtCore/QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool ok, const char* what)
{
    FuzzCheck(ok, "dupbri_fuzz", what);
}

// Every board read holds a number from 1 and four hands of 13 cards, and
// starts inside the text kept for display.
void CheckBoards(const CQuorvelDoc& doc)
{
    for (const auto& game : doc.m_games) {
        Check(game->GetTagValue(TAG_BOARD).toInt() >= 1, "a board number below 1");
        CCards hands[4];
        Check(game->GetHands(hands), "a deal that does not read");
        for (const CCards& hand : hands)
            Check(hand.m_nCards == 13, "a hand without 13 cards");
        Check(game->m_nSourceOffset >= 0 && game->m_nSourceOffset <= doc.m_strLoadedText.size(),
              "a board outside the text");
    }
    Check(doc.m_nLoadedLength == doc.m_strLoadedText.size(), "loaded length and text differ");
}

void CheckFailure(const CQuorvelDoc& doc, const CArchiveException& e)
{
    Check(e.m_cause == CArchiveException::endOfFile || e.m_cause == CArchiveException::badIndex
              || e.m_cause == CArchiveException::genericException,
          "a reader failed with another cause");
    Check(doc.GetGameCount() == 0, "boards kept from a file that did not read");
}

// Runs one reader on the text as the loaded text.
void ReadDirectly(const QString& text, int reader)
{
    CQuorvelDoc& doc = FuzzDocument();
    doc.m_strLoadedText = text;
    doc.m_nLoadedLength = static_cast<int>(text.size());
    try {
        if (reader == 2)
            doc.ReadDlm();
        else
            doc.ReadDupBri(reader == 1);
    } catch (const CArchiveException& e) {
        CheckFailure(doc, e);
        return;
    }
    CheckBoards(doc);
    if (reader != 2) {
        // One display line per board, each ending in CR LF and holding no
        // other line end.
        const QString& display = doc.m_strLoadedText;
        Check(display.count(QLatin1String("\r\n")) == doc.GetGameCount(), "display lines and boards differ");
        Check(display.count(u'\r') == doc.GetGameCount() && display.count(u'\n') == doc.GetGameCount(),
              "a line end inside a display line");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString raw;
    try {
        raw = DecodeFileText(bytes, QStringLiteral("fuzz.dup"), false);
    } catch (const CArchiveException&) {
        return 0;
    }
    const QString normalized = NormalizeLineEnds(raw);

    // The load as File Open runs it, for each extension whose reader the
    // content leaves in charge.
    const QString names[3] = {QStringLiteral("fuzz.dup"), QStringLiteral("fuzz.bri"), QStringLiteral("fuzz.dlm")};
    for (int reader = 0; reader < 3; ++reader) {
        const QString& text = reader == 2 ? normalized : raw;
        const QStringView content = text.startsWith(QChar(0xFEFF)) ? QStringView(text).sliced(1) : QStringView(text);
        const EFileFormat format = RecognizeFileFormat(content, names[reader]);
        if (format != EFileFormat::dup && format != EFileFormat::bri && format != EFileFormat::dlm)
            continue;
        CQuorvelDoc& doc = FuzzDocument();
        try {
            doc.LoadDecodedText(text, names[reader]);
        } catch (const CArchiveException& e) {
            CheckFailure(doc, e);
            continue;
        }
        CheckBoards(doc);
        Check(doc.m_gameData.size() == doc.m_games.size(), "source offsets and boards differ");
    }

    for (int reader = 0; reader < 3; ++reader)
        ReadDirectly(reader == 2 ? normalized : raw, reader);
    return 0;
}
