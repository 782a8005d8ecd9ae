/*
 * These tests build values inside a CPDFDoc and compare the exact bytes they are written as, so a
 * single changed blank or newline in the output fails them. Simple kinds go through a table of
 * factories. Containers are then checked for entry order, for who deletes an entry and for what a
 * clone shares with its source. The last tests cover object numbers: once a value has one,
 * containers write it as a reference, and its cross-reference entry follows its life. Refusals are
 * checked by error code, mostly followed by a look at the state left behind.
 */
#include "TestSupport.h"
#include "PdfTestSupport.h"

#include "pdf/PDFArray.h"
#include "pdf/PDFDict.h"
#include "pdf/PDFDoc.h"
#include "pdf/PDFException.h"
#include "pdf/PDFStream.h"

#include <QtCore/QTemporaryDir>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Runs the action and turns a CPDFException into its code. It returns -1 when nothing is thrown;
// an exception of another type passes through and fails the test.
int CodeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CPDFException& e) {
        return e.m_nCode;
    }
    return -1;
}

// Counts its own destruction, to see who deletes what.
class CCountedObject : public CPDFObject
{
public:
    // The value 7 makes the object writable, since one without a value is refused. It is the 7
    // that turns up in the expected bytes of the dictionary and array tests.
    CCountedObject(CPDFDoc& doc, int& deaths) : CPDFObject(doc), m_deaths(deaths) { SetInt(7); }
    ~CCountedObject() override { ++m_deaths; }

private:
    // Refers to a counter in the test body. The counter must be declared before the containers
    // that own these objects, because the destructor still writes to it when they go out of scope.
    int& m_deaths;
};

// One row of the table. An object needs the document it belongs to, so the row holds a factory
// that is run with the test's own document, not a finished object.
struct TextCase {
    const char* what;
    std::function<std::unique_ptr<CPDFObject>(CPDFDoc&)> make;
    QByteArray text;
};

