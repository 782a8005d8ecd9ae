/*
 * Finds the font file for a face through fontconfig, reads its metrics through FreeType and finds
 * other fonts for characters the face lacks. A request goes from ResolveFontFace to
 * CFontFileMetrics::ForMatch, which looks in the file cache, then joins a pending read ahead, then
 * loads the file. FontFileBytes takes the same route for whole files. The process-wide caches and
 * the list of files used have no lock, so calls that reach them must not overlap; the read-ahead
 * worker keeps to its own CFontPreload until it is joined. FreeCache empties the caches but keeps
 * the list of files used.
 */
#include "platform/FontService.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <unordered_map>
#include <utility>

namespace {

// The Symbol encoding: the glyph name of every code from 32 on (null where
// the encoding leaves a code unused).
constexpr const char* kSymbolLow[95] = {
    "space", "exclam", "universal", "numbersign", "existential", "percent", "ampersand", "suchthat",
    "parenleft", "parenright", "asteriskmath", "plus", "comma", "minus", "period", "slash",
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
    "colon", "semicolon", "less", "equal", "greater", "question", "congruent",
    "Alpha", "Beta", "Chi", "Delta", "Epsilon", "Phi", "Gamma", "Eta", "Iota", "theta1", "Kappa",
    "Lambda", "Mu", "Nu", "Omicron", "Pi", "Theta", "Rho", "Sigma", "Tau", "Upsilon", "sigma1",
    "Omega", "Xi", "Psi", "Zeta", "bracketleft", "therefore", "bracketright", "perpendicular",
    "underscore", "radicalex", "alpha", "beta", "chi", "delta", "epsilon", "phi", "gamma", "eta",
    "iota", "phi1", "kappa", "lambda", "mu", "nu", "omicron", "pi", "theta", "rho", "sigma", "tau",
    "upsilon", "omega1", "omega", "xi", "psi", "zeta", "braceleft", "bar", "braceright", "similar",
};
// Codes 160 to 254, so code c sits at entry c - 160; the null is entry 80, code 240. Adding or
// dropping an entry would shift the names of the codes after it.
constexpr const char* kSymbolHigh[95] = {
    "Euro", "Upsilon1", "minute", "lessequal", "fraction", "infinity", "florin", "club", "diamond",
    "heart", "spade", "arrowboth", "arrowleft", "arrowup", "arrowright", "arrowdown", "degree",
    "plusminus", "second", "greaterequal", "multiply", "proportional", "partialdiff", "bullet",
    "divide", "notequal", "equivalence", "approxequal", "ellipsis", "arrowvertex", "arrowhorizex",
    "carriagereturn", "aleph", "Ifraktur", "Rfraktur", "weierstrass", "circlemultiply",
    "circleplus", "emptyset", "intersection", "union", "propersuperset", "reflexsuperset",
    "notsubset", "propersubset", "reflexsubset", "element", "notelement", "angle", "gradient",
    "registerserif", "copyrightserif", "trademarkserif", "product", "radical", "dotmath",
    "logicalnot", "logicaland", "logicalor", "arrowdblboth", "arrowdblleft", "arrowdblup",
    "arrowdblright", "arrowdbldown", "lozenge", "angleleft", "registersans", "copyrightsans",
    "trademarksans", "summation", "parenlefttp", "parenleftex", "parenleftbt", "bracketlefttp",
    "bracketleftex", "bracketleftbt", "bracelefttp", "braceleftmid", "braceleftbt", "braceex",
    nullptr, "angleright", "integral", "integraltp", "integralex", "integralbt", "parenrighttp",
    "parenrightex", "parenrightbt", "bracketrighttp", "bracketrightex", "bracketrightbt",
    "bracerighttp", "bracerightmid", "bracerightbt",
};

// The families fontconfig binds strongly to a pattern after substitution:
// the family asked for and the aliases put in its place; the weak generic
// fallbacks that follow do not count.
QStringList StronglyBoundFamilies(FcPattern* pattern)
{
    QStringList bound;
    FcPatternIter iter;
    if (FcPatternFindIter(pattern, &iter, FC_FAMILY)) {
        const int count = FcPatternIterValueCount(pattern, &iter);
        for (int i = 0; i < count; ++i) {
            FcValue value;
            FcValueBinding binding = FcValueBindingWeak;
            if (FcPatternIterGetValue(pattern, &iter, i, &value, &binding) != FcResultMatch)
                break;
            // The walk ends at the first weak value, so a strong name placed after a weak one
            // would not be counted.
            if (binding == FcValueBindingWeak)
                break;
            if (value.type == FcTypeString)
                bound.append(QString::fromUtf8(reinterpret_cast<const char*>(value.u.s)));
        }
    }
    return bound;
}

// Process-wide caches. They are made on first use and never destroyed by a
// static destructor: emptying them is an explicit step of the exit.
QHash<QString, CFontMatch>& MatchCache()
{
    static auto* cache = new QHash<QString, CFontMatch>;
    return *cache;
}

QHash<QString, std::shared_ptr<const CFontFileMetrics>>& FileCache()
{
    static auto* cache = new QHash<QString, std::shared_ptr<const CFontFileMetrics>>;
    return *cache;
}

// The key of a loaded file in FileCache.
QString FileKey(const QString& path, int index, bool symbolEncoding)
{
    // Index and encoding are part of the key because one file loads differently for them: face 0
    // ends in "0u" with the usual lookup and in "0s" for the Symbol face.
    return path + u'\n' + QString::number(index) + (symbolEncoding ? u's' : u'u');
}

// The bytes of the font files drawn, by path.
QHash<QString, QByteArray>& BytesCache()
{
    static auto* cache = new QHash<QString, QByteArray>;
    return *cache;
}

// The files asked for so far, in order, and their keys.
struct CFilesUsed
{
    std::vector<CFontFileUse> m_files;
    // Holds the FileKey of the entries in m_files, so that a file asked for again is recognised
    // without a search through the list.
    QHash<QString, std::size_t> m_byKey;
};

CFilesUsed& FilesUsed()
{
    static auto* used = new CFilesUsed;
    return *used;
}

void NoteMetricsUse(const QString& path, int index, bool symbolEncoding)
{
    CFilesUsed& used = FilesUsed();
    const QString key = FileKey(path, index, symbolEncoding);
    if (used.m_byKey.contains(key))
        return;
    used.m_byKey.insert(key, used.m_files.size());
    used.m_files.push_back(CFontFileUse{path, index, symbolEncoding, false});
}

// Marks a path as drawn. The bytes belong to the whole file, so its noted faces and encodings all
// get the mark. If no metrics were asked for yet, an entry for face 0 is added along with its key,
// so that a later NoteMetricsUse for that face adds no second one.
void NoteDrawnUse(const QString& path)
{
    CFilesUsed& used = FilesUsed();
    bool noted = false;
    for (CFontFileUse& file : used.m_files) {
        if (file.m_strPath == path) {
            file.m_bDrawn = true;
            noted = true;
        }
    }
    if (!noted) {
        used.m_byKey.insert(FileKey(path, 0, false), used.m_files.size());
        used.m_files.push_back(CFontFileUse{path, 0, false, true});
    }
}

QByteArray ReadFontFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A read ahead: its worker fills the results, which the caches take once it
// has been joined.
struct CFontPreload
{
    // The three vectors have the same length and run in step: entry i of the results belongs to
    // file i.
    std::vector<CFontFileUse> m_files;
    std::vector<std::shared_ptr<const CFontFileMetrics>> m_metrics;   // by file; null where loading failed
    std::vector<QByteArray> m_bytes;                                  // by file; empty unless drawn and read
    std::thread m_worker;
};

// Owns the one read ahead under way, null when there is none. A plain pointer has no destructor to
// run at exit, where destroying a std::thread not yet joined would end the process through
// std::terminate.
CFontPreload*& PendingPreload()
{
    static CFontPreload* pending = nullptr;
    return pending;
}

// Joins the read ahead under way, if any, and puts what it made in the
// caches, where nothing loaded meanwhile is replaced.
void TakePreload()
{
    // Emptying the slot hands ownership to this call, so a second call finds nothing to join and
    // the object is freed on return.
    std::unique_ptr<CFontPreload> preload(std::exchange(PendingPreload(), nullptr));
    if (!preload)
        return;
    // The join must come before the results are read: it ends the worker's writes and makes them
    // visible to this thread.
    if (preload->m_worker.joinable())
        preload->m_worker.join();
    for (std::size_t i = 0; i < preload->m_files.size(); ++i) {
        const CFontFileUse& file = preload->m_files[i];
        const QString key = FileKey(file.m_strPath, file.m_nIndex, file.m_bSymbolEncoding);
        // A null result is left out, so that ForMatch loads the file itself and can report the
        // error. Empty bytes are left out below in the same way, for FontFileBytes to read.
        if (preload->m_metrics[i] && !FileCache().contains(key))
            FileCache().insert(key, preload->m_metrics[i]);
        if (file.m_bDrawn && !preload->m_bytes[i].isEmpty() && !BytesCache().contains(file.m_strPath))
            BytesCache().insert(file.m_strPath, preload->m_bytes[i]);
    }
}

// The fonts fontconfig would put in for a face's missing characters, in its
// order, each with the characters it has; whether a font is usable is
// found out when a character first leads to it.
struct CFallbackCandidate
{
    QString m_strPath;
    int m_nIndex = 0;
    FcCharSet* m_pCharSet = nullptr;    // a reference of our own
    int m_nUsable = 0;                  // 0 not checked yet, 1 usable, -1 not
    std::shared_ptr<const CFontFileMetrics> m_pFile;
};

struct CFallbackChain
{
    CFallbackChain() = default;
    // Copying is off because the destructor drops one charset reference per candidate; a copied
    // chain would drop the same references twice.
    CFallbackChain(const CFallbackChain&) = delete;
    CFallbackChain& operator=(const CFallbackChain&) = delete;
    ~CFallbackChain()
    {
        for (CFallbackCandidate& candidate : m_candidates)
            if (candidate.m_pCharSet)
                FcCharSetDestroy(candidate.m_pCharSet);
    }
    std::vector<CFallbackCandidate> m_candidates;
    // Remembers failures too, so a character that no candidate can show is searched for once per
    // face.
    std::unordered_map<char32_t, int> m_answers;    // candidate index, -1 for none
};

QHash<QString, std::shared_ptr<CFallbackChain>>& FallbackCache()
{
    static auto* cache = new QHash<QString, std::shared_ptr<CFallbackChain>>;
    return *cache;
}

// A fontconfig pattern for a face, substituted as for a match.
FcPattern* FacePattern(const QString& family, int weight, bool italic)
{
    // The caller owns the result and must destroy it; null means it could not be created.
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    // A weight of zero or below counts as 400. Fontconfig has a weight scale of its own, so the
    // value is converted: 400 becomes 80 and 700 becomes 200.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : 400));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions are needed before a match or a sort: the first applies the
    // configuration's aliases, which StronglyBoundFamilies reads afterwards, and the second fills
    // in properties not set yet.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// When fontconfig cannot start or the pattern cannot be made, the result is a chain without
// candidates, not null, so FallbackFontFile can cache and search it without a check.
std::shared_ptr<CFallbackChain> MakeFallbackChain(const QString& family, int weight, bool italic)
{
    auto chain = std::make_shared<CFallbackChain>();
    if (!FcInit())
        return chain;
    FcPattern* pattern = FacePattern(family, weight, italic);
    if (!pattern)
        return chain;
    FcResult result = FcResultNoMatch;
    // Untrimmed: a font whose characters an earlier, unusable font has too
    // must stay in the list.
    if (FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            FcBool scalable = FcFalse;
            FcBool outline = FcFalse;
            FcChar8* file = nullptr;
            FcCharSet* charset = nullptr;
            // Skips bitmap fonts and entries without a file or a charset, since the metrics need
            // outlines and the lookup needs both of the others.
            if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable
                || FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline
                || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch
                || FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch)
                continue;
            CFallbackCandidate candidate;
            candidate.m_strPath = QString::fromUtf8(reinterpret_cast<const char*>(file));
            FcPatternGetInteger(font, FC_INDEX, 0, &candidate.m_nIndex);
            // Takes a reference, because the font set that holds this charset is destroyed below
            // while the chain lives on.
            candidate.m_pCharSet = FcCharSetCopy(charset);
            chain->m_candidates.push_back(std::move(candidate));
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return chain;
}

// Whether a fallback font can serve every output: one font with TrueType
// outlines (what the PDF writer embeds) whose licence allows embedding.
bool FallbackUsable(CFallbackCandidate& candidate)
{
    if (candidate.m_nUsable == 0) {
        // Set to refused before the checks, so that whichever one fails, the file is not opened
        // again for the next character.
        candidate.m_nUsable = -1;
        QFile file(candidate.m_strPath);
        // A collection starts with other bytes even for face 0, and so does a font with CFF
        // outlines, so the four bytes rule out both. The view is given its length because the
        // first byte is zero, which would end a plain string.
        if (candidate.m_nIndex == 0 && file.open(QIODevice::ReadOnly)
            && file.read(4) == QByteArrayView("\0\1\0\0", 4)) {
            CFontMatch match;
            match.m_strPath = candidate.m_strPath;
            match.m_bResolved = true;
            // Goes through FileCache, so a file already loaded for a face is reused. A candidate
            // refused for its licence afterwards has still been noted in FilesUsed and stays in
            // the cache.
            candidate.m_pFile = CFontFileMetrics::ForMatch(match);
            // Embedding refused (0x0002), read-only (0x0004) or bitmaps only (0x0200).
            if (candidate.m_pFile && (candidate.m_pFile->GetFsType() & 0x0206) == 0)
                candidate.m_nUsable = 1;
            else
                candidate.m_pFile.reset();
        }
    }
    return candidate.m_nUsable > 0;
}

// A FreeType library for the time of one load.
class CFreeType
{
public:
    CFreeType() { m_ok = FT_Init_FreeType(&m_library) == 0; }
    ~CFreeType()
    {
        // The face goes first, because closing the library frees its faces and would leave m_face
        // dangling.
        if (m_face)
            FT_Done_Face(m_face);
        if (m_ok)
            FT_Done_FreeType(m_library);
    }
    CFreeType(const CFreeType&) = delete;
    CFreeType& operator=(const CFreeType&) = delete;

    bool m_ok = false;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// The English (or else the first Windows Unicode) name of an id.
QString SfntName(FT_Face face, int nameId)
{
    QString fallback;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != nameId)
            continue;
        if (name.platform_id != TT_PLATFORM_MICROSOFT
            || (name.encoding_id != TT_MS_ID_UNICODE_CS && name.encoding_id != TT_MS_ID_SYMBOL_CS))
            continue;
        QString text;
        // Names are big-endian UTF-16: bytes 0x00 0x41 give U+0041. The test on k + 1 leaves out
        // an odd last byte instead of reading past the end.
        for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
            text += QChar(static_cast<char16_t>(name.string[k] << 8 | name.string[k + 1]));
        // 0x409 is US English and ends the search at once; without it the first non-empty name
        // seen is returned, or an empty string.
        if (name.language_id == 0x409)
            return text;
        if (fallback.isEmpty())
            fallback = text;
    }
    return fallback;
}

// Rounds by magnitude, so 2.5 gives 3 and -2.5 gives -3. NaN and infinities give 0.
int RoundHalfAway(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double r = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    // The limits are tested before the cast, since converting a double outside the range of int is
    // undefined.
    if (r >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

} // namespace

bool FontFaceResolves(const QString& family)
{
    if (family.isEmpty())
        return false;
    return ResolveFontFace(family, 400, false).m_bResolved;
}

bool IsInvisibleControl(char32_t ch)
{
    // The C0 controls below 0x20 and the zero-width non-joiner and joiner (U+200C, U+200D) are not
    // in the set.
    return (ch >= 0x7F && ch <= 0x9F) || ch == 0x061C || ch == 0x200E || ch == 0x200F
        || (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069);
}

std::shared_ptr<const CFontFileMetrics> FallbackFontFile(const QString& family, int weight, bool italic, char32_t ch)
{
    // Surrogates and values past U+10FFFF are not characters, and invisible controls need no
    // glyph, so none of them starts a search.
    if (family.isEmpty() || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF) || IsInvisibleControl(ch))
        return nullptr;
    const QString key = family + u'\n' + QString::number(weight) + (italic ? u'i' : u'r');
    auto& cache = FallbackCache();
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, MakeFallbackChain(family, weight, italic));
    CFallbackChain& chain = **it;
    // The entry goes in as -1 before the search, so a search without success needs no further step
    // to be remembered. The iterator stays good because the loop adds nothing to m_answers.
    auto [answer, added] = chain.m_answers.try_emplace(ch, -1);
    if (added) {
        for (std::size_t i = 0; i < chain.m_candidates.size(); ++i) {
            CFallbackCandidate& candidate = chain.m_candidates[i];
            // The tests run from cheap to dear: the charset is in memory, while FallbackUsable may
            // open and load the file. The glyph test comes last because m_pFile is set once the
            // candidate is usable; it confirms that the loaded map has the character as well.
            if (FcCharSetHasChar(candidate.m_pCharSet, static_cast<FcChar32>(ch)) && FallbackUsable(candidate)
                && candidate.m_pFile->GlyphIndex(ch) != 0) {
                answer->second = static_cast<int>(i);
                break;
            }
        }
    }
    return answer->second < 0 ? nullptr : chain.m_candidates[static_cast<std::size_t>(answer->second)].m_pFile;
}

