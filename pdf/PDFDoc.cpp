#include "pdf/PDFDoc.h"

#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/FontService.h"
#include "platform/Reporter.h"
#include "pdf/PDFArray.h"
#include "pdf/PDFDeflate.h"
#include "pdf/PDFDict.h"
#include "pdf/PDFException.h"
#include "pdf/PDFFile.h"
#include "pdf/PDFFont.h"
#include "pdf/PDFStream.h"

#include <QtCore/QBuffer>
#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

#include <charconv>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <new>
#include <unistd.h>

CPDFDoc::CPDFDoc()
{
    // Entry 0 exists from the start, so no object is ever given number 0.
    ResetXRefs();
}

CPDFDoc::~CPDFDoc()
{
    // A document never closed is dropped: an export that stopped half way
    // leaves the target as it was.
    Abandon();
}

void CPDFDoc::ResetXRefs()
{
    m_XRefs.clear();
    m_XRefs.push_back({0, 65535, XREF_FREE, nullptr});
}

std::uint32_t CPDFDoc::AddXRef(CPDFObject& object)
{
    if (m_XRefs.size() >= std::numeric_limits<std::uint32_t>::max())
        ThrowPDFException(PDFERR_INTERNAL);
    m_XRefs.push_back({0, 0, 0, &object});
    return static_cast<std::uint32_t>(m_XRefs.size() - 1);
}

void CPDFDoc::ReleaseXRef(std::uint32_t number, const CPDFObject& object)
{
    if (number == 0 || number >= m_XRefs.size())
        return;
    CXRef& entry = m_XRefs[number];
    if (entry.m_pObject != &object)
        return;
    entry.m_pObject = nullptr;
    entry.m_nOffset = 0;
    entry.m_nFlags |= XREF_FREE;
    // A freed number is reused only with the next generation.
    entry.m_nGeneration = entry.m_nGeneration < 65535 ? entry.m_nGeneration + 1 : 65535;
}

// ---- The file ---------------------------------------------------------------------------

namespace {

QByteArray NarrowName(const QString& text)
{
    if (const auto bytes = EncodeCp1252(text))
        return *bytes;
    return text.toUtf8();
}

// A text string: Windows-1252 bytes where the text fits, else UTF-16BE
// with its byte-order mark (never lossy).
QByteArray PdfTextString(const QString& text)
{
    if (const auto bytes = EncodeCp1252(text))
        return *bytes;
    QByteArray out("\xFE\xFF", 2);
    for (const QChar ch : text) {
        out += static_cast<char>(ch.unicode() >> 8);
        out += static_cast<char>(ch.unicode() & 0xFF);
    }
    return out;
}

std::uint32_t ReadBE32(const QByteArray& bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16
        | static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The image data of a PNG of 8-bit RGB samples, not interlaced: its IDAT
// chunks joined. Empty when the PNG is anything else or damaged.
QByteArray PngImageData(const QByteArray& png, int width, int height)
{
    QByteArray data;
    qsizetype at = 8;
    bool header = false;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = ReadBE32(png, at);
        if (length > static_cast<std::uint32_t>(png.size() - at - 12))
            return {};
        const QByteArrayView type(png.constData() + at + 4, 4);
        const qsizetype body = at + 8;
        if (type == "IHDR") {
            if (length < 13 || ReadBE32(png, body) != static_cast<std::uint32_t>(width)
                || ReadBE32(png, body + 4) != static_cast<std::uint32_t>(height) || png[body + 8] != 8
                || png[body + 9] != 2 || png[body + 12] != 0)
                return {};
            header = true;
        } else if (type == "IDAT") {
            if (!header)
                return {};
            data.append(png.constData() + body, static_cast<qsizetype>(length));
        } else if (type == "IEND") {
            break;
        }
        at = body + static_cast<qsizetype>(length) + 4;
    }
    return header ? data : QByteArray();
}

void ReportFailure(const std::exception& e)
{
    QString text = ExceptionText(e).left(512);
    if (text.isEmpty())
        text = CPDFException::MessageForCode(PDFERR_CREATE);
    CReporter::Current().MessageBox(text, MB_ICONERROR);
}

} // namespace