// Reals are written in the shortest plain form: no trailing zeros, no exponent and no minus sign
// on a value that rounds to zero, so -1e-9 gives "0". 0.1f is slightly more than 0.1 once widened
// to double, yet must come out as "0.1". Strings with a byte outside the printable range switch as
// a whole to hexadecimal, so "a\tb" becomes <610962>.
std::vector<TextCase> TextCases()
{
    using O = CPDFObject;
    return {
        {"true", [](CPDFDoc& d) { return O::MakeBool(d, true); }, "true"},
        {"false", [](CPDFDoc& d) { return O::MakeBool(d, false); }, "false"},
        {"int", [](CPDFDoc& d) { return O::MakeInt(d, -42); }, "-42"},
        {"INT_MIN", [](CPDFDoc& d) { return O::MakeInt(d, INT_MIN); }, "-2147483648"},
        {"INT_MAX", [](CPDFDoc& d) { return O::MakeInt(d, INT_MAX); }, "2147483647"},
        {"12.5", [](CPDFDoc& d) { return O::MakeReal(d, 12.5); }, "12.5"},
        {"-12.0", [](CPDFDoc& d) { return O::MakeReal(d, -12.0); }, "-12"},
        {"0.0", [](CPDFDoc& d) { return O::MakeReal(d, 0.0); }, "0"},
        {"0.5", [](CPDFDoc& d) { return O::MakeReal(d, 0.5); }, "0.5"},
        {"100.0", [](CPDFDoc& d) { return O::MakeReal(d, 100.0); }, "100"},
        {"0.1f", [](CPDFDoc& d) { return O::MakeReal(d, 0.1f); }, "0.1"},
        {"-1e-9", [](CPDFDoc& d) { return O::MakeReal(d, -1e-9); }, "0"},
        {"1e7", [](CPDFDoc& d) { return O::MakeReal(d, 1e7); }, "10000000"},
        {"ABC", [](CPDFDoc& d) { return O::MakeString(d, "ABC"); }, "(ABC)"},
        {"escapes", [](CPDFDoc& d) { return O::MakeString(d, "a(b)c\\"); }, "(a\\(b\\)c\\\\)"},
        {"empty string", [](CPDFDoc& d) { return O::MakeString(d, ""); }, "()"},
        {"00FF", [](CPDFDoc& d) { return O::MakeString(d, QByteArrayView("\0\xFF", 2)); }, "<00FF>"},
        {"tab", [](CPDFDoc& d) { return O::MakeString(d, "a\tb"); }, "<610962>"},
        {"DEL", [](CPDFDoc& d) { return O::MakeString(d, "\x7F"); }, "<7F>"},
        {"name", [](CPDFDoc& d) { return O::MakeName(d, "Catalog"); }, "/Catalog"},
        {"name blank", [](CPDFDoc& d) { return O::MakeName(d, "A B"); }, "/A#20B"},
        {"name 233", [](CPDFDoc& d) { return O::MakeName(d, "\xE9t\xE9"); }, "/#E9t#E9"},
        {"name control", [](CPDFDoc& d) { return O::MakeName(d, "\x01"); }, "/#01"},
        {"name hash", [](CPDFDoc& d) { return O::MakeName(d, "A#B"); }, "/A#23B"},
        {"name F(1)", [](CPDFDoc& d) { return O::MakeName(d, "F(1)"); }, "/F#281#29"},
        {"name delimiters", [](CPDFDoc& d) { return O::MakeName(d, "<>[]{}/%"); }, "/#3C#3E#5B#5D#7B#7D#2F#25"},
        {"text", [](CPDFDoc& d) { return O::MakeText(d, "0 0 1 rg"); }, "0 0 1 rg"},
        {"int array", [](CPDFDoc& d) {
             auto a = std::make_unique<CPDFIntArray>(d);
             // SetRect stores its second and fourth arguments swapped: 0, 0, 612, 792 is written
             // as 0 792 612 0.
             a->SetRect(0, 0, 612, 792);
             return std::unique_ptr<CPDFObject>(std::move(a));
         }, "[0 792 612 0]"},
        {"int array extremes", [](CPDFDoc& d) {
             auto a = std::make_unique<CPDFIntArray>(d);
             a->Add(INT_MIN);
             a->Add(INT_MAX);
             return std::unique_ptr<CPDFObject>(std::move(a));
         }, "[-2147483648 2147483647]"},
        {"empty array", [](CPDFDoc& d) { return std::unique_ptr<CPDFObject>(std::make_unique<CPDFArray>(d)); }, "[]"},
        {"array", [](CPDFDoc& d) {
             auto a = std::make_unique<CPDFArray>(d);
             // Elements are separated by one blank, with none after the opening or before the
             // closing bracket.
             a->Add(O::MakeInt(d, 1));
             a->Add(O::MakeName(d, "N"));
             a->Add(O::MakeString(d, "s"));
             return std::unique_ptr<CPDFObject>(std::move(a));
         }, "[1 /N (s)]"},
        {"empty dict", [](CPDFDoc& d) { return std::unique_ptr<CPDFObject>(std::make_unique<CPDFDict>(d)); }, "<<\n>>"},
        {"dict", [](CPDFDoc& d) {
             auto dict = std::make_unique<CPDFDict>(d);
             // Entries are written in the order they were set, one to a line, and a direct array
             // stays on the line of its key.
             dict->SetName("Type", "Pages");
             dict->SetInt("Count", 3);
             dict->Set("Kids", std::make_unique<CPDFArray>(d));
             dict->SetReal("UserUnit", 1.5);
             return std::unique_ptr<CPDFObject>(std::move(dict));
         }, "<<\n/Type /Pages\n/Count 3\n/Kids []\n/UserUnit 1.5\n>>"},
        {"dict keys escaped", [](CPDFDoc& d) {
             auto dict = std::make_unique<CPDFDict>(d);
             // Keys take the same # escapes as name values: a blank is byte 20 in hexadecimal and
             // the parentheses are 28 and 29.
             dict->SetInt("A B", 1);
             dict->SetInt("F(1)", 2);
             return std::unique_ptr<CPDFObject>(std::move(dict));
         }, "<<\n/A#20B 1\n/F#281#29 2\n>>"},
    };
}

} // namespace

TEST(PDFObject, TextForms)
{
    CPDFDoc doc;
    for (const TextCase& c : TextCases()) {
        auto object = c.make(doc);
        EXPECT_EQ(ValueBytes(*object), c.text) << c.what;
        // Kinds are single bits, so one mask picks out the containers. These have no text form:
        // ToString(false) answers with empty bytes, while ToString(true) throws.
        if (object->GetKind() & (PDFOBJ_ARRAY | PDFOBJ_DICT | PDFOBJ_INTARRAY)) {
            EXPECT_EQ(object->ToString(false), QByteArray()) << c.what;
            EXPECT_EQ(CodeOf([&] { object->ToString(true); }), PDFERR_NO_TEXT_FORM) << c.what;
        } else {
            EXPECT_EQ(object->ToString(true), c.text) << c.what;
        }
    }
}