CFontMatch ResolveFontFace(const QString& family, int weight, bool italic)
{
    // The newline keeps family and weight apart, so that a family name ending in digits cannot run
    // into the weight.
    const QString key = family + u'\n' + QString::number(weight) + (italic ? u'i' : u'r');
    auto& cache = MatchCache();
    if (auto it = cache.constFind(key); it != cache.cend())
        return *it;

    CFontMatch match;
    // These early returns leave the cache alone, so a later call tries fontconfig again.
    if (family.isEmpty() || !FcInit())
        return match;
    FcPattern* pattern = FacePattern(family, weight, italic);
    if (!pattern)
        return match;
    const QStringList bound = StronglyBoundFamilies(pattern);

    FcResult result = FcResultNoMatch;
    if (FcPattern* found = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch)
            match.m_strPath = QString::fromUtf8(reinterpret_cast<const char*>(file));
        int index = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch)
            match.m_nIndex = index;
        FcChar8* matched = nullptr;
        // A font may list several family names. The first is kept unless a later one is in bound,
        // which also marks the face resolved. If bound holds just an uninstalled family and the
        // match is DejaVu Sans, path and family are set but m_bResolved stays false.
        for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &matched) == FcResultMatch; ++i) {
            const QString matchedName = QString::fromUtf8(reinterpret_cast<const char*>(matched));
            if (i == 0)
                match.m_strFamily = matchedName;
            if (bound.contains(matchedName, Qt::CaseInsensitive)) {
                match.m_bResolved = true;
                match.m_strFamily = matchedName;
                break;
            }
        }
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pattern);
    // The Symbol face keeps its own encoding whatever file stands in for it.
    match.m_bSymbolEncoding = match.m_bResolved && family.compare(u"Symbol", Qt::CaseInsensitive) == 0;
    // A match that did not resolve is cached as well, so the same request gets the same answer
    // until FreeCache.
    cache.insert(key, match);
    return match;
}

