#pragma once
// The read-only text viewer: reports and logs (the printing diagnostics, the
// debug listings, the solver's and GIB's logs) shown in a resizable dialog
// with OK and Help. Its size and position are remembered under its caption.

#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtWidgets/QDialog>

class QPlainTextEdit;

class CTextDialog : public QDialog
{
public:
    enum : int { IDD = 146, IDC_TEXT = 1056, ID_HELP = 57670 };
    // The help context of the viewer when the caller gives none.
    static constexpr int kDefaultHelpContext = 0x20000 + IDD;

    explicit CTextDialog(QWidget* parent = nullptr);

    // Set before the dialog is shown.
    QString m_strCaption;
    int m_nHelpContext = kDefaultHelpContext;
    QString m_strText;
    bool m_bFixedPitch = false;

    // Fills the controls from the members and attaches the size box under the
    // caption; the runner's show calls it, and a test that never shows the
    // dialog calls it itself.
    void InitDialog();
    // The text as the edit holds it, lines without their line ends.
    QStringList GetLines() const;
    QPlainTextEdit* GetEdit() const { return m_pEdit; }

    // Lone LF and lone CR become CR LF; a text without lone ones stays as it is.
    static QString NormalizeLineEnds(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnHelp();

    QPlainTextEdit* m_pEdit = nullptr;
    bool m_bInitialized = false;
};

// The 8-point fixed-pitch font of the program's text windows: the first
// installed of "Courier New" and "Courier", else the desktop's fixed font.
QFont DialogMonospaceFont();

// Shows a text modally in the viewer under a caption (through the modal
// dialog runner); returns how it ended.
int RunTextDialog(QWidget* parent, const QString& caption, const QString& text, bool fixedPitch = false);
