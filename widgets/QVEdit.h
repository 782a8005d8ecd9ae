#pragma once
// The edit control of the program's text fields (titles, footers, the Enter
// Text dialog): a paste reads the clipboard through the program's clipboard
// reader, taking the program's own text format first, else plain text with
// its suit symbols in their escaped form, and inserts it as one undoable
// edit.

#include <QtWidgets/QPlainTextEdit>

class CQVEdit : public QPlainTextEdit
{
public:
    explicit CQVEdit(QWidget* parent = nullptr);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
