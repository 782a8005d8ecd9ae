/*
 * Builds a text report on how each installed scalable font fares when loaded for PDF output.
 * ListSystemFonts asks fontconfig for the fonts and copies what it needs into plain entries;
 * BuildSystemFontInfo then reads the metrics and attempts a full load for each entry, adding one
 * line per font. ViewSystemFontInfo joins the two and shows the result.
 */
#include "view/SystemFontInfo.h"

#include "document/DialogHost.h"
#include "document/FrameHost.h"
#include "platform/FontService.h"
#include "pdf/FontFile.h"
#include "pdf/PDFException.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace {

QString FcString(FcPattern* pattern, const char* object)
{
    // The string stays owned by the pattern, so it is copied into a QString and must not be freed
    // here.
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) == FcResultMatch && value)
        return QString::fromUtf8(reinterpret_cast<const char*>(value));
    return QString();
}

QString EmbeddingText(int fsType)
{
    QString text;
    // The low four bits pick the base text and the higher flags add to it: 0x104 gives
    // "Print&Preview/No subsetting".
    switch (fsType & 0xF) {
    case 0: text = QStringLiteral("Installable"); break;
    case 2: text = QStringLiteral("Restricted"); break;
    case 4: text = QStringLiteral("Print&Preview"); break;
    case 8: text = QStringLiteral("Editable"); break;
    // Any other combination is shown as the whole value in hex. For 0x000c, toUpper makes "0X000C"
    // and the replace restores the small x, giving "0x000C".
    default: text = QStringLiteral("0x%1").arg(fsType, 4, 16, QLatin1Char('0')).toUpper().replace(u'X', u'x'); break;
    }
    if (fsType & 0x100)
        text += QStringLiteral("/No subsetting");
    if (fsType & 0x200)
        text += QStringLiteral("/Bitmaps only");
    return text;
}

} // namespace

std::vector<CSystemFontEntry> ListSystemFonts()
{
    std::vector<CSystemFontEntry> fonts;
    if (!FcInit())
        return fonts;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The listed patterns carry just the properties named here, so a property read in the loop
    // below must be in this list too. The null ends the variable arguments.
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FULLNAME, FC_FAMILY, FC_STYLE, FC_FONTFORMAT, nullptr);
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            CSystemFontEntry entry;
            entry.m_strPath = FcString(font, FC_FILE);
            FcPatternGetInteger(font, FC_INDEX, 0, &entry.m_nIndex);
            entry.m_strFullName = FcString(font, FC_FULLNAME);
            if (entry.m_strFullName.isEmpty())
                entry.m_strFullName = FcString(font, FC_FAMILY);
            entry.m_strStyle = FcString(font, FC_STYLE);
            entry.m_strFormat = FcString(font, FC_FONTFORMAT);
            fonts.push_back(std::move(entry));
        }
        // Destroying the set also frees its patterns; the entries remain valid because they hold
        // copies.
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // Sorted by name without regard to case; entries with equal names may come out in any order,
    // as std::sort is not stable.
    std::sort(fonts.begin(), fonts.end(), [](const CSystemFontEntry& a, const CSystemFontEntry& b) {
        return a.m_strFullName.compare(b.m_strFullName, Qt::CaseInsensitive) < 0;
    });
    return fonts;
}

QString BuildSystemFontInfo(const std::vector<CSystemFontEntry>& fonts, CFrameHost* host)
{
    QString text = QStringLiteral("Quorvel 'Write As PDF' support status for all fonts\r\n\r\n");
    for (const CSystemFontEntry& font : fonts) {
        QString line = font.m_strFullName;
        if (!font.m_strStyle.isEmpty() && font.m_strStyle.compare(u"regular", Qt::CaseInsensitive) != 0)
            line += u',' + font.m_strStyle;
        // Shown before the font is opened, so the message names the font being worked on. Without
        // a host the report is built silently.
        if (host)
            host->ShowFrameMessage(line, 1);
        const bool trueType = font.m_strFormat == u"TrueType";
        const bool cff = font.m_strFormat == u"CFF";
        if (trueType || cff)
            line += QStringLiteral(",type=TRUETYPE");

        QString error;
        const auto metrics = CFontFileMetrics::Load(font.m_strPath, font.m_nIndex, false, &error);
        // Without metrics there is nothing to describe, so the font gets its failure line and the
        // loop goes on.
        if (!metrics) {
            text += line + QStringLiteral(": Could not create font\r\n");
            continue;
        }
        line += u'[';
        if (metrics->IsItalic())
            line += QStringLiteral(" italic");
        if (metrics->GetWeightClass() >= 700)
            line += QStringLiteral(" bold");
        // The exact complement of the two tests above, so the brackets hold at least one style
        // word; a weight of 600 without italic counts as regular.
        if (!metrics->IsItalic() && metrics->GetWeightClass() < 700)
            line += QStringLiteral(" regular");
        if (cff)
            line += QStringLiteral(" PS-OpenType");
        else if (trueType && metrics->HasOS2())
            line += QStringLiteral(" TT-OpenType");
        if (font.m_strFormat == u"Type 1")
            line += QStringLiteral(" type1");
        line += u']';
        if (metrics->HasOS2())
            line += QStringLiteral(",Embedding=") + EmbeddingText(metrics->GetFsType());
        else
            line += QStringLiteral(",Embedding=Not Available");
        // The trial load decides between OK and an exception text. Catching inside the loop
        // confines a CException to its own font, and the description gathered so far is kept in
        // the line.
        try {
            CFontFile file;
            if (!file.Load(font.m_strPath, font.m_strFullName))
                ThrowPDFException(PDFERR_FONT_EMBED, font.m_strFullName);
            file.ReadCmap();
            line += QStringLiteral(": OK\r\n");
        } catch (const CException& e) {
            line += QStringLiteral(": Exception: ") + e.GetErrorMessage().left(256) + QStringLiteral("\r\n");
        }
        text += line;
    }
    // An empty text replaces the last font's name once the loop is done.
    if (host)
        host->ShowFrameMessage(QString(), 1);
    return text;
}

void ViewSystemFontInfo(CFrameHost& frame, CDialogHost& dialogs)
{
    QString text;
    {
        // The inner scope ends the wait cursor before the dialog opens.
        CScopedWaitCursor wait(frame, true);
        text = BuildSystemFontInfo(ListSystemFonts(), &frame);
    }
    dialogs.ShowTextDialog(QStringLiteral("System Font Info"), text);
}