void CPDFDoc::Open(const QString& path, double width, double height)
{
    Abandon();
    const QString target = QFileInfo(path).absoluteFilePath();
    auto save = std::make_unique<QSaveFile>(target);
    errno = 0;
    // Unbuffered: the file's own buffer is the only one, so a write error
    // (a full disk) surfaces at the write that meets it, never inside the
    // commit, which would not report it.
    if (!save->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int err = errno;
        ThrowFileException(err != 0 ? CFileException::CauseFromErrno(err) : CFileException::genericException, err,
                           path);
    }
    m_strPath = target;
    m_pSaveFile = std::move(save);
    m_pFile = std::make_unique<CPDFFile>(*m_pSaveFile);
    m_bFinished = false;
    m_bFailed = false;
    m_nSubsetTags = 0;
    m_warnedFonts.clear();
    ResetXRefs();
    try {
        OpenSpill(target);
        m_pFile->Write("%PDF-1.6\n%\xD2\xD3\xB4\xB9\r\n", 16);

        m_pCatalog = std::make_unique<CPDFDict>(*this);
        m_pCatalog->MakeIndirect();
        m_pCatalog->SetName("Type", "Catalog");

        m_pRoot = std::make_unique<CPDFDict>(*this);
        m_pRoot->SetFlags(PDFOBJF_NOT_OWNED);
        m_pRoot->MakeIndirect();
        m_pRoot->SetName("Type", "Pages");
        m_pRoot->Set("Kids", std::make_unique<CPDFArray>(*this));
        const auto clampPoints = [](double inches) {
            const double points = std::trunc(inches * 72);
            return static_cast<std::int32_t>(std::isfinite(points) ? std::clamp(points, 0.0, 14400.0) : 0.0);
        };
        auto box = std::make_unique<CPDFIntArray>(*this);
        box->SetRect(0, 0, clampPoints(width), clampPoints(height));
        m_pRoot->Set("MediaBox", std::move(box));
        auto resources = std::make_unique<CPDFDict>(*this);
        resources->Set("Font", std::make_unique<CPDFDict>(*this));
        m_pRoot->Set("Resources", std::move(resources));
        m_pCatalog->Set("Pages", m_pRoot.get());

        m_pTrailer = std::make_unique<CPDFDict>(*this);
        m_pTrailer->SetFlags(PDFOBJF_NOT_OWNED);
        m_pTrailer->Set("Info", std::make_unique<CPDFDict>(*this));
    } catch (...) {
        Cleanup(true);
        throw;
    }
}

void CPDFDoc::OpenSpill(const QString& target)
{
    // In the target's folder, so the bytes wait on the target's disk (a
    // full disk shows while the pages are written, not only at the end).
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without unnamed files: a named one, removed at once.
        QByteArray name = folder + "/.quorvel-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.constData());
    }
    if (fd < 0) {
        const int err = errno;
        ThrowFileException(CFileException::CauseFromErrno(err), err, target);
    }
    m_nSpillFd = fd;
    m_pSpillDevice = std::make_unique<QFile>();
    if (!m_pSpillDevice->open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        ThrowFileException(CFileException::genericException, 0, target);
    m_pSpill = std::make_unique<CPDFFile>(*m_pSpillDevice, target);
}

void CPDFDoc::Spill(CPDFObject& object)
{
    const std::uint32_t number = object.GetObjNum();
    if (!m_pSpill || number == 0 || number >= m_XRefs.size() || m_XRefs[number].m_pObject != &object)
        ThrowPDFException(PDFERR_INTERNAL);
    const std::uint64_t at = m_pSpill->GetCount();
    object.WriteIndirect(*m_pSpill);
    CXRef& entry = m_XRefs[number];
    entry.m_nSpillAt = at;
    entry.m_nSpillLength = m_pSpill->GetCount() - at;
    entry.m_nFlags |= XREF_SPILLED;
    // The object may go now: its entry no longer names it.
    entry.m_pObject = nullptr;
}

