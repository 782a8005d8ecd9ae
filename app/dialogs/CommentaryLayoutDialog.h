#pragma once
// Debug > Commentary Layout: lists, character by character, how the board
// view has laid out one rich text (the one that holds the caret), with the
// widths and positions it computed on the screen and the printer. It only
// reads the layout.

#include <QtWidgets/QDialog>

class CTextLayoutState;
class QPlainTextEdit;
class QTreeWidget;

class CCommentaryLayoutDialog : public QDialog
{
public:
    enum : int { IDD = 245, IDC_LIST = 1191, IDC_SUMMARY = 1290 };
    // The summary shows this many characters, then an ellipsis.
    static constexpr int kSummaryChars = 60;

    CCommentaryLayoutDialog(const CTextLayoutState& layout, QWidget* parent = nullptr);

    // The summary line and the first characters of the text, a line feed
    // shown as a left-pointing triangle.
    static QString Summary(const CTextLayoutState& layout);
    // The character column's text: a blank for a control character, a suit
    // symbol for the Symbol font's suit codes, else the character itself.
    static QString CharacterCell(char16_t ch);

    QTreeWidget& List() const { return *m_pList; }
    QPlainTextEdit& SummaryEdit() const { return *m_pSummary; }

private:
    void FillList(const CTextLayoutState& layout);

    QTreeWidget* m_pList = nullptr;
    QPlainTextEdit* m_pSummary = nullptr;
};
