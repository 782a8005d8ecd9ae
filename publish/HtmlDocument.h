#pragma once
// The open document as one XHTML 1.0 Transitional page in UTF-8: the head
// with the generator and options comments, an optional site boilerplate file
// merged into head and body, an optional fixed navigation bar, the boards,
// the final text and the deal statistics, and the footer with the page-footer
// fields, the popup script, the validation badge and the credit link. It also
// drives Save As HTML and Display in Web Browser. It reads the view and its
// document through their public interfaces and writes through a CTextStore.

#include "publish/HtmlBoard.h"
#include "view/QuorvelView.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <vector>

class CPBNGame;
class CQuorvelDoc;
class CQuorvelView;
class CTextStore;
class QFile;

// The program's pages on the web: the credit link and the generator meta.
QString GetHtmlHomePage();
// The validation service's referer check and its badge image.
QString GetHtmlValidatorCheckAddress();
QString GetHtmlValidatorIconAddress();

// The two parts of a site boilerplate file. The head part ends with the
// file's "</head>" (its own doctype, xml declaration, html and head start
// tags left out: our page has them); the body part is what follows the
// file's body start tag, without its "</body>" and "</html>". A file without
// an end-of-head tag is body part whole. Bytes that are not valid UTF-8 are
// read as Windows-1252; both parts are UTF-8.
struct CHtmlBoilerplate
{
    QByteArray m_head;
    QByteArray m_body;
    bool m_bHasTitle = false;   // the head part holds a title element
};
CHtmlBoilerplate SplitHtmlBoilerplate(const QByteArray& data);

// The page title with its backslash escapes resolved: "\n" is a blank (none
// at the start or after a blank), "\S" "\H" "\D" "\C" the suit symbols, any
// other escape is dropped. Leading "#" characters are removed first.
QString ResolveHtmlTitle(QStringView title);

// The view's page commands, for the app to install: they run the writers
// below on the view they are called for; openUrl opens the browser.
CQuorvelView::CHtmlCommands MakeHtmlCommands(std::function<void(const QString&)> openUrl);

class CHtmlDocument
{
public:
    explicit CHtmlDocument(CQuorvelView& view);

    // The whole page (flags HWF_). Boilerplate: an open file or null; boards:
    // null for every board with visible content. False when something failed
    // while writing, after reporting it; the current board and the screen
    // layout are restored in every case.
    bool WriteHtmlDocument(CTextStore& store, QFile* boilerplate, const std::vector<CPBNGame*>* boards, int flags);
    // Document type, head and the body start tag; the body part of the
    // boilerplate goes to bodyBoilerplate when asked for.
    void WriteHtmlHead(CTextStore& store, QFile* boilerplate, int flags, QByteArray* bodyBoilerplate);
    void WriteHtmlOptionsComment(CTextStore& store);
    void WriteHtmlTitle(CTextStore& store);
    void WriteHtmlStatistics(CTextStore& store);
    void WriteHtmlFooter(CTextStore& store, int flags);
    // Resource 1 the popup script, 2 the popup element.
    void WriteHtmlResources(CTextStore& store, int resource);

    // The boards a page shows: those with visible content, in order.
    void CollectVisibleGames(std::vector<CPBNGame*>& boards) const;

    // Opens the options' boilerplate file into file. False without a path,
    // or when it cannot be opened and the user takes OK (the page is written
    // without it); Cancel throws CUserException.
    bool OpenHtmlBoilerplate(QFile& file);
    // Writes the page to path (atomically) with the document's first board
    // current for the call. An open failure is shown; false on any failure.
    bool SaveHtmlFile(const QString& path, QFile* boilerplate);
    // The page Save As HTML writes, into a store opened in UTF-8.
    bool WriteHtmlPage(CTextStore& store, QFile* boilerplate);

    // File > Save As HTML.
    void OnFileSaveAsHtml();
    // File > Display in Web Browser: the page in a new temporary file whose
    // file URL goes to openUrl.
    void OnFileDisplayInBrowser(const std::function<void(const QString&)>& openUrl);
    // Save As HTML, Display in Web Browser and Validate HTML need a board.
    static bool IsHtmlOutputEnabled(const CQuorvelDoc& doc);

    // The navigation-bar height in pixels at 96 per inch, rounded up.
    static int GetNavBarPixels(double inches);

private:
    CQuorvelDoc& Doc() const;
    void WriteNavigationBar(CTextStore& store, const std::vector<CPBNGame*>& boards, bool vertical);
    QString PageTitle(int flags);
    QString CssFont(int slot) const;

    CQuorvelView& m_view;
    CHtmlBoard m_board;
};