// Numbers must not follow the C library's locale, which Qt sets from the
// environment: a comma-decimal locale is built into a temporary folder.
TEST(PDFObject, NumbersIgnoreCommaLocale)
{
    // Must stay alive for the whole test, as the numbers below are formatted while it is in force.
    // Without a comma locale the checks would pass and prove nothing, hence the assertion.
    CScopedCommaLocale locale;
    ASSERT_TRUE(locale.ok()) << "no comma-decimal locale could be made";

    CPDFDoc doc;
    EXPECT_EQ(CPDFObject::MakeReal(doc, 12.5)->ToString(true), "12.5");
    EXPECT_EQ(CPDFObject::MakeReal(doc, -0.25)->ToString(true), "-0.25");
    CPDFStream stream(doc);
    // Keeps the one-byte body readable, so that the whole output can be compared as text.
    stream.SetCompression(false);
    stream.GetDict().SetReal("Decode", 0.5);
    stream.Write("x");
    EXPECT_EQ(ValueBytes(stream), "<<\n/Decode 0.5\n/Length 1\n>>\nstream\nx\nendstream");
}

TEST(PDFObject, NonFiniteRealsAreRefused)
{
    CPDFDoc doc;
    // The last two values are finite as doubles but lie beyond the range of a float, whose largest
    // value is about 3.4e38. They are refused just like NaN and infinity.
    for (double value : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 1e39}) {
        CPDFObject object(doc);
        EXPECT_EQ(CodeOf([&] { object.SetReal(value); }), PDFERR_INTERNAL) << value;
        // A refused SetReal must leave the object without a kind, not half set.
        EXPECT_EQ(object.GetKind(), PDFOBJ_NONE);
        // An object without a value is never written.
        EXPECT_EQ(CodeOf([&] { ValueBytes(object); }), PDFERR_INTERNAL);
    }
}

TEST(PDFObject, ValuesAndWrongKinds)
{
    CPDFDoc doc;
    EXPECT_EQ(CPDFObject::MakeInt(doc, 3)->GetReal(), 3.0);
    EXPECT_EQ(CPDFObject::MakeReal(doc, 2.5)->GetReal(), 2.5);
    EXPECT_EQ(CodeOf([&] { CPDFObject::MakeName(doc, "N")->GetReal(); }), PDFERR_TYPE);
    EXPECT_EQ(CodeOf([&] { CPDFObject::MakeName(doc, "N")->IsPrintable(); }), PDFERR_TYPE);
    // SetString takes the kind to store. A kind that does not hold bytes, such as a dictionary, is
    // refused.
    EXPECT_EQ(CodeOf([&] { CPDFObject::MakeInt(doc, 1)->SetString("x", PDFOBJ_DICT); }), PDFERR_TYPE);
    // The blank (0x20) and the tilde (0x7E) are the two ends of the printable range; 0x1F lies
    // just below it.
    EXPECT_TRUE(CPDFObject::MakeString(doc, "~ ")->IsPrintable());
    EXPECT_FALSE(CPDFObject::MakeString(doc, "\x1F")->IsPrintable());

    // The eleven bytes not listed are zero. Zeros in the middle and at the end must not cut the
    // value short: all 16 bytes come out as 32 hexadecimal digits.
    const std::uint8_t digest[16] = {0, 1, 2, 0, 0xFF};
    CPDFObject id(doc);
    id.SetBytes16(digest);
    EXPECT_EQ(id.GetBytes().size(), 16);
    EXPECT_EQ(id.ToString(true), "<00010200FF0000000000000000000000>");
}