std::unique_ptr<CPDFObject> CPDFDoc::SpillWithStandIn(CPDFObject& object)
{
    Spill(object);
    auto standIn = CPDFObject::MakeStandIn(object);
    // Should the stand-in go (an image replaced under its name), its entry
    // is freed and its bytes are left out, as for any object dropped.
    m_XRefs[object.GetObjNum()].m_pObject = standIn.get();
    return standIn;
}

void CPDFDoc::CopySpilled(std::uint64_t at, std::uint64_t length)
{
    const std::uint64_t start = at;
    const std::uint64_t total = length;
    char buffer[65536];
    while (length > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, sizeof buffer));
        const ssize_t got = ::pread(m_nSpillFd, buffer, want, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            const int err = got < 0 ? errno : 0;
            ThrowFileException(got < 0 ? CFileException::CauseFromErrno(err) : CFileException::endOfFile, err,
                               m_strPath);
        }
        m_pFile->Write(buffer, static_cast<std::size_t>(got));
        at += static_cast<std::uint64_t>(got);
        length -= static_cast<std::uint64_t>(got);
    }
    // The copied bytes are not read again: their disk space goes back, so
    // spill and target together take little more room than the target.
    ::fallocate(m_nSpillFd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(start),
                static_cast<off_t>(total));
}

CPDFDict& CPDFDoc::GetRoot() const
{
    if (!m_pRoot)
        ThrowPDFException(PDFERR_CREATE);
    return *m_pRoot;
}

CPDFDict& CPDFDoc::GetSharedResources() const
{
    auto* resources = dynamic_cast<CPDFDict*>(GetRoot().Lookup("Resources"));
    if (!resources)
        ThrowPDFException(PDFERR_CREATE);
    return *resources;
}

CPDFDict& CPDFDoc::GetInfo() const
{
    CPDFDict* info = m_pTrailer ? dynamic_cast<CPDFDict*>(m_pTrailer->Lookup("Info")) : nullptr;
    if (!info)
        ThrowPDFException(PDFERR_CREATE);
    return *info;
}

namespace {

CPDFArray& KidsOf(CPDFDict& root)
{
    auto* kids = dynamic_cast<CPDFArray*>(root.Lookup("Kids"));
    if (!kids)
        ThrowPDFException(PDFERR_CREATE);
    return *kids;
}

CPDFDict& FontsOf(CPDFDict& resources)
{
    auto* fonts = dynamic_cast<CPDFDict*>(resources.Lookup("Font"));
    if (!fonts)
        ThrowPDFException(PDFERR_CREATE);
    return *fonts;
}

} // namespace

void CPDFDoc::SetInfo(const QByteArray& key, const QString& value)
{
    GetInfo().SetString(key, PdfTextString(value));
}

void CPDFDoc::NewPage()
{
    CPDFDict& root = GetRoot();
    CPDFArray& kids = KidsOf(root);
    // The page before is final: it and its content go out now, and a
    // stand-in keeps its place in Kids.
    m_pContents = nullptr;
    if (const std::size_t count = kids.GetSize(); count > 0) {
        if (auto* page = dynamic_cast<CPDFDict*>(kids.GetAt(count - 1))) {
            auto* contents = dynamic_cast<CPDFStream*>(page->Lookup("Contents"));
            std::unique_ptr<CPDFObject> standIn = SpillWithStandIn(*page);
            // A page that got no content holds its empty stream in place.
            if (contents && contents->IsIndirect()) {
                Spill(*contents);
                m_spareContent = contents->TakeData();
            }
            kids.SetAt(count - 1, standIn.release());
        }
    }
    auto page = std::make_unique<CPDFDict>(*this);
    page->MakeIndirect();
    page->SetName("Type", "Page");
    page->Set("Parent", &root);
    CPDFStream* contents = page->Set("Contents", std::make_unique<CPDFStream>(*this));
    contents->TakeBuffer(std::move(m_spareContent));
    kids.Add(std::move(page));
    m_pContents = contents;
}

CPDFDict& CPDFDoc::GetCurrentPage()
{
    CPDFArray& kids = KidsOf(GetRoot());
    if (kids.GetSize() == 0)
        ThrowPDFException(PDFERR_CREATE);
    auto* page = dynamic_cast<CPDFDict*>(kids.GetAt(kids.GetSize() - 1));
    if (!page)
        ThrowPDFException(PDFERR_TYPE);
    return *page;
}