const char* SymbolEncodingGlyphName(int code)
{
    // Code 97 reads entry 65, alpha. The tests keep the index within 0 to 94; codes below 32, from
    // 127 to 159 and from 255 up give null.
    if (code >= 32 && code < 127)
        return kSymbolLow[code - 32];
    if (code >= 160 && code < 255)
        return kSymbolHigh[code - 160];
    return nullptr;
}

// Works on locals and a FreeType library of its own and touches no cache, which is what lets the
// read-ahead worker call it beside other loads. Failures return through fail, and the destructor
// of ft then closes what was opened.
std::shared_ptr<const CFontFileMetrics> CFontFileMetrics::Load(const QString& path, int index, bool symbolEncoding,
                                                               QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::shared_ptr<const CFontFileMetrics>();
    };
    CFreeType ft;
    if (!ft.m_ok)
        return fail(QStringLiteral("FreeType could not be started"));
    const QByteArray file = QFile::encodeName(path);
    if (FT_New_Face(ft.m_library, file.constData(), index, &ft.m_face) != 0)
        return fail(QStringLiteral("%1: not a font file FreeType can read").arg(path));
    FT_Face face = ft.m_face;
    // Past this test the face has at least one glyph and a positive em, so GlyphAdvance has a
    // glyph 0 to fall back on and ScaleFontUnits can divide by the em.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0 || face->num_glyphs <= 0)
        return fail(QStringLiteral("%1: no scalable outlines").arg(path));

    auto metrics = std::make_shared<CFontFileMetrics>();
    CFontFileMetrics& m = *metrics;
    m.m_strPath = path;
    m.m_nIndex = index;
    m.m_strFamily = QString::fromUtf8(face->family_name ? face->family_name : "");
    m.m_strStyle = QString::fromUtf8(face->style_name ? face->style_name : "");
    m.m_strFullName = SfntName(face, TT_NAME_ID_FULL_NAME);
    // Without a usable name entry the full name is built: family "Foo" with style "Bold" gives
    // "Foo Bold", with "Regular" or no style just "Foo".
    if (m.m_strFullName.isEmpty())
        m.m_strFullName = m.m_strStyle.compare(u"Regular", Qt::CaseInsensitive) == 0 || m.m_strStyle.isEmpty()
            ? m.m_strFamily
            : m.m_strFamily + u' ' + m.m_strStyle;
    if (const char* ps = FT_Get_Postscript_Name(face))
        m.m_strPostScript = QString::fromLatin1(ps);
    m.m_nUnitsPerEm = face->units_per_EM;
    m.m_bItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    m.m_bFixedPitch = FT_IS_FIXED_WIDTH(face) != 0;
    m.m_bbox = {static_cast<int>(face->bbox.xMin), static_cast<int>(face->bbox.yMin),
                static_cast<int>(face->bbox.xMax), static_cast<int>(face->bbox.yMax)};

    // Vertical metrics: the Windows values of OS/2, else hhea.
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // The table pointers belong to the face and go with it at the end of the load, so the values
    // needed are copied.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    const int hheaAscender = hhea ? hhea->Ascender : face->ascender;
    const int hheaDescender = hhea ? hhea->Descender : face->descender;
    // Without hhea the gap is what the line height leaves over: ascender 800, descender -200 and
    // height 1100 give 1100 - 1000 = 100.
    const int lineGap = hhea ? hhea->Line_Gap : std::max(0, face->height - (face->ascender - face->descender));
    // Version 0xFFFF is FreeType's mark for a missing table. Skipping it leaves fsType, PANOSE and
    // family class at 0 and the weight class at 400.
    if (os2 && os2->version != 0xFFFF) {
        m.m_bHasOS2 = true;
        m.m_nFsType = os2->fsType;
        m.m_nWeightClass = os2->usWeightClass;
        m.m_nAvgWidth = os2->xAvgCharWidth;
        // The class is the high byte, the subclass the low one: 0x0805 gives 8.
        m.m_nFamilyClass = (os2->sFamilyClass >> 8) & 0xFF;
        for (int i = 0; i < 10; ++i)
            m.m_panose[static_cast<std::size_t>(i)] = os2->panose[i];
    }
    // Windows values that are both 0 would give lines no height, so such a font takes the hhea
    // branch. Here the leading shrinks by as much as the Windows height exceeds the hhea height:
    // gap 300, Windows 1900 + 500, hhea 1800 and -400 give 300 - (2400 - 2200) = 100.
    if (m.m_bHasOS2 && os2->usWinAscent + os2->usWinDescent > 0) {
        m.m_nAscent = os2->usWinAscent;
        m.m_nDescent = os2->usWinDescent;
        m.m_nExternalLeading =
            std::max(0, lineGap - ((os2->usWinAscent + os2->usWinDescent) - (hheaAscender - hheaDescender)));
    } else {
        m.m_nAscent = hheaAscender;
        // hhea counts the descender as negative below the baseline, so -212 is stored as 212.
        m.m_nDescent = -hheaDescender;
        m.m_nExternalLeading = std::max(0, lineGap);
    }
    if (post) {
        // The angle is in degrees as 16.16 fixed point: -819200 is -12.5 degrees and is stored as
        // -125.
        m.m_nItalicAngle = static_cast<int>(std::lround(post->italicAngle / 65536.0 * 10));
        if (post->isFixedPitch)
            m.m_bFixedPitch = true;
        if (post->underlineThickness > 0) {
            m.m_bHasUnderline = true;
            m.m_nUnderlinePosition = post->underlinePosition;
            m.m_nUnderlineThickness = post->underlineThickness;
        }
    }

    // Advances of every glyph, unscaled and unhinted.
    const auto glyphs = static_cast<FT_UInt>(std::min<FT_Long>(face->num_glyphs, 65535));
    // The count is capped at 65535 so that glyph numbers fit the 16-bit tables. With
    // FT_LOAD_NO_SCALE the FT_Fixed values are plain font units, not 16.16 pixels.
    std::vector<FT_Fixed> advances(glyphs);
    if (FT_Get_Advances(face, 0, glyphs, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, advances.data()) != 0)
        return fail(QStringLiteral("%1: the glyph advances cannot be read").arg(path));
    m.m_advances.resize(glyphs);
    // The clamp keeps an advance from wrapping round in 16 bits: -5 is stored as 0, not as 65531.
    for (FT_UInt g = 0; g < glyphs; ++g)
        m.m_advances[g] = static_cast<std::uint16_t>(std::clamp<FT_Fixed>(advances[g], 0, 65535));

    // The character map: a Windows Unicode map (the full-repertoire one when
    // there is one), else any Unicode map, else a
    // (3,0) symbol map whose codes are 0xF000 + c.
    m.m_glyphOfChar.assign(0x10000, 0);
    FT_CharMap unicode = nullptr;
    FT_CharMap symbol = nullptr;
    // Of the Windows maps (3,10) and (3,1), the full (3,10) wins in either order: it replaces
    // (3,1), but (3,1) does not replace it. A symbol map is kept apart, for when no Unicode map
    // can be set.
    for (int i = 0; i < face->num_charmaps; ++i) {
        FT_CharMap cm = face->charmaps[i];
        if (cm->platform_id == TT_PLATFORM_MICROSOFT && cm->encoding_id == TT_MS_ID_SYMBOL_CS)
            symbol = cm;
        else if (cm->encoding == FT_ENCODING_UNICODE
                 && (!unicode || (cm->platform_id == TT_PLATFORM_MICROSOFT && unicode->platform_id != TT_PLATFORM_MICROSOFT)
                     || (cm->platform_id == TT_PLATFORM_MICROSOFT && cm->encoding_id == TT_MS_ID_UCS_4)))
            unicode = cm;   // a full-repertoire Windows map covers characters past U+FFFF too
    }
    // A font with a symbol map of its own, or without glyph names, is mapped by the branches below
    // even when asked for as Symbol. m_bSymbolEncoding then stays false, so it tells what was
    // done, not what was asked.
    if (symbolEncoding && !symbol && FT_HAS_GLYPH_NAMES(face)) {
        // The Symbol face: codes by the Symbol encoding's glyph names.
        m.m_bSymbolEncoding = true;
        for (int code = 0; code < 256; ++code) {
            // Code 97 is named alpha, so entry 97 gets that glyph. A name the font lacks gives
            // glyph 0, which counts as not covered.
            if (const char* glyphName = SymbolEncodingGlyphName(code))
                m.m_glyphOfChar[static_cast<std::size_t>(code)] =
                    static_cast<std::uint16_t>(FT_Get_Name_Index(face, glyphName));
        }
    } else if (unicode && FT_Set_Charmap(face, unicode) == 0) {
        FT_UInt glyph = 0;
        // FreeType walks the codes upwards and sets glyph to 0 at the end. That order leaves
        // m_glyphOfSupplementary sorted, as the binary search in GlyphIndex needs.
        for (FT_ULong ch = FT_Get_First_Char(face, &glyph); glyph != 0; ch = FT_Get_Next_Char(face, ch, &glyph)) {
            // Glyph numbers past the advances are dropped here, since the check after the branches
            // looks at the first 65536 characters and not at the supplementary ones.
            if (glyph >= glyphs)
                continue;
            if (ch <= 0xFFFF)
                m.m_glyphOfChar[ch] = static_cast<std::uint16_t>(glyph);
            else if (ch <= 0x10FFFF)
                m.m_glyphOfSupplementary.emplace_back(static_cast<char32_t>(ch), static_cast<std::uint16_t>(glyph));
        }
    } else if (symbol && FT_Set_Charmap(face, symbol) == 0) {
        m.m_bSymbolCmap = true;
        FT_UInt glyph = 0;
        for (FT_ULong ch = FT_Get_First_Char(face, &glyph); glyph != 0 && ch <= 0xFFFF;
             ch = FT_Get_Next_Char(face, ch, &glyph)) {
            // Code 0xF041 is stored at 0x41; codes below 0xF000 are left out.
            if (ch >= 0xF000)
                m.m_glyphOfChar[ch - 0xF000] = static_cast<std::uint16_t>(glyph);
        }
    }
    // One bit per character, 8192 x 8 = 65536: U+0041 is bit 1 of byte 8. The loop also resets
    // glyph numbers out of range, so that afterwards a set bit and a nonzero glyph mean the same.
    m.m_coverage.assign(8192, 0);
    for (std::size_t ch = 0; ch < 0x10000; ++ch) {
        if (m.m_glyphOfChar[ch] != 0 && m.m_glyphOfChar[ch] < glyphs)
            m.m_coverage[ch >> 3] |= static_cast<std::uint8_t>(1u << (ch & 7));
        else
            m.m_glyphOfChar[ch] = 0;
    }
    return metrics;
}