TEST(PDFObject, IsEqual)
{
    CPDFDoc doc;
    auto i2 = CPDFObject::MakeInt(doc, 2);
    auto r2 = CPDFObject::MakeReal(doc, 2.0);
    auto r25 = CPDFObject::MakeReal(doc, 2.5);
    auto s = CPDFObject::MakeString(doc, "A");
    auto n = CPDFObject::MakeName(doc, "A");
    auto t = CPDFObject::MakeText(doc, "A");
    auto b = CPDFObject::MakeBool(doc, true);
    CPDFArray a(doc);
    CPDFDict d(doc);
    // An integer and a real compare by value, in both directions.
    EXPECT_TRUE(i2->IsEqual(*r2));
    EXPECT_TRUE(r2->IsEqual(*i2));
    EXPECT_FALSE(i2->IsEqual(*r25));
    EXPECT_FALSE(i2->IsEqual(*s));
    // Strings, names and text compare by their bytes alone, whatever the kind. The length counts
    // too, so "A" differs from "AB".
    EXPECT_TRUE(s->IsEqual(*n));
    EXPECT_TRUE(n->IsEqual(*t));
    EXPECT_FALSE(s->IsEqual(*CPDFObject::MakeString(doc, "AB")));
    // Booleans and containers never compare equal here, not even a container with itself. Code
    // that looks for duplicates can't rely on IsEqual for them.
    EXPECT_FALSE(b->IsEqual(*CPDFObject::MakeBool(doc, true)));
    EXPECT_FALSE(a.IsEqual(a));
    EXPECT_FALSE(d.IsEqual(d));
}

TEST(PDFDict, SetMovesReplacedKeyToTheEndAndDeletesTheOld)
{
    CPDFDoc doc;
    int deaths = 0;
    CPDFDict dict(doc);
    // Passing a plain pointer hands the object over: the dictionary deletes it when the key is
    // replaced.
    dict.Set("Length", new CCountedObject(doc, deaths));
    dict.SetName("Filter", "FlateDecode");
    auto* kept = new CCountedObject(doc, deaths);
    dict.Set("Length", kept);
    EXPECT_EQ(deaths, 1);
    // Deleting the old value without comparing pointers first would destroy the very object being
    // stored.
    dict.Set("Length", kept); // the same object again is not deleted
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(dict.Lookup("Length"), kept);
    EXPECT_EQ(dict.Lookup("Missing"), nullptr);
    EXPECT_EQ(ValueBytes(dict), "<<\n/Filter /FlateDecode\n/Length 7\n>>");

    // An object that is not owned stays its holder's.
    CPDFObject shared(doc);
    shared.SetInt(1);
    // This object lives on the stack, so the dictionary must not delete it when the key gets a new
    // value. Reading it afterwards shows that it is still intact.
    shared.SetFlags(PDFOBJF_NOT_OWNED);
    dict.Set("Shared", &shared);
    dict.SetInt("Shared", 2);
    EXPECT_EQ(shared.GetInt(), 1);
    EXPECT_EQ(CodeOf([&] { dict.Set("Null", nullptr); }), PDFERR_INTERNAL);
}

TEST(PDFDict, SetNameWKeepsCharactersOutside1252)
{
    CPDFDoc doc;
    CPDFDict dict(doc);
    // Each of these characters exists in code page 1252, so each takes one byte: E9 for the
    // accented e and 80 for the euro sign.
    dict.SetNameW("A", QStringLiteral("Caf\u00E9 \u20AC"));
    // The first and last letters are missing from code page 1252, so the whole name switches to
    // UTF-8. That is why U+00F3, which the code page does have, also takes two bytes, C3 B3.
    dict.SetNameW("B", QStringLiteral("\u0141\u00F3d\u017A"));
    EXPECT_EQ(dict.Lookup("A")->GetBytes(), "Caf#E9#20#80");
    EXPECT_EQ(dict.Lookup("B")->GetBytes(), "#C5#81#C3#B3d#C5#BA");
}

TEST(PDFDict, ClonesShareEntriesAndTheLastFreesThem)
{
    CPDFDoc doc;
    int deaths = 0;
    auto dict = std::make_unique<CPDFDict>(doc);
    dict->Set("A", new CCountedObject(doc, deaths));
    std::unique_ptr<CPDFObject> clone = dict->Clone();
    auto* copy = dynamic_cast<CPDFDict*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // Entries are shared both ways: B set through the clone and C set through the original show up
    // in both, which makes three.
    copy->Set("B", new CCountedObject(doc, deaths));
    dict->SetInt("C", 3);
    EXPECT_EQ(dict->GetCount(), 3u);
    EXPECT_EQ(ValueBytes(*copy), ValueBytes(*dict));
    // The clone still holds the shared entries, so deleting the original frees none of them.
    // Deleting the clone then frees A and B once each; C is a plain integer and is not counted.
    dict.reset();
    EXPECT_EQ(deaths, 0);
    EXPECT_NE(copy->Lookup("A"), nullptr);
    clone.reset();
    EXPECT_EQ(deaths, 2);
}

