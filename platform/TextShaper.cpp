#include "platform/TextShaper.h"

#include "platform/FontService.h"

#include <QtCore/QFile>

#include <fribidi.h>
#include <hb.h>

#include <map>
#include <mutex>
#include <utility>

namespace {

// The HarfBuzz font of a file, made once per file and face index and kept
// for the life of the process (shaping reads it from any thread).
hb_font_t* ShapingFont(const CFontFileMetrics& file)
{
    static std::mutex mutex;
    // Never freed: no static destructor runs HarfBuzz at exit.
    static auto* fonts = new std::map<std::pair<QString, int>, hb_font_t*>;
    const std::lock_guard lock(mutex);
    const auto key = std::make_pair(file.GetPath(), file.GetFaceIndex());
    if (const auto found = fonts->find(key); found != fonts->end())
        return found->second;
    hb_font_t* font = nullptr;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(QFile::encodeName(file.GetPath()).constData());
    if (blob) {
        hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(file.GetFaceIndex()));
        hb_blob_destroy(blob);
        if (hb_face_get_glyph_count(face) > 0) {
            font = hb_font_create(face);
            // Font units: the caller scales them by the rules every output shares.
            const int upem = static_cast<int>(hb_face_get_upem(face));
            hb_font_set_scale(font, upem, upem);
        }
        hb_face_destroy(face);
    }
    fonts->emplace(key, font);
    return font;
}

} // namespace

bool NeedsComplexLayout(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x0590)
            continue;
        char32_t ch = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ch = QChar::surrogateToUcs4(unit, text[++i].unicode());
        // A control that draws as nothing (the Arabic letter mark) is no
        // letter: it alone leaves a line as it was.
        if ((IsRightToLeftChar(ch) || IsJoiningChar(ch)) && !IsInvisibleControl(ch))
            return true;
    }
    return false;
}

CBidiLine AnalyseBidi(QStringView text)
{
    CBidiLine line;
    const auto units = static_cast<std::size_t>(text.size());
    line.m_levels.assign(units, 0);
    line.m_mirrored.assign(units, 0);
    // The code points, each with the UTF-16 index it starts at.
    std::vector<FriBidiChar> chars;
    std::vector<qsizetype> starts;
    chars.reserve(units);
    starts.reserve(units);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype at = i;
        char32_t ch = text[i].unicode();
        if (QChar::isHighSurrogate(text[i].unicode()) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ch = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        chars.push_back(ch);
        starts.push_back(at);
    }
    const auto n = static_cast<FriBidiStrIndex>(chars.size());
    line.m_visual = starts;
    if (n == 0)
        return line;
    std::vector<FriBidiCharType> types(chars.size());
    std::vector<FriBidiBracketType> brackets(chars.size());
    std::vector<FriBidiLevel> levels(chars.size(), 0);
    fribidi_get_bidi_types(chars.data(), n, types.data());
    fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0)
        return line;
    line.m_bRightToLeft = FRIBIDI_IS_RTL(direction);
    std::vector<FriBidiStrIndex> map(chars.size());
    for (FriBidiStrIndex i = 0; i < n; ++i)
        map[static_cast<std::size_t>(i)] = i;
    // Marks stay after the letter they sit on, so that a mark drawn at the
    // pen lands on its letter in either direction.
    if (fribidi_reorder_line(FRIBIDI_FLAG_REORDER_NSM, types.data(), n, 0, direction, levels.data(), nullptr,
                             map.data()) == 0)
        return line;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        line.m_visual[k] = starts[static_cast<std::size_t>(map[k])];
        const auto first = static_cast<std::size_t>(starts[k]);
        const auto end = k + 1 < chars.size() ? static_cast<std::size_t>(starts[k + 1]) : units;
        FriBidiChar mirror = 0;
        const bool mirrored = (levels[k] & 1) && fribidi_get_mirror_char(chars[k], &mirror);
        for (std::size_t u = first; u < end; ++u) {
            line.m_levels[u] = static_cast<std::uint8_t>(levels[k]);
            if (mirrored)
                line.m_mirrored[u] = mirror;
        }
    }
    return line;
}

std::vector<CShapedGlyph> ShapeText(const CFontFileMetrics& file, QStringView text, bool rightToLeft)
{
    std::vector<CShapedGlyph> shaped;
    hb_font_t* font = ShapingFont(file);
    if (!font || text.isEmpty())
        return shaped;
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(text.utf16()), static_cast<int>(text.size()), 0,
                        static_cast<int>(text.size()));
    hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    // Marks keep clusters of their own: each glyph maps back to the fewest
    // characters.
    hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    // Layout never kerns: the letters' forms and marks only.
    static const hb_feature_t kNoKerning{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    hb_shape(font, buffer, &kNoKerning, 1);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    shaped.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        CShapedGlyph glyph;
        glyph.m_nGlyph = infos[i].codepoint;
        glyph.m_nAdvance = positions[i].x_advance;
        glyph.m_nOffsetX = positions[i].x_offset;
        glyph.m_nOffsetY = positions[i].y_offset;
        glyph.m_nCluster = static_cast<qsizetype>(infos[i].cluster);
        shaped.push_back(glyph);
    }
    hb_buffer_destroy(buffer);
    return shaped;
}
