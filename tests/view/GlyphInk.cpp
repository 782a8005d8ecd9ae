// The ink of recorded texts, from the glyph outlines of the drawn faces.

#include "GlyphInk.h"

#include "platform/FontService.h"

#include <QtGui/QRawFont>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

using Op = CRecordingBackend::COp;

namespace {

// A face file at a pixel size, kept for the whole run.
const QRawFont& RawFont(const QString& family, int weight, int em)
{
    static std::map<std::tuple<QString, int, int>, std::unique_ptr<QRawFont>> fonts;
    auto& font = fonts[{family, weight, em}];
    if (!font) {
        const CFontMatch match = ResolveFontFace(family, weight, false);
        font = std::make_unique<QRawFont>(match.m_strPath, std::max(em, 1), QFont::PreferNoHinting);
    }
    return *font;
}

} // namespace

// The ink of each glyph of a drawn text: its outline box at its position.
// The recording keeps the face's family only: the regular face whose glyph
// numbers match the drawn ones is used, else both the regular and the bold
// face count, so that a box is never too small.
std::vector<QRectF> GlyphBoxes(const Op& op)
{
    std::vector<QRectF> boxes;
    if (op.m_positions.empty() || op.m_positions.size() != static_cast<std::size_t>(op.m_strText.size()))
        return boxes;
    std::vector<int> weights;
    for (const int weight : {400, 700}) {
        const QRawFont& raw = RawFont(op.m_strFace, weight, op.m_nEm);
        if (raw.isValid() && raw.glyphIndexesForString(op.m_strText) == QList<quint32>(op.m_glyphs.begin(), op.m_glyphs.end())) {
            weights = {weight};
            break;
        }
        weights.push_back(weight);
    }
    for (std::size_t i = 0; i < op.m_positions.size(); ++i) {
        const QChar ch = op.m_strText[static_cast<qsizetype>(i)];
        QRectF box;
        for (const int weight : weights) {
            const QRawFont& raw = RawFont(op.m_strFace, weight, op.m_nEm);
            const QList<quint32> found = raw.glyphIndexesForString(QString(ch));
            const quint32 glyph = !found.isEmpty() && found.front() != 0 ? found.front()
                : i < op.m_glyphs.size() ? op.m_glyphs[i] : 0;
            QRectF g = raw.boundingRect(glyph);
            if (g.isEmpty() || ch.isSpace())
                continue;
            g.translate(op.m_positions[i].x, op.m_positions[i].y);
            box = box.isNull() ? g : box.united(g);
        }
        if (!box.isNull())
            boxes.push_back(box);
    }
    return boxes;
}

double PenEnd(const Op& op)
{
    if (op.m_positions.empty() || op.m_glyphs.empty())
        return op.m_positions.empty() ? 0.0 : op.m_positions.front().x;
    // The face whose glyph numbers match the drawn ones, regular or bold.
    for (const int weight : {400, 700}) {
        const QRawFont& raw = RawFont(op.m_strFace, weight, op.m_nEm);
        if (!raw.isValid() || raw.glyphIndexesForString(op.m_strText) != QList<quint32>(op.m_glyphs.begin(), op.m_glyphs.end()))
            continue;
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(QList<quint32>{op.m_glyphs.back()});
        return op.m_positions.back().x + (advances.isEmpty() ? 0.0 : advances.front().x());
    }
    const QRawFont& raw = RawFont(op.m_strFace, 400, op.m_nEm);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(QList<quint32>{op.m_glyphs.back()});
    return op.m_positions.back().x + (advances.isEmpty() ? 0.0 : advances.front().x());
}

QRectF UnionOf(const std::vector<QRectF>& boxes)
{
    QRectF all;
    for (const QRectF& b : boxes)
        all = all.isNull() ? b : all.united(b);
    return all;
}

QRectF ToRectF(const CRect& r)
{
    return QRectF(r.left, r.top, r.Width(), r.Height());
}