TEST(PDFObject, AssignSelfAndAcrossClasses)
{
    CPDFDoc doc;
    CPDFDict dict(doc);
    dict.SetInt("A", 1);
    // An assignment that cleared its target before copying would lose the entries here.
    dict.Assign(dict);
    EXPECT_EQ(ValueBytes(dict), "<<\n/A 1\n>>");
    auto name = CPDFObject::MakeName(doc, "N");
    name->Assign(*name);
    EXPECT_EQ(name->ToString(true), "/N");

    CPDFArray array(doc);
    CPDFIntArray ints(doc);
    CPDFStream stream(doc);
    // Assigning between classes is refused in either direction, and the target keeps its old
    // contents, as the last check shows.
    EXPECT_EQ(CodeOf([&] { dict.Assign(array); }), PDFERR_TYPE);
    EXPECT_EQ(CodeOf([&] { array.Assign(dict); }), PDFERR_TYPE);
    EXPECT_EQ(CodeOf([&] { name->Assign(dict); }), PDFERR_TYPE);
    EXPECT_EQ(CodeOf([&] { ints.Assign(*name); }), PDFERR_TYPE);
    EXPECT_EQ(CodeOf([&] { stream.Assign(dict); }), PDFERR_TYPE);
    EXPECT_EQ(ValueBytes(dict), "<<\n/A 1\n>>");
}

TEST(PDFObject, ClonesOfEveryClassKeepTheirValue)
{
    CPDFDoc doc;
    CPDFIntArray ints(doc);
    ints.SetRect(1, 2, 3, 4);
    EXPECT_EQ(ValueBytes(*ints.Clone()), "[1 4 3 2]");

    CPDFStream stream(doc);
    stream.SetCompression(false);
    stream.GetDict().SetName("Type", "XObject");
    stream.Write("data");
    auto copy = stream.Clone();
    auto* streamCopy = dynamic_cast<CPDFStream*>(copy.get());
    ASSERT_NE(streamCopy, nullptr);
    EXPECT_EQ(streamCopy->GetData(), "data");
    // A clone carries the object number of its source, although the cross-reference entry stays
    // with the source.
    EXPECT_EQ(streamCopy->GetObjNum(), stream.GetObjNum());
    EXPECT_EQ(streamCopy->GetDict().Lookup("Type")->GetBytes(), "XObject");

    // A clone of an object that is not owned is a new, owned object.
    CPDFObject root(doc);
    root.SetInt(5);
    root.SetFlags(PDFOBJF_NOT_OWNED);
    EXPECT_TRUE(root.Clone()->IsOwned());
}

TEST(PDFArray, SizeIndexingAndOwnership)
{
    CPDFDoc doc;
    int deaths = 0;
    CPDFArray array(doc);
    for (int i = 0; i < 3; ++i)
        array.Add(new CCountedObject(doc, deaths));
    // Shrinking from three to one deletes the two objects cut off at the end.
    array.SetSize(1);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(array.GetSize(), 1u);
    array.SetAt(0, new CCountedObject(doc, deaths));
    EXPECT_EQ(deaths, 3);

    EXPECT_EQ(CodeOf([&] { array.GetAt(1); }), PDFERR_INDEX);
    // get() leaves ownership with the temporary pointer, so the refused object is still freed
    // once. The successful calls below use release() because the array takes over.
    EXPECT_EQ(CodeOf([&] { array.SetAt(5, CPDFObject::MakeInt(doc, 1).get()); }), PDFERR_INDEX);
    // Growing fills the new slot with null. Such an array can be held but not written until the
    // slot has a value.
    array.SetSize(2);
    EXPECT_EQ(array.GetAt(1), nullptr);
    EXPECT_EQ(CodeOf([&] { ValueBytes(array); }), PDFERR_INTERNAL);
    array.SetAt(1, CPDFObject::MakeInt(doc, 9).release());
    EXPECT_EQ(ValueBytes(array), "[7 9]");

    auto clone = array.Clone();
    // Array clones share their elements, so an element added to the original later appears in the
    // clone as well.
    array.Add(CPDFObject::MakeInt(doc, 10).release());
    EXPECT_EQ(ValueBytes(*clone), "[7 9 10]");
}