std::shared_ptr<const CFontFileMetrics> CFontFileMetrics::ForMatch(const CFontMatch& match, QString* error)
{
    if (match.m_strPath.isEmpty()) {
        if (error)
            *error = QStringLiteral("no font file found");
        return nullptr;
    }
    const QString key = FileKey(match.m_strPath, match.m_nIndex, match.m_bSymbolEncoding);
    auto& cache = FileCache();
    auto it = cache.constFind(key);
    if (it == cache.cend()) {
        // The read ahead is waited for on a miss, not for a file already cached. The lookup is
        // repeated because TakePreload may have added to the hash, which makes the old iterator
        // unusable.
        TakePreload();
        it = cache.constFind(key);
    }
    if (it != cache.cend()) {
        NoteMetricsUse(match.m_strPath, match.m_nIndex, match.m_bSymbolEncoding);
        return *it;
    }
    // A failed load is neither cached nor noted, so the next call tries again and reports the
    // error again.
    auto loaded = Load(match.m_strPath, match.m_nIndex, match.m_bSymbolEncoding, error);
    if (loaded) {
        cache.insert(key, loaded);
        NoteMetricsUse(match.m_strPath, match.m_nIndex, match.m_bSymbolEncoding);
    }
    return loaded;
}

std::vector<CFontFileUse> FontFilesUsed()
{
    return FilesUsed().m_files;
}