int CPDFDoc::GetPageCount() const
{
    if (!m_pRoot)
        return 0;
    auto* kids = dynamic_cast<CPDFArray*>(m_pRoot->Lookup("Kids"));
    return kids ? static_cast<int>(kids->GetSize()) : 0;
}

void CPDFDoc::WriteContent(QByteArrayView text)
{
    if (!m_pContents) {
        m_pContents = dynamic_cast<CPDFStream*>(GetCurrentPage().Lookup("Contents"));
        if (!m_pContents)
            ThrowPDFException(PDFERR_CREATE);
    }
    m_pContents->Write(text);
}

QString CPDFDoc::AddFont(const CPDFFontRequest& request)
{
    CPDFDict& fonts = FontsOf(GetSharedResources());
    const QString name = QStringLiteral("F%1").arg(fonts.GetCount() + 1);
    // Fonts are indirect objects, numbered before everything their build
    // makes, so each is completed (program, subset tag, names) before its
    // descriptor, widths and program are written. Readers expect font
    // resources they can refer to by number.
    auto made = std::make_unique<CPDFFont>(*this);
    made->MakeIndirect();
    CPDFFont* font = fonts.Set(name.toLatin1(), std::move(made));
    font->Build(request);
    return name;
}

CPDFFont* CPDFDoc::FindFont(const QString& name)
{
    // Text runs ask for the same few fonts run after run; fonts stay under
    // their names until the document goes.
    for (const auto& [found, font] : m_foundFonts) {
        if (found == name)
            return font;
    }
    auto* font = dynamic_cast<CPDFFont*>(FontsOf(GetSharedResources()).Lookup(NarrowName(name)));
    if (!font)
        ThrowPDFException(PDFERR_CREATE, name);
    m_foundFonts.emplace_back(name, font);
    return font;
}

CPDFFontProgram& CPDFDoc::GetFontProgram(const CPDFFontRequest& request)
{
    const QString path = QFileInfo(request.m_strPath).absoluteFilePath();
    for (const auto& program : m_programs) {
        if (QFileInfo(program->GetFile()->GetPath()).absoluteFilePath() == path
            && program->GetFile()->GetFaceIndex() == request.m_nIndex)
            return *program;
    }
    CFontMatch match;
    match.m_strPath = request.m_strPath;
    match.m_nIndex = request.m_nIndex;
    match.m_bSymbolEncoding = request.m_bSymbol;
    auto file = CFontFileMetrics::ForMatch(match);
    if (!file)
        ThrowPDFException(PDFERR_FONT_USE, request.m_strFaceName);
    m_programs.push_back(std::make_unique<CPDFFontProgram>(*this, file, MakePdfFontName(*file)));
    return *m_programs.back();
}

void CPDFDoc::WarnFont(const QString& key, const QString& text)
{
    if (m_warnedFonts.contains(key))
        return;
    m_warnedFonts.append(key);
    CReporter::Current().MessageBox(text, MB_ICONWARNING);
}

void CPDFDoc::AddImage(const QString& name, const QImage& image)
{
    CPDFDict& resources = GetSharedResources();
    CPDFObject* found = resources.Lookup("XObject");
    auto* images = dynamic_cast<CPDFDict*>(found);
    if (found && !images)
        ThrowPDFException(PDFERR_CREATE);
    if (!images)
        images = resources.Set("XObject", std::make_unique<CPDFDict>(*this));

    // Transparent parts show the white of the page, as on screen and paper.
    QImage source = image;
    source.setDevicePixelRatio(1.0);
    QImage canvas(source.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.drawImage(0, 0, source);
    }
    const QImage rgb = canvas.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();

    auto stream = std::make_unique<CPDFStream>(*this);
    CPDFDict& dict = stream->GetDict();
    dict.SetName("Subtype", "Image");
    dict.SetInt("Width", width);
    dict.SetInt("Height", height);
    dict.SetName("ColorSpace", "DeviceRGB");
    dict.SetInt("BitsPerComponent", 8);

    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(rgb))
            png.clear();
    }
    const QByteArray data = png.isEmpty() ? QByteArray() : PngImageData(png, width, height);
    if (!data.isEmpty()) {
        // The PNG's image data already is deflated, with a predictor per row.
        stream->Write(data);
        stream->SetCompression(false);
        dict.SetName("Filter", "FlateDecode");
        auto parms = std::make_unique<CPDFDict>(*this);
        parms->SetInt("Predictor", 15);
        parms->SetInt("Colors", 3);
        parms->SetInt("Columns", width);
        dict.Set("DecodeParms", std::move(parms));
    } else {
        // No usable PNG: the samples themselves, deflated as any stream.
        for (int y = 0; y < height; ++y)
            stream->Write(rgb.constScanLine(y), static_cast<std::size_t>(width) * 3);
    }
    // The image is final: it goes out now, a stand-in keeps its name.
    const QByteArray key = NarrowName(name);
    CPDFStream* entered = images->Set(key, std::move(stream));
    images->Set(key, SpillWithStandIn(*entered));
}

