#pragma once
// The read-only text viewer: reports and logs (the printing diagnostics, the
// debug listings, the solver's and GIB's logs) shown in a resizable dialog
// with OK and Help. Its size and position are remembered under its caption.

#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <functional>

class QPlainTextEdit;

// The help context of the viewer when the caller gives none.
constexpr int IDD_TEXT_DIALOG_HELP = 0x20000 + 146;

class CTextDialog : public QDialog
{
public:
    explicit CTextDialog(QWidget* parent = nullptr);

    // Set before the dialog is shown.
    QString m_strCaption;
    int m_nHelpContext = IDD_TEXT_DIALOG_HELP;
    QString m_strText;
    bool m_bFixedPitch = false;
    // The face of the fixed-pitch font ("Courier New", else "Courier");
    // empty: the system's fixed font.
    QString m_strMonospaceFace;

    // Fills the controls from the members; the runner's show calls it, and a
    // test that never shows the dialog calls it itself.
    void InitDialog();
    // The text as the edit holds it, lines without their line ends.
    QStringList GetLines() const;
    QPlainTextEdit* GetEdit() const { return m_pEdit; }

    // Opens the help context (Help, F1); none is opened until a handler is given.
    static void SetHelpHandler(std::function<void(int helpContext)> handler);

    // Lone LF and lone CR become CR LF; a text without lone ones stays as it is.
    static QString NormalizeLineEnds(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnHelp();

    QPlainTextEdit* m_pEdit = nullptr;
    bool m_bInitialized = false;
};

// Shows a text modally in the viewer under a caption (through the modal
// dialog runner); returns how it ended.
int RunTextDialog(QWidget* parent, const QString& caption, const QString& text, bool fixedPitch = false,
                  const QString& monospaceFace = QString());