TEST(PDFObject, IndirectNumbersAndReferences)
{
    CPDFDoc doc;
    // A new document already has entry 0, the head of the free list in a PDF cross-reference
    // table. The first object therefore gets number 1.
    ASSERT_EQ(doc.GetXRefs().size(), 1u);
    EXPECT_EQ(doc.GetXRefs()[0].m_nGeneration, 65535u);
    EXPECT_TRUE(doc.GetXRefs()[0].m_nFlags & CPDFDoc::XREF_FREE);

    CPDFDict catalog(doc);
    catalog.MakeIndirect();
    catalog.MakeIndirect(); // keeps its number
    EXPECT_EQ(catalog.GetObjNum(), 1u);
    auto* pages = catalog.Set("Pages", std::make_unique<CPDFDict>(doc));
    // Numbers are given out in the order of the MakeIndirect calls. The table then has three
    // entries: the free one, the catalog and the pages.
    pages->MakeIndirect();
    EXPECT_EQ(pages->GetObjNum(), 2u);
    EXPECT_EQ(doc.GetXRefs().size(), 3u);
    EXPECT_EQ(doc.GetXRefs()[2].m_pObject, pages);
    EXPECT_EQ(IndirectBytes(catalog), "1 0 obj\n<<\n/Pages 2 0 R\n>>\nendobj\n");
    EXPECT_TRUE(catalog.GetFlags() & PDFOBJF_WRITTEN);

    // A stream taken by a container is indirect: it cannot be written in place.
    CPDFArray kids(doc);
    auto* content = kids.Add(std::make_unique<CPDFStream>(doc));
    EXPECT_EQ(content->GetObjNum(), 3u);
    EXPECT_EQ(ValueBytes(kids), "[3 0 R]");
    auto* image = pages->Set("Image", std::make_unique<CPDFStream>(doc));
    EXPECT_EQ(image->GetObjNum(), 4u);

    // Deleting an indirect object frees its entry; deleting a clone does not.
    auto clone = pages->Clone();
    EXPECT_EQ(clone->GetObjNum(), 2u);
    clone.reset();
    EXPECT_EQ(doc.GetXRefs()[2].m_pObject, pages);
    // Replacing the entry deletes the pages dictionary, and with it the image it owns, so entries
    // 2 and 4 both lose their object. The clone had to go first: it shares the entries and would
    // have kept the image alive.
    catalog.SetInt("Pages", 0);
    EXPECT_EQ(doc.GetXRefs()[2].m_pObject, nullptr);
    EXPECT_TRUE(doc.GetXRefs()[2].m_nFlags & CPDFDoc::XREF_FREE);
    EXPECT_EQ(doc.GetXRefs()[4].m_pObject, nullptr);
}

TEST(PDFObject, NewValueOfACopyMakesItDirect)
{
    CPDFDoc doc;
    auto original = CPDFObject::MakeString(doc, "A");
    original->MakeIndirect();
    auto copy = original->Clone();
    // The copy starts with the number of its source. A new value has to drop it, or two different
    // values would claim number 1. The original owns the entry and keeps its number through the
    // same change.
    copy->SetString("B", PDFOBJ_STRING);
    EXPECT_EQ(copy->GetObjNum(), 0u);
    original->SetString("C", PDFOBJ_STRING);
    EXPECT_EQ(original->GetObjNum(), 1u);
    EXPECT_EQ(IndirectBytes(*original), "1 0 obj\n(C)\nendobj\n");
}

TEST(PDFObject, DirectContainerReachedAgainIsRefused)
{
    CPDFDoc doc;
    CPDFDict dict(doc);
    // The array below is given this stack object. Without the flag it would own, and later delete,
    // the dictionary that contains it.
    dict.SetFlags(PDFOBJF_NOT_OWNED);
    auto* array = dict.Set("A", std::make_unique<CPDFArray>(doc));
    array->Add(&dict);
    // Written in place, the dictionary would contain the array, which contains the dictionary,
    // without end. The refusal must leave nothing behind, because the same two objects are written
    // successfully further down.
    EXPECT_EQ(CodeOf([&] { ValueBytes(dict); }), PDFERR_INTERNAL);
    // Once indirect, the loop is a reference and writes fine.
    dict.MakeIndirect();
    EXPECT_EQ(ValueBytes(dict), "<<\n/A [1 0 R]\n>>");

    // A shared, non-nested direct value may appear twice.
    CPDFIntArray box(doc);
    // Two entries will hold this stack object, and neither may delete it.
    box.SetFlags(PDFOBJF_NOT_OWNED);
    box.Add(1);
    CPDFDict twice(doc);
    twice.Set("X", &box);
    twice.Set("Y", &box);
    EXPECT_EQ(ValueBytes(twice), "<<\n/X [1]\n/Y [1]\n>>");
}