void PreloadFontFiles(std::vector<CFontFileUse> files)
{
    // There is one slot for a read ahead, so the earlier one must be taken before its pointer is
    // overwritten below.
    TakePreload();
    if (files.empty())
        return;
    auto preload = std::make_unique<CFontPreload>();
    preload->m_files = std::move(files);
    // Sized before the thread starts, so the worker fills fixed places and nothing is reallocated
    // while it runs.
    preload->m_metrics.resize(preload->m_files.size());
    preload->m_bytes.resize(preload->m_files.size());
    // The worker gets a plain pointer to the heap object, whose address stays the same when
    // ownership moves to PendingPreload.
    CFontPreload* running = preload.get();
    preload->m_worker = std::thread([running] {
        for (std::size_t i = 0; i < running->m_files.size(); ++i) {
            const CFontFileUse& file = running->m_files[i];
            running->m_metrics[i] = CFontFileMetrics::Load(file.m_strPath, file.m_nIndex, file.m_bSymbolEncoding);
            if (file.m_bDrawn && running->m_metrics[i])
                running->m_bytes[i] = ReadFontFile(file.m_strPath);
        }
    });
    PendingPreload() = preload.release();
}

QByteArray FontFileBytes(const QString& path)
{
    auto& cache = BytesCache();
    auto it = cache.constFind(path);
    if (it == cache.cend()) {
        TakePreload();
        it = cache.constFind(path);
    }
    // The result is stored even when it is empty, so an unreadable file is not tried again until
    // FreeCache.
    if (it == cache.cend())
        it = cache.insert(path, ReadFontFile(path));
    if (!it->isEmpty())
        NoteDrawnUse(path);
    return *it;
}

