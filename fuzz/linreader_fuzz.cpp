// Fuzz target of LIN import. The input bytes are decoded as a file's are and
// loaded as a ".lin" file, then read again straight from a buffer of exactly
// their size, and the boards are saved as PBN and read back. Any input must
// end in boards: never an exception, a crash, a hang or a sanitizer report.

#define QV_FUZZ_DOCUMENT
#include "FuzzSupport.h"

#include "document/LoadText.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"

#include <QtCore/QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool ok, const char* what)
{
    FuzzCheck(ok, "linreader_fuzz", what);
}

void CheckBoards(const CQuorvelDoc& doc, qsizetype textSize)
{
    for (const auto& game : doc.m_games) {
        Check(game->GetTagCount() >= TAG_FIXED_COUNT, "a board without its standard tags");
        Check(game->m_nSourceOffset >= 0 && game->m_nSourceOffset <= textSize, "offset outside the text");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString decoded;
    try {
        decoded = DecodeFileText(bytes, QStringLiteral("fuzz.lin"));
    } catch (const CArchiveException&) {
        Check(LooksLikeUtf16(bytes), "refused bytes that are not UTF-16");
        return 0;
    }

    // The load as File Open runs it. A text that starts as a PBN or DLM file
    // goes to those readers, which may refuse it; a LIN read never fails.
    const EFileFormat format = RecognizeFileFormat(decoded, QStringLiteral("fuzz.lin"));
    try {
        CQuorvelDoc& doc = FuzzDocument();
        doc.LoadDecodedText(decoded, QStringLiteral("fuzz.lin"));
        CheckBoards(doc, doc.m_strLoadedText.size());
    } catch (const CArchiveException&) {
        Check(format == EFileFormat::dlm, "the LIN reader threw");
    }

    // The reader on its own, then its boards saved as PBN and read back: the
    // save must hold every board.
    const CExactText text(decoded);
    CQuorvelDoc& doc = FuzzDocument();
    doc.ReadLin(text.View());
    CheckBoards(doc, text.View().size());
    const int boards = doc.GetGameCount();
    CTextStore store;
    doc.WriteDocumentSafe(store);
    QByteArray saved = store.GetBuffer();
    while (saved.endsWith('\0'))
        saved.chop(1);
    const QString savedText = store.GetCodePage() == CP_UTF8 ? QString::fromUtf8(saved) : DecodeCp1252(saved);
    CQuorvelDoc& again = FuzzDocument();
    Check(again.ReadPbn(savedText, nullptr, 0) == boards, "the PBN save lost or split boards");
    return 0;
}
