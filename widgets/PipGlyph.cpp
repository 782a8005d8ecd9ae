/*
 * Draws one suit character by resolving the pip font's face to a font file, loading it at the
 * wanted pixel size and writing the text through a drawing context over the painter. A missing
 * glyph or a font that cannot be loaded returns before anything is drawn.
 */
#include "widgets/PipGlyph.h"

#include "document/AppServices.h"
#include "document/PipFont.h"
#include "model/TextHelpers.h"
#include "platform/FontService.h"
#include "view/FontFace.h"
#include "view/QVDC.h"

#include <QtGui/QPainter>

#include <cmath>
#include <memory>

void DrawPipGlyph(QPainter& painter, const CPipFont& pip, int suit, const QRect& box, int emPixels)
{
    const QChar glyph = pip.GetGlyph(suit);
    if (suit < 0 || suit > 3 || glyph.unicode() == 0 || emPixels <= 0)
        return;
    CLogFont lf;
    lf.m_strFace = pip.GetFace().left(CPipFont::MAX_FACE);
    CFontMatch match = ResolveFontFace(lf.m_strFace, 400, false);
    char16_t code = glyph.unicode();
    if (!match.m_bResolved) {
        match = ResolveFontFace(QStringLiteral("DejaVu Sans"), 400, false);
        // The character changes along with the face, since a pip font's own code need not be a
        // suit symbol in another font.
        code = kSuitSymbols[suit];
    }
    // The height in tenths of a point at 96 dpi for an em of that many pixels.
    lf.m_nHeight = emPixels * 720 / 96;
    auto face = std::make_shared<CFontFace>();
    // The dpi matches the height conversion above: 20 pixels give 20 * 720 / 96 = 150, or 15
    // points.
    if (match.m_strPath.isEmpty() || !face->Init(lf, match, 96))
        return;
    std::unique_ptr<CQVDC> dc = CQVDC::ForPainter(painter, 96, 96);
    dc->SelectFont(face);
    dc->SetTextColor(CAppServices::Current().GetColor(COLOR_SPADE + suit));
    dc->SetTextAlign(TA_BASELINE);
    const QString text(QChar{code});
    const int width = dc->GetTextExtent(text).cx;
    dc->TextOut(box.left() + box.width() / 2 - width / 2,
                box.top() + static_cast<int>(std::lround(box.height() * 4 / 5.0)), text);
}
