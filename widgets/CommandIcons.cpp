/*
 * One table ties command ids to a desktop theme name, a bundled SVG drawing or both, and the
 * lookups here start from it. CommandIcon takes the theme route through StandardIcon when there is
 * a theme name, and otherwise renders the bundled drawing. DeferredCommandIcon puts an icon engine
 * in front of that, so the lookup and rendering wait until the icon is first used. Unknown ids
 * give a null icon on each route.
 */
#include "widgets/CommandIcons.h"

#include "document/QuorvelDoc.h"
#include "platform/Profile.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QIconEngine>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtSvg/QSvgRenderer>

namespace {

struct CCommandImage
{
    int id;
    const char* theme;      // the desktop theme's name; null for our own commands
    const char* drawing;    // our own drawing, under :/icons/commands/
};

// Command ids of the framework's commands and of the toolbar placeholders.
enum : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_HELP_INDEX = 57667,
    ID_HELP = 57670,
    ID_SELECT_BOARD_PLACEHOLDER = 32976,
    ID_EDIT_CUT = 57635,
    ID_EDIT_COPY = 57634,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_DELETE = 32850,
    ID_INSERT_SPADE = 32895,
    ID_INSERT_HEART = 32894,
    ID_INSERT_DIAMOND = 32893,
    ID_INSERT_CLUB = 32892,
};

// Each id should appear once, since the search stops at the first match. An entry with a theme
// name needs a drawing of the same name, because StandardIcon falls back to a drawing by the
// theme's name and does not read the third column.
const CCommandImage kImages[] = {
    {ID_FILE_NEW, "document-new", "document-new"},
    {ID_FILE_OPEN, "document-open", "document-open"},
    {ID_FILE_SAVE, "document-save", "document-save"},
    {ID_FILE_PRINT, "document-print", "document-print"},
    {ID_FILE_PRINT_PREVIEW, "document-print-preview", "document-print-preview"},
    {ID_EDIT_CUT, "edit-cut", "edit-cut"},
    {ID_EDIT_COPY, "edit-copy", "edit-copy"},
    {ID_EDIT_PASTE, "edit-paste", "edit-paste"},
    {ID_EDIT_DELETE, "edit-delete", "edit-delete"},
    {CQuorvelDoc::ID_EDIT_UNDO, "edit-undo", "edit-undo"},
    {CQuorvelDoc::ID_EDIT_REDO, "edit-redo", "edit-redo"},
    {CQuorvelDoc::ID_EDIT_FIND, "edit-find", "edit-find"},
    {CQuorvelDoc::ID_PREV_BOARD, "go-previous", "go-previous"},
    {CQuorvelDoc::ID_NEXT_BOARD, "go-next", "go-next"},
    {ID_HELP_INDEX, "help-contents", "help-contents"},
    {ID_HELP, "help-contents", "help-contents"},
    // The program's own commands.
    {ID_SELECT_BOARD_PLACEHOLDER, nullptr, "board-select"},
    {CQuorvelDoc::ID_BOARD_EDIT, nullptr, "board-edit"},
    {CQuorvelDoc::ID_BOARD_ROTATE, nullptr, "board-rotate"},
    {CQuorvelDoc::ID_BOARD_DOUBLE_DUMMY, nullptr, "board-double-dummy"},
    {ID_INSERT_SPADE, nullptr, "suit-spade"},
    {ID_INSERT_HEART, nullptr, "suit-heart"},
    {ID_INSERT_DIAMOND, nullptr, "suit-diamond"},
    {ID_INSERT_CLUB, nullptr, "suit-club"},
};

// The pointer refers to the static table, so it stays valid and must not be freed. Null means the
// command has no image.
const CCommandImage* FindImage(int id)
{
    for (const CCommandImage& image : kImages) {
        if (image.id == id)
            return &image;
    }
    return nullptr;
}

// A drawing rendered at the sizes toolbars and menus ask for, twice as large
// for high-density screens; Qt makes the disabled look from these.
QIcon RenderDrawing(const char* name)
{
    QSvgRenderer renderer(QStringLiteral(":/icons/commands/%1.svg").arg(QLatin1String(name)));
    // A drawing that is absent or cannot be parsed gives a null icon instead of blank pixmaps.
    if (!renderer.isValid())
        return QIcon();
    QIcon icon;
    // The larger sizes also serve doubled screens: 32 covers 16 and 48 covers 24.
    for (int size : {16, 22, 24, 32, 48}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be cleared before the drawing is laid
        // over it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // Painting has to finish before the image is converted.
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// An icon whose image is made by CommandIcon the first time anything draws,
// measures or asks about it; from then on the made icon answers.
class CDeferredIconEngine : public QIconEngine
{
public:
    explicit CDeferredIconEngine(int id) : m_nId(id) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    // A request for 32 by 32 at scale 2 becomes 16 by 16 logical pixels at a pixel ratio of 2.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The size asked for is in device pixels.
        return Icon().pixmap(size / scale, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    QString iconName() override { return Icon().name(); }
    // Asking whether the icon is null also makes it, so this test gives up the delay.
    bool isNull() override { return Icon().isNull(); }
    QString key() const override { return QStringLiteral("QuorvelDeferred"); }
    // The copy takes along an icon already made; if there is none yet, the copy makes its own
    // later.
    QIconEngine* clone() const override { return new CDeferredIconEngine(*this); }

private:
    const QIcon& Icon()
    {
        // A separate flag is kept because the made icon may itself be null; testing the icon
        // instead would repeat the failed lookup on each call.
        if (!m_bMade) {
            m_icon = CommandIcon(m_nId);
            m_bMade = true;
        }
        return m_icon;
    }

    int m_nId;
    bool m_bMade = false;
    QIcon m_icon;
};

} // namespace

// An id without a table entry gets a plain null icon at once. For a known id the engine is handed
// to the QIcon, which owns and deletes it.
QIcon DeferredCommandIcon(int id)
{
    if (!FindImage(id))
        return QIcon();
    return QIcon(new CDeferredIconEngine(id));
}

// Null has two meanings here: the id is unknown, or the command has only a bundled drawing.
const char* CommandIconThemeName(int id)
{
    const CCommandImage* image = FindImage(id);
    return image ? image->theme : nullptr;
}

// Skips the desktop theme even for commands that have a theme name.
QIcon BundledCommandIcon(int id)
{
    // Pixmaps need the GUI application; a run without one has no images.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QIcon();
    const CCommandImage* image = FindImage(id);
    if (!image)
        return QIcon();
    return RenderDrawing(image->drawing);
}

QIcon StandardIcon(const char* name)
{
    // The theme is asked first, so the desktop's own image wins over the bundled drawing of the
    // same name.
    if (QIcon::hasThemeIcon(QLatin1String(name)))
        return QIcon::fromTheme(QLatin1String(name));
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QIcon();
    return RenderDrawing(name);
}

QIcon CommandIcon(int id)
{
    // The standard commands' drawings have the theme's names.
    const char* theme = CommandIconThemeName(id);
    // An unknown id has no theme name either, so it takes the second branch and comes back as a
    // null icon.
    return theme ? StandardIcon(theme) : BundledCommandIcon(id);
}

bool UseCustomDragCursors()
{
    // The setting is asked for on each call and not kept here; a nonzero value means yes.
    return CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("CustomCursors"), 1) != 0;
}
