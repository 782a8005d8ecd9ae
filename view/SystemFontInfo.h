#pragma once
// Debug > View System Font Info: for every installed font, whether the PDF
// writer can embed it. It sits beside the view because it reads fonts with
// the PDF writer's font reader, which the document cannot reach.

#include <QtCore/QString>

#include <vector>

class CDialogHost;
class CFrameHost;

// One installed face as fontconfig lists it.
struct CSystemFontEntry
{
    QString m_strPath;
    int m_nIndex = 0;
    QString m_strFullName;
    QString m_strStyle;
    QString m_strFormat;    // fontconfig's font format: "TrueType", "CFF", "Type 1", ...
};

// Every scalable face fontconfig knows, sorted by name.
std::vector<CSystemFontEntry> ListSystemFonts();
// The report: a heading, then one line per face with its name, style,
// kind and flags, the embedding permission, and ": OK" or the reason the
// PDF writer cannot read it. A bad font never stops the report.
QString BuildSystemFontInfo(const std::vector<CSystemFontEntry>& fonts, CFrameHost* host = nullptr);
// Builds the report for the installed fonts and shows it in the host's
// text dialog titled "System Font Info", under the frame's wait cursor.
void ViewSystemFontInfo(CFrameHost& frame, CDialogHost& dialogs);
