/*
 * Accepts pasted text in the program's own format or as plain text, and inserts what
 * GetClipboardText makes of it at the cursor. Read-only controls and empty texts are left
 * unchanged.
 */
#include "widgets/QVEdit.h"

#include "document/InsertBoards.h"

#include <QtCore/QMimeData>

namespace {

constexpr char16_t kQvTextMimeType[] = u"text/x-qvtext";

} // namespace

CQVEdit::CQVEdit(QWidget* parent) : QPlainTextEdit(parent) {}

bool CQVEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source
           && (source->hasFormat(QString::fromUtf16(kQvTextMimeType)) || source->hasFormat(QStringLiteral("text/plain")));
}

void CQVEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || isReadOnly())
        return;
    const QString text = GetClipboardText(*source);
    if (text.isEmpty())
        return;
    // One edit block: a single Undo takes the whole paste back.
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    // Replaces a selection if there is one, inside the same undo step.
    cursor.insertText(text);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}
