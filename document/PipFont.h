#pragma once
// The font that draws the four suit symbols: a name offered to the user, the
// face, the character set and the glyph of each suit, with the text form of
// the %PipFont header directive and the built-in choices.

#include <QtCore/QChar>
#include <QtCore/QString>
#include <QtCore/QStringView>

class CPipFont
{
public:
    static constexpr unsigned SYMBOL_CHARSET = 2;
    // Longest name and face taken from text.
    static constexpr int MAX_NAME = 63;
    static constexpr int MAX_FACE = 31;
    static constexpr int BUILT_IN_COUNT = 5;

    // Empty name and face, glyphs "????", the symbol character set.
    CPipFont();
    CPipFont(const QString& name, const QString& face, const QString& glyphs, unsigned charSet);
    virtual ~CPipFont() = default;
    CPipFont(const CPipFont&) = default;
    CPipFont& operator=(const CPipFont&) = default;

    // Copies the fields; glyphs shorter than four characters are padded with
    // "?", longer ones kept whole.
    void Set(const QString& name, const QString& face, const QString& glyphs, unsigned charSet);
    // The first built-in choice (Symbol), a new document's pip font.
    void SetDefault();

    // The glyph of suit 0-3 (spades, hearts, diamonds, clubs); "?" for any
    // other index.
    QChar GetGlyph(int suit) const;

    // "name","face",charset,0xSS,0xHH,0xDD,0xCC with the glyph codes in
    // upper-case hexadecimal.
    QString Format() const;
    // Reads the text form. Fields up to the first one that does not match are
    // taken; the others keep their values. A glyph code 0 ends the glyphs,
    // which are then padded with "?". True when the whole form was read.
    bool Parse(QStringView text);

    bool operator==(const CPipFont& other) const = default;

    // The built-in choices in the order offered: Symbol, Cards, Cards
    // Decorative, Cards Filled, Cards Decorative Filled. An index out of
    // range gives the first.
    static const CPipFont& GetBuiltIn(int index);

    const QString& GetName() const { return m_strName; }
    const QString& GetFace() const { return m_strFace; }
    const QString& GetGlyphs() const { return m_strGlyphs; }
    unsigned GetCharSet() const { return m_nCharSet; }

private:
    void PadGlyphs();

    QString m_strName;
    QString m_strFace;
    QString m_strGlyphs;     // at least four characters: spades, hearts, diamonds, clubs
    unsigned m_nCharSet = SYMBOL_CHARSET;
};
