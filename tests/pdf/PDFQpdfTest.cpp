// A small PDF written from the objects, checked by qpdf: the file is valid,
// and qpdf reads back every value and every inflated stream as built.

#include "PdfTestSupport.h"

#include "pdf/PDFArray.h"
#include "pdf/PDFDict.h"
#include "pdf/PDFDoc.h"
#include "pdf/PDFFile.h"
#include "pdf/PDFStream.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <climits>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The exit code stays at -1 if qpdf could not be run, so the callers' comparison with 0 fails too.
struct QpdfResult {
    int exitCode = -1;
    QByteArray out;
};

// Runs qpdf from the search path and waits up to 60 seconds. A failed start, a timeout or a crash
// is recorded as a test failure, and the default result is returned.
QpdfResult RunQpdf(const QStringList& arguments)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), arguments);
    if (!qpdf.waitForFinished(60000) || qpdf.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "qpdf did not run (is it installed?)";
        return {};
    }
    return {qpdf.exitCode(), qpdf.readAllStandardOutput() + qpdf.readAllStandardError()};
}

// Writes the document's objects, the cross-reference table and the trailer:
// the header, every numbered object in number order, then xref and trailer.
QByteArray WritePdf(CPDFDoc& doc, CPDFDict& trailer)
{
    QByteArray bytes;
    {
        // The inner scope ends the file and the buffer, both of which work on the byte array,
        // before it is returned.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        CPDFFile file(buffer);
        // The comment line of bytes above 127 marks the file as binary for tools that would
        // otherwise treat it as text.
        file.Write("%PDF-1.6\n%\xD2\xD3\xB4\xB9\r\n");
        auto& xrefs = doc.GetXRefs();
        // Read once, then used as the loop bound, in the xref heading and for Size. Every object
        // therefore needs its number before this point; one numbered during writing would add a
        // table line that the heading does not count.
        const std::size_t count = xrefs.size();
        for (std::size_t i = 1; i < count; ++i) {
            if ((xrefs[i].m_nFlags & CPDFDoc::XREF_FREE) || !xrefs[i].m_pObject)
                continue;
            // The offset must be taken before the object is written, since it has to point at the
            // start of "1 0 obj". The header is 16 bytes long, so object 1 starts at 16.
            xrefs[i].m_nOffset = static_cast<std::uint32_t>(file.GetCount());
            xrefs[i].m_pObject->WriteIndirect(file);
        }
        const std::uint64_t xrefOffset = file.GetCount();
        file.Write("xref\n0 " + QByteArray::number(static_cast<qulonglong>(count)) + "\n");
        for (const CPDFDoc::CXRef& entry : xrefs) {
            char line[32];
            // A table line has a fixed width: 10 digits, a blank, 5 digits, a blank, the letter, a
            // blank and a newline make 20 bytes. Object 1 gives "0000000016 00000 n " and the
            // newline.
            std::snprintf(line, sizeof(line), "%010u %05u %c \n", entry.m_nOffset, entry.m_nGeneration,
                          (entry.m_nFlags & CPDFDoc::XREF_FREE) ? 'f' : 'n');
            // The length is given explicitly so that the terminating zero of the buffer stays out
            // of the file.
            file.Write(QByteArrayView(line, 20));
        }
        // Size counts entry 0 as well, so the eight objects of the test below give 9. The trailer
        // is written as a bare value, without a number of its own.
        trailer.SetInt("Size", static_cast<int>(count));
        file.Write("trailer\n");
        trailer.WriteValue(file);
        file.Write("\nstartxref\n" + QByteArray::number(static_cast<qulonglong>(xrefOffset)) + "\n%%EOF\n");
        file.Close();
    }
    return bytes;
}

} // namespace