void CFontFileMetrics::FreeCache()
{
    // Joining comes first: a read ahead left pending would later put its files back into the
    // emptied caches.
    TakePreload();
    BytesCache().clear();
    FallbackCache().clear();
    FileCache().clear();
    MatchCache().clear();
}

int CFontFileMetrics::GetGenericFamily() const
{
    if (m_bFixedPitch)
        return 3;
    switch (m_panose[0]) {
    case 2:     // Latin text: the serif style tells sans from serif
        // Serif styles 11 to 13 are the sans-serif ones and the others from 2 up count as serif,
        // so PANOSE 2, 11 gives 2 and 2, 2 gives 1. Styles 0 and 1 leave the choice to the family
        // class.
        if (m_panose[1] >= 11 && m_panose[1] <= 13)
            return 2;
        if (m_panose[1] >= 2)
            return 1;
        break;
    case 3:
        return 4;
    case 4:
        return 5;
    default:
        break;
    }
    switch (m_nFamilyClass) {
    case 1: case 2: case 3: case 4: case 5: case 7:
        return 1;
    case 8:
        return 2;
    case 9:
        return 5;
    case 10:
        return 4;
    default:
        return 0;
    }
}

std::uint16_t CFontFileMetrics::GlyphIndex(char32_t ch) const
{
    // A loaded file has 65536 entries here, so characters up to U+FFFF take one read; larger ones
    // are searched for in the sorted pairs.
    if (ch < m_glyphOfChar.size())
        return m_glyphOfChar[ch];
    const auto it = std::lower_bound(m_glyphOfSupplementary.begin(), m_glyphOfSupplementary.end(), ch,
                                     [](const std::pair<char32_t, std::uint16_t>& entry, char32_t c) { return entry.first < c; });
    return it != m_glyphOfSupplementary.end() && it->first == ch ? it->second : 0;
}

