#pragma once
// Builds small TrueType files for tests: tables in, font file out. The table
// makers give valid tables; tests break one field at a time by editing bytes.

#include <QtCore/QByteArray>

class QString;
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// Big-endian writing and patching of test bytes.
void AppendU16(QByteArray& bytes, std::uint32_t value);
void AppendU32(QByteArray& bytes, std::uint32_t value);
void PatchU16(QByteArray& bytes, qsizetype at, std::uint32_t value);
void PatchU32(QByteArray& bytes, qsizetype at, std::uint32_t value);
std::uint16_t ReadU16At(const QByteArray& bytes, qsizetype at);
std::uint32_t ReadU32At(const QByteArray& bytes, qsizetype at);

// One component of a composite glyph.
struct CTestComponent {
    std::uint16_t glyph;
    std::uint16_t extraFlags = 0; // e.g. 0x0001 word arguments, 0x0008 scale
    std::int16_t dx = 0;
    std::int16_t dy = 0;
};

// A square outline with one contour, its corners at (x, x) and (x + size, x + size).
QByteArray SimpleGlyph(int x, int size);
QByteArray CompositeGlyph(const std::vector<CTestComponent>& components);

QByteArray HeadTable(int locaFormat, int unitsPerEm = 1000);
QByteArray MaxpTable(int glyphs);
QByteArray HheaTable(int metrics);
QByteArray HmtxTable(const std::vector<std::uint16_t>& advances);
QByteArray NameTable();
// A name table with the family (1), subfamily "Regular" (2) and full name
// (4) in Windows Unicode, US English.
QByteArray FamilyNameTable(const QString& family);
// loca and glyf for the outlines, in the given loca format.
std::pair<QByteArray, QByteArray> LocaAndGlyf(const std::vector<QByteArray>& outlines, int locaFormat);

// Character map subtables; the cmap table gathers them with their ids.
QByteArray Cmap4Subtable(const std::map<std::uint16_t, std::uint16_t>& codeToGlyph, std::uint16_t language = 0);
QByteArray Cmap0Subtable(const std::vector<std::uint8_t>& glyphs);
QByteArray Cmap6Subtable(std::uint16_t firstCode, const std::vector<std::uint16_t>& glyphs);
struct CTestCmapEntry {
    std::uint16_t platform;
    std::uint16_t encoding;
    QByteArray subtable;
};
QByteArray CmapTable(const std::vector<CTestCmapEntry>& subtables);

QByteArray PostTable(std::uint32_t version);
// Version 2.0: one name index per glyph and the extra names (index 258 on).
QByteArray Post2Table(const std::vector<std::uint16_t>& indexes, const std::vector<QByteArray>& names);

class CFontBuilder
{
public:
    // A complete small font: glyph 0 and the given outlines, a (3,1) map of
    // codeToGlyph, advances 500 + 10 × glyph, post 3.0.
    static CFontBuilder Basic(const std::vector<QByteArray>& outlines,
                              const std::map<std::uint16_t, std::uint16_t>& codeToGlyph, int locaFormat = 0);

    void Set(const char (&tag)[5], QByteArray data);
    void Remove(const char (&tag)[5]);
    QByteArray& Table(const char (&tag)[5]);

    // The font file: directory in tag order, tables 4-byte aligned.
    QByteArray Build() const;

private:
    std::map<std::uint32_t, QByteArray> m_tables;
};