TEST(PDFQpdf, WrittenObjectsReadBackAsBuilt)
{
    CPDFDoc doc;
    CPDFDict trailer(doc);
    // The trailer is a local variable, so nothing that refers to it may delete it.
    trailer.SetFlags(PDFOBJF_NOT_OWNED);
    // The page-tree root, referenced without ownership by the catalog and the pages.
    CPDFDict root(doc);
    root.SetFlags(PDFOBJF_NOT_OWNED);

    auto* catalog = trailer.Set("Root", std::make_unique<CPDFDict>(doc));
    // The order of these calls fixes the numbers in the expected JSON: catalog 1, page-tree root
    // 2, then 3 and 4 for the first page and its content, 5 and 6 for the second, 7 for Info and 8
    // for Raw. Moving a call renumbers them.
    catalog->MakeIndirect();
    catalog->SetName("Type", "Catalog");
    // The root must be indirect, because each page points back to it through Parent. As a direct
    // value it would contain itself, and writing it would be refused.
    root.MakeIndirect();
    catalog->Set("Pages", &root);

    root.SetName("Type", "Pages");
    auto* kids = root.Set("Kids", std::make_unique<CPDFArray>(doc));
    auto* box = root.Set("MediaBox", std::make_unique<CPDFIntArray>(doc));
    box->SetRect(0, 0, 612, 792);
    auto* resources = root.Set("Resources", std::make_unique<CPDFDict>(doc));
    auto* fonts = resources->Set("Font", std::make_unique<CPDFDict>(doc));
    auto* font = fonts->Set("F1", std::make_unique<CPDFDict>(doc));
    font->SetName("Type", "Font");
    font->SetName("Subtype", "Type1");
    font->SetName("BaseFont", "Helvetica");

    const QByteArray text = "BT /F1 12 Tf 72 712 Td (Hello \\(world\\)) Tj ET\n";
    QByteArray content;
    for (int i = 0; i < 50; ++i)
        content += text;
    for (int page = 0; page < 2; ++page) {
        auto* p = kids->Add(std::make_unique<CPDFDict>(doc));
        p->MakeIndirect();
        p->SetName("Type", "Page");
        p->Set("Parent", &root);
        // Storing the stream in a container gives it a number, so no MakeIndirect call is needed
        // here.
        auto* stream = p->Set("Contents", std::make_unique<CPDFStream>(doc));
        if (page == 0)
            stream->Write(content); // the second page's content stays empty
    }
    root.SetInt("Count", 2);

    // Every kind of value, for qpdf to read back.
    auto* info = trailer.Set("Info", std::make_unique<CPDFDict>(doc));
    info->MakeIndirect();
    info->SetString("Title", "Deals (1) \\ 2");
    // The explicit length keeps the leading zero byte from ending the value. qpdf reports such a
    // string as "b:" followed by hexadecimal digits, and readable text with "u:".
    info->SetString("Binary", QByteArrayView("\x00\xFF\x80", 3));
    info->SetInt("Min", INT_MIN);
    info->SetReal("Real", -12.5);
    info->Set("Flag", CPDFObject::MakeBool(doc, true));
    // Holds a blank, the escape character itself and several delimiters; qpdf must give the name
    // back with every escape undone.
    info->SetName("Odd", "A B#(1)/%");
    auto* list = info->Set("List", std::make_unique<CPDFArray>(doc));
    list->Add(CPDFObject::MakeInt(doc, 1));
    list->Add(CPDFObject::MakeReal(doc, 0.1f));
    list->Add(CPDFObject::MakeName(doc, "N"));
    auto* raw = info->Set("Raw", std::make_unique<CPDFStream>(doc));
    raw->SetCompression(false);
    raw->Write("line one\nline two\n");

    const QByteArray pdf = WritePdf(doc, trailer);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("objects.pdf"));
    {
        // The scope closes the file, and so flushes it, before qpdf opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
    }

    const QpdfResult check = RunQpdf({QStringLiteral("--check"), path});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    EXPECT_TRUE(check.out.contains("No syntax or stream encoding errors found")) << check.out.toStdString();

    // The generalized level makes qpdf undo the deflate filter, and inline data puts each body
    // into the JSON as base64.
    const QpdfResult json = RunQpdf({QStringLiteral("--json=2"), QStringLiteral("--json-stream-data=inline"),
                                     QStringLiteral("--decode-level=generalized"), QStringLiteral("--json-key=qpdf"),
                                     path});
    ASSERT_EQ(json.exitCode, 0) << json.out.toStdString();
    // The "qpdf" value is an array of two parts: a header with general facts, then the objects by
    // name.
    const QJsonObject objects =
        QJsonDocument::fromJson(json.out).object().value(QStringLiteral("qpdf")).toArray().at(1).toObject();

    // qpdf shows streams decoded, so Filter and Length are gone from their dictionaries.
    QJsonObject expected = QJsonDocument::fromJson(R"({
      "obj:1 0 R": {"value": {"/Pages": "2 0 R", "/Type": "/Catalog"}},
      "obj:2 0 R": {"value": {"/Count": 2, "/Kids": ["3 0 R", "5 0 R"], "/MediaBox": [0, 792, 612, 0],
                    "/Resources": {"/Font": {"/F1": {"/BaseFont": "/Helvetica", "/Subtype": "/Type1", "/Type": "/Font"}}},
                    "/Type": "/Pages"}},
      "obj:3 0 R": {"value": {"/Contents": "4 0 R", "/Parent": "2 0 R", "/Type": "/Page"}},
      "obj:4 0 R": {"stream": {"data": "CONTENT", "dict": {}}},
      "obj:5 0 R": {"value": {"/Contents": "6 0 R", "/Parent": "2 0 R", "/Type": "/Page"}},
      "obj:6 0 R": {"stream": {"data": "", "dict": {}}},
      "obj:7 0 R": {"value": {"/Binary": "b:00ff80", "/Flag": true, "/List": [1, 0.1, "/N"], "/Min": -2147483648,
                    "/Odd": "/A B#(1)/%", "/Raw": "8 0 R", "/Real": -12.5, "/Title": "u:Deals (1) \\ 2"}},
      "obj:8 0 R": {"stream": {"data": "RAW", "dict": {}}},
      "trailer": {"value": {"/Info": "7 0 R", "/Root": "1 0 R", "/Size": 9}}
    })").object();
    // A slip in the literal above would parse to an empty object, and the comparison loop would
    // then have nothing to compare.
    ASSERT_FALSE(expected.isEmpty());
    // Qt's JSON objects are values, so the nested ones are copies. Each level is taken out,
    // changed and put back, or the change would be lost.
    auto setData = [&](const char* key, const QByteArray& data) {
        QJsonObject object = expected.value(QLatin1String(key)).toObject();
        QJsonObject stream = object.value(QStringLiteral("stream")).toObject();
        stream.insert(QStringLiteral("data"), QString::fromLatin1(data.toBase64()));
        object.insert(QStringLiteral("stream"), stream);
        expected.insert(QLatin1String(key), object);
    };
    setData("obj:4 0 R", content);
    setData("obj:8 0 R", "line one\nline two\n");
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(objects.value(it.key()), it.value()) << it.key().toStdString();
    // The loop looks only at expected names. Comparing the sizes also catches an object in the
    // file that nobody expected.
    EXPECT_EQ(objects.size(), expected.size());

    // The content stream was deflated in the file, the raw one was not.
    EXPECT_TRUE(pdf.contains("/Filter /FlateDecode\n/Length "));
    // Both lines are 9 bytes long with their newline, which gives 18. The data already ends in a
    // newline, so none is added before "endstream".
    EXPECT_TRUE(pdf.contains("<<\n/Length 18\n>>\nstream\nline one\nline two\nendstream\nendobj\n"));
    EXPECT_TRUE(pdf.contains("<<\n/Length 0\n>>\nstream\nendstream\nendobj\n"));
}