const QByteArray& CPDFDoc::Deflate(QByteArrayView data)
{
    if (!m_pDeflater)
        m_pDeflater = std::make_unique<CPdfDeflater>();
    m_pDeflater->Deflate(data, m_deflated);
    return m_deflated;
}

QString CPDFDoc::NextSubsetTag()
{
    if (!m_bEmbedFonts || !m_bSubsetFonts)
        return {};
    return SubsetTagFor(m_nSubsetTags++);
}

QString CPDFDoc::SubsetTagFor(std::uint32_t n)
{
    QString tag(6, u'A');
    for (int i = 5; i >= 0; --i) {
        tag[i] = QChar(u'A' + static_cast<char16_t>(n % 26));
        n /= 26;
    }
    return tag;
}

QByteArray CPDFDoc::FormatCreationDate(std::time_t when)
{
    std::tm local{};
    if (!localtime_r(&when, &local))
        return QByteArrayLiteral("D:19700101000000Z00'00'");
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "D:%Y%m%d%H%M%S", &local);
    QByteArray date(text, static_cast<qsizetype>(length));
    // Minutes to add to local time to get UTC.
    const long bias = -local.tm_gmtoff / 60;
    const char sign = bias < 0 ? '+' : bias == 0 ? 'Z' : '-';
    const long magnitude = bias < 0 ? -bias : bias;
    char zone[32];
    std::snprintf(zone, sizeof zone, "%c%02ld'%02ld'", sign, magnitude / 60, magnitude % 60);
    return date + zone;
}

QByteArray CPDFDoc::ComputeFileId(const QByteArray& creationDate) const
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(creationDate);
    QByteArray path;
    path.reserve(m_strPath.size() * 2);
    for (const QChar ch : m_strPath) {
        path += static_cast<char>(ch.unicode() & 0xFF);
        path += static_cast<char>(ch.unicode() >> 8);
    }
    md5.addData(path);
    const auto count = static_cast<std::uint32_t>(m_pFile ? m_pFile->GetCount() : 0);
    const char countBytes[4] = {static_cast<char>(count), static_cast<char>(count >> 8),
                                static_cast<char>(count >> 16), static_cast<char>(count >> 24)};
    md5.addData(QByteArrayView(countBytes, 4));
    for (const CPDFDict::CPDFDictEntry& entry : GetInfo().GetEntries())
        md5.addData(entry.m_pObject->ToString(true));
    return md5.result();
}

