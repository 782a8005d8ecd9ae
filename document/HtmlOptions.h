#pragma once
// The options that shape a document's XHTML pages apart from its layout: how
// each suit symbol is written, the option bits, the site boilerplate file, two
// width hints and the navigation-bar height. The PBN header carries them as
// the %Html... directives; a new record takes its values from the profile.

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <array>
#include <cstdint>

class CTextStore;

// Render modes of a suit symbol (m_nSuitRender), in the order of their
// keywords "entity", "img", "native", "utf8".
enum : int {
    HTML_SUIT_ENTITY = 0,   // &spades; &hearts; &diams; &clubs;
    HTML_SUIT_IMG = 1,      // an img element with the suit's image source
    HTML_SUIT_NATIVE = 2,   // the suit character of the suit-symbol font
    HTML_SUIT_UTF8 = 3,     // U+2660, U+2665, U+2666, U+2663
    HTML_SUIT_MODES = 4,
};

// Option bits (m_nFlags), the %HtmlOptions keywords.
enum : std::uint32_t {
    HTO_NODIVSPAN = 0x1,
    HTO_NOSTYLE = 0x2,
    HTO_NOFONTS = 0x4,
    HTO_NODHTML = 0x8,
    HTO_NOHYPERLINKING = 0x10,
    HTO_LINKVALIDATOR = 0x20,
    HTO_LINKQUORVEL = 0x40,
    HTO_NAVBAR = 0x80,
    HTO_NAVBAREVENT = 0x100,
    HTO_NAVBARTEXT = 0x200,
    HTO_NAVBARVERT = 0x400,
    HTO_NOHR = 0x800,
    HTO_SHOWSTATS = 0x1000,
    HTO_KEYWORD_BITS = 0x1FFF,      // every bit that has a keyword
    // Set by Load and SetDefaults and kept by every later change; never
    // written or shown. The writers add their inline style rules only with it.
    HTO_MARKER = 0x80000000u,
};

class CHtmlOptions
{
public:
    // A record with the options of the profile (Load).
    CHtmlOptions();
    // Copies take the options, not the changed flag (which starts cleared).
    CHtmlOptions(const CHtmlOptions& other);
    CHtmlOptions& operator=(const CHtmlOptions& other);
    // Compares the options: modes, image sources, flags, boilerplate path
    // (strings exactly), widths and height; the changed flag is left out.
    bool operator==(const CHtmlOptions& other) const;

    // The options of the profile, section Settings: SuitImages, SuitRender0-3,
    // SuitImgSrc0-3, HtmlFlags, HtmlBPPath; fixed widths and height. Leaves
    // m_bModified as it is.
    void Load();
    // The built-in options: entity for every suit, the default image sources,
    // only the marker bit, no boilerplate, no widths, height 0.75.
    void SetDefaults();

    // Store the text when it differs (exactly) from the current one, set
    // m_bModified and return true; false when unchanged. A suit outside 0-3
    // throws CInvalidArgException.
    bool SetSuitImageSource(int suit, const QString& source);
    bool SetBoilerplatePath(const QString& path);

    // Writes the %Html... header lines (CR LF ended). The navigation-bar
    // colour is taken from the document host's colour table.
    void WritePseudoTags(CTextStore& store) const;
    // Takes one header directive: name is the directive name (e.g.
    // "HtmlSpades"; a leading "%" is skipped), value the rest of the line,
    // surrounding blanks allowed. Returns true when it is
    // one of these directives and well formed; a false result counts as an
    // unrecognised directive (some malformed values still apply their valid
    // part, as the directive's rules say).
    bool ParsePseudoTag(QStringView name, QStringView value);

    // The image source a suit gets by default: the program's web root,
    // "suitimg/", the lower-case suit letter and ".gif".
    static QString GetDefaultImageSource(int suit);
    // "entity", "img", "native", "utf8"; empty for any other mode.
    static QString GetRenderKeyword(int mode);

    int m_bModified = 0;                        // set by a setter that changed something
    std::uint32_t m_nFlags = HTO_MARKER;        // HTO_ bits
    std::array<int, 4> m_nSuitRender{};         // HTML_SUIT_ mode by suit (0 spades ... 3 clubs)
    std::array<QString, 4> m_strSuitImgSrc;     // image source by suit (mode img)
    QString m_strBoilerplate;                   // site boilerplate file; empty = none
    int m_nWidthDiagram = 0;                    // diagram width hint in em (0 none)
    int m_nWidthLabels = 0;                     // label width hint in em (0 none)
    double m_dNavBarHeight = 0.75;              // navigation-bar height in inches
};
