#pragma once
// A font choice (face, size, weight, style) with the text form that the
// document header and the user's settings keep, and the six document font
// slots with their defaults. Measuring a choice belongs to the view.

#include <QtCore/QString>
#include <QtCore/QStringView>

class CProfile;

// The holder of document fonts; told whenever a setter changes a font, so it
// can mark itself modified.
class CFontSpecOwner
{
public:
    virtual void OnFontChanged(int slot) = 0;

protected:
    ~CFontSpecOwner() = default;
};

class CFontSpec
{
public:
    // The document font slots.
    enum : int {
        SLOT_NONE = -1,
        SLOT_EVENT = 0,
        SLOT_DIAGRAM = 1,
        SLOT_CARDTABLE = 2,
        SLOT_COMMENTARY = 3,
        SLOT_FIXEDPITCH = 4,
        SLOT_HANDRECORD = 5,
        SLOT_COUNT = 6,
    };

    // Generic families (the cached family; 0 while not yet known).
    enum : int {
        FAMILY_UNKNOWN = 0,
        FAMILY_SERIF = 1,
        FAMILY_SANS_SERIF = 2,
        FAMILY_MONOSPACE = 3,
        FAMILY_CURSIVE = 4,
        FAMILY_FANTASY = 5,
    };

    // Style bits.
    static constexpr int STYLE_ITALIC = 0x1;

    // Bounds of a size read from text, in points.
    static constexpr int MIN_POINTS = 4;
    static constexpr int MAX_POINTS = 200;

    // An empty choice: no key, face or owner, size, weight, style and family
    // 0, slot -1.
    CFontSpec() = default;

    // The key of a document slot ("Event", "Diagram", "CardTable",
    // "Commentary", "FixedPitch", "HandRecord"); empty for any other slot.
    static QString SlotKey(int slot);
    // The name of the user's default of a slot in the "Settings" section
    // ("Font:Event", ...; slot 3 is "Font:Commenatry", spelled so); empty for
    // a slot that has none.
    static QString ProfileValueName(int slot);

    // Takes the default of a document slot: stores the slot and its key, then
    // slots 2 and 5 get Arial 11 pt sans-serif and slot 4 Courier New 10 pt
    // monospace. Other slots take the user's default from the profile when a
    // profile is given and its text parses (the parsed choice then stands as
    // read), else Times New Roman 12 pt. Weight 400 and style 0 go with every
    // built-in default. The owner is not told.
    void InitDefault(const CProfile* profile, int slot);

    // Applies the face (see SetFaceName), then a non-zero size in points that
    // differs, a non-zero weight that differs and a style that differs. Every
    // change tells the owner. True when anything changed.
    bool Set(const QString& face, int points, int weight, int style);
    // An empty face changes nothing; a face that differs (case-sensitive)
    // replaces the current one, makes the family unknown and tells the owner.
    bool SetFaceName(const QString& face);
    // Replaces a different weight and tells the owner.
    bool SetWeight(int weight);
    // Takes a font as the platform describes it: a negative height is pixels
    // at the screen's vertical resolution (rounded to points), a positive one
    // is points; italic gives style 1, else 0. Applied through Set.
    bool SetFromLogFont(const QString& face, int height, int weight, bool italic,
                        int screenDpiY);

    // The text form: the face in double quotes, the size in whole points, the
    // weight and the style bits in lower-case hexadecimal, comma-separated:
    // "Times New Roman",12,400,0
    QString Format() const;
    // Reads the text form (the style may be left out). True on success;
    // fields read before a failing rule stay changed. The owner is not told.
    bool Parse(QStringView text);

    // True when face (case-sensitive), size, weight or style differ.
    bool IsDifferent(const CFontSpec& other) const;

    // The cached generic family (FAMILY_...), and its CSS name: "", "serif",
    // "sans-serif", "monospace", "cursive" or "fantasy".
    int GetCachedFamily() const { return m_nFamily; }
    void SetCachedFamily(int family) { m_nFamily = family; }
    static QString GenericFamilyName(int family);
    // The CSS generic family of the face as installed: found once from the
    // font file fontconfig resolves (fixed pitch is monospace, else the
    // file's PANOSE class, else its family class) and cached; "" while it
    // cannot be found, and tried again at the next call.
    QString GetGenericFamily();

    void SetOwner(CFontSpecOwner* owner) { m_pOwner = owner; }
    CFontSpecOwner* GetOwner() const { return m_pOwner; }

    const QString& GetFaceName() const { return m_strFaceName; }
    int GetSize() const { return m_nSize; }         // tenths of a point
    int GetWeight() const { return m_nWeight; }
    int GetStyle() const { return m_nStyle; }
    bool IsItalic() const { return (m_nStyle & STYLE_ITALIC) != 0; }

    QString m_strKey;    // name in settings and header directives
    int m_nSlot = SLOT_NONE;

private:
    void NotifyOwner();

    CFontSpecOwner* m_pOwner = nullptr;
    QString m_strFaceName;
    int m_nSize = 0;     // tenths of a point
    int m_nWeight = 0;   // 400 normal, 700 bold
    int m_nStyle = 0;    // STYLE_ bits
    int m_nFamily = FAMILY_UNKNOWN;
};

// True when the face is exactly one of the built-in symbol faces
// ("GillSans Bridge", "ITC Souvenir"), whose suit symbols are "[", "]", "{"
// and "}".
bool IsSymbolFontName(QStringView face);