void CPDFDoc::WriteTrailer()
{
    if (m_bFinished || !m_pFile)
        return;
    m_bFinished = true;
    CPDFDict& root = GetRoot();
    root.SetInt("Count", static_cast<int>(KidsOf(root).GetSize()));

    const QByteArray date = FormatCreationDate(m_tNow != 0 ? m_tNow : std::time(nullptr));
    GetInfo().SetString("CreationDate", date);
    const QByteArray digest = ComputeFileId(date);
    auto id = std::make_unique<CPDFArray>(*this);
    for (int i = 0; i < 2; ++i) {
        auto part = std::make_unique<CPDFObject>(*this);
        part->SetBytes16(reinterpret_cast<const std::uint8_t*>(digest.constData()));
        id->Add(std::move(part));
    }

    // Every object in number order. Objects a font makes while it is
    // completed get higher numbers and are written in the same pass.
    // Spilled objects are copied back; neighbours in both files are copied
    // as one run.
    if (m_pSpill)
        m_pSpill->Close();
    std::uint64_t runAt = 0;
    std::uint64_t runLength = 0;
    const auto copyRun = [&] {
        if (runLength != 0)
            CopySpilled(runAt, runLength);
        runLength = 0;
    };
    for (std::size_t i = 1; i < m_XRefs.size(); ++i) {
        const CXRef& entry = m_XRefs[i];
        if ((entry.m_nFlags & XREF_FREE) || entry.m_nOffset != 0)
            continue;
        const bool spilled = (entry.m_nFlags & XREF_SPILLED) != 0;
        if (!spilled && !entry.m_pObject)
            continue;
        const std::uint64_t offset = m_pFile->GetCount() + runLength;
        if (offset > std::numeric_limits<std::uint32_t>::max())
            ThrowPDFException(PDFERR_STREAM_SIZE);
        m_XRefs[i].m_nOffset = static_cast<std::uint32_t>(offset);
        if (spilled) {
            if (runLength == 0 || runAt + runLength != entry.m_nSpillAt) {
                copyRun();
                runAt = entry.m_nSpillAt;
            }
            runLength += entry.m_nSpillLength;
            continue;
        }
        copyRun();
        CPDFObject* object = entry.m_pObject;
        object->WriteIndirect(*m_pFile);
    }
    copyRun();

    const std::uint64_t xref = m_pFile->GetCount();
    if (xref > std::numeric_limits<std::uint32_t>::max())
        ThrowPDFException(PDFERR_STREAM_SIZE);
    const std::size_t count = m_XRefs.size();
    m_pFile->Write("xref\n0 " + QByteArray::number(static_cast<qulonglong>(count)) + "\n");
    for (const CXRef& entry : m_XRefs) {
        char line[32];
        std::snprintf(line, sizeof line, "%010u %05u %c \n", entry.m_nOffset, entry.m_nGeneration,
                      (entry.m_nFlags & XREF_FREE) ? 'f' : 'n');
        m_pFile->Write(line, 20);
    }
    m_pTrailer->SetInt("Size", static_cast<int>(count));
    m_pTrailer->Set("Root", std::move(m_pCatalog));
    m_pTrailer->Set("ID", std::move(id));
    m_pFile->Write("trailer\n");
    m_pTrailer->WriteValue(*m_pFile);
    m_pFile->Write("\nstartxref\n" + QByteArray::number(static_cast<qulonglong>(xref)) + "\n%%EOF\n");
}

bool CPDFDoc::Close()
{
    if (!m_pFile)
        return m_bFinished && !m_bFailed;
    try {
        WriteTrailer();
        m_pFile->Close();
        // Nothing is buffered below the file: the commit syncs and renames,
        // and a full disk there is reported in the same words as before.
        errno = 0;
        if (!m_pSaveFile->commit())
            ThrowDeviceWriteError(*m_pSaveFile, errno, m_strPath);
        Cleanup(false);
        return true;
    } catch (const std::exception& e) {
        try {
            ReportFailure(e);
        } catch (...) {
        }
        Cleanup(true);
        return false;
    }
}

void CPDFDoc::Abandon()
{
    if (m_pFile || m_pSaveFile || m_pRoot || m_pTrailer || m_pCatalog || m_nSpillFd >= 0)
        Cleanup(true);
}