bool CFontFileMetrics::Covers(char32_t ch) const
{
    // The range test must come first, as it keeps the byte index below 8192. A character past
    // U+FFFF gives false even when GlyphIndex finds a glyph for it.
    return ch <= 0xFFFF && (m_coverage[ch >> 3] & (1u << (ch & 7))) != 0;
}

int CFontFileMetrics::GlyphAdvance(std::uint32_t glyph) const
{
    if (glyph < m_advances.size())
        return m_advances[glyph];
    return m_advances.empty() ? 0 : m_advances[0];
}

int FontEmPixels(int tenths, double zoom, int dpi)
{
    if (!std::isfinite(zoom) || zoom <= 0)
        zoom = 1.0;
    // Truncating before dpi comes in gives the same height on all devices. For 11 points at zoom
    // 1.25 and 96 dpi, 110 x 1.25 = 137.5 becomes 137, and 137 x 96 / 720 = 18.27 gives 18 pixels;
    // 720 is 72 points per inch in tenths.
    const double h = std::trunc(static_cast<double>(tenths) * zoom);
    return RoundHalfAway(h * dpi / 720.0);
}

int ScaleFontUnits(int units, int em, int unitsPerEm)
{
    if (unitsPerEm <= 0)
        return 0;
    // The product is taken in 64 bits, since two int values multiplied can overflow 32.
    const std::int64_t num = static_cast<std::int64_t>(units) * em;
    const std::int64_t half = unitsPerEm / 2;
    // Integer division truncates toward zero, so a negative value is rounded by its magnitude:
    // -1250 units at em 2 and 1000 units per em make -2500, and (2500 + 500) / 1000 = 3 gives -3.
    const std::int64_t q = num >= 0 ? (num + half) / unitsPerEm : -((-num + half) / unitsPerEm);
    return static_cast<int>(std::clamp<std::int64_t>(q, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}