void CPDFDoc::Cleanup(bool failed)
{
    m_bFailed = failed;
    m_pCurFont = nullptr;
    m_pContents = nullptr;
    m_foundFonts.clear();
    m_spareContent = QByteArray();
    // The trailer takes Info, the catalog (once it is Root) and the ID with
    // it; the page tree takes pages, content, resources, fonts and images.
    m_pTrailer.reset();
    m_pCatalog.reset();
    m_pRoot.reset();
    m_programs.clear();
    // The spill file goes with its handle, whatever became of the export.
    if (m_pSpill) {
        m_pSpill->Abort();
        m_pSpill.reset();
    }
    m_pSpillDevice.reset();
    if (m_nSpillFd >= 0) {
        ::close(m_nSpillFd);
        m_nSpillFd = -1;
    }
    if (m_pFile) {
        if (failed)
            m_pFile->Abort();
        m_pFile.reset();
    }
    if (m_pSaveFile) {
        // Without a commit the temporary file goes and the target stays.
        if (failed)
            m_pSaveFile->cancelWriting();
        m_pSaveFile.reset();
    }
}
int CPDFDoc::EscapeChar(std::uint8_t byte, char* out)
{
    char escaped = 0;
    switch (byte) {
    case '\n': escaped = 'n'; break;
    case '\r': escaped = 'r'; break;
    case '\t': escaped = 't'; break;
    case '\b': escaped = 'b'; break;
    case '\f': escaped = 'f'; break;
    case '(': case ')': case '\\': escaped = static_cast<char>(byte); break;
    default: break;
    }
    if (escaped) {
        out[0] = '\\';
        out[1] = escaped;
        return 2;
    }
    if (byte < 32 || byte == 127) {
        out[0] = '\\';
        out[1] = static_cast<char>('0' + ((byte >> 6) & 7));
        out[2] = static_cast<char>('0' + ((byte >> 3) & 7));
        out[3] = static_cast<char>('0' + (byte & 7));
        return 4;
    }
    out[0] = static_cast<char>(byte);
    return 1;
}

namespace {

// An adjustment after a character: n x scale truncated, between the closing
// and the opening delimiter of the strings around it.
void AppendAdjustment(CPdfOpBuffer& out, char close, char open, int first, int second, double scale)
{
    const double value = std::trunc((static_cast<double>(second) - first) * scale);
    const long long n = std::isfinite(value) ? static_cast<long long>(std::clamp(value, -1e15, 1e15)) : 0;
    out.Append(close);
    out.AppendInt(n);
    out.Append(open);
}

} // namespace

void CPDFDoc::ShowText(const std::uint8_t* bytes, int count, const int* first, const int* second, double scale)
{
    if (count <= 0)
        return;
    int balance = 0;
    for (int i = 0; i < count; ++i) {
        if (m_pCurFont)
            m_pCurFont->MarkUsed(bytes[i]);
        if (bytes[i] == '(' && balance >= 0)
            ++balance;
        else if (bytes[i] == ')')
            --balance;
    }
    const bool arrays = first && second;
    const bool plainParens = !arrays && balance == 0;
    CPdfOpBuffer& out = m_textRun;
    out.Clear();
    out.Append(arrays ? "[(" : "(");
    for (int i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        if (plainParens && (byte == '(' || byte == ')'))
            out.Append(static_cast<char>(byte));
        else
            out.Commit(static_cast<std::size_t>(EscapeChar(byte, out.Reserve(4))));
        if (arrays && second[i] != first[i])
            AppendAdjustment(out, ')', '(', first[i], second[i], scale);
    }
    out.Append(arrays ? ")]TJ\n" : ")Tj\n");
    WriteContent(out.View());
}

void CPDFDoc::ShowGlyphs(const std::uint16_t* glyphs, const char32_t* chars, int count, const int* first,
                         const int* second, double scale)
{
    if (count <= 0)
        return;
    static constexpr char kHex[] = "0123456789ABCDEF";
    const bool arrays = first && second;
    CPdfOpBuffer& out = m_textRun;
    out.Clear();
    out.Append(arrays ? "[<" : "<");
    for (int i = 0; i < count; ++i) {
        if (m_pCurFont)
            m_pCurFont->MarkGlyphUsed(glyphs[i], chars ? chars[i] : 0);
        const std::uint16_t g = glyphs[i];
        char* at = out.Reserve(4);
        at[0] = kHex[g >> 12];
        at[1] = kHex[(g >> 8) & 15];
        at[2] = kHex[(g >> 4) & 15];
        at[3] = kHex[g & 15];
        out.Commit(4);
        if (arrays && second[i] != first[i])
            AppendAdjustment(out, '>', '<', first[i], second[i], scale);
    }
    out.Append(arrays ? ">]TJ\n" : ">Tj\n");
    WriteContent(out.View());
}
