#pragma once
// The Hand Parameters window of the board editor: the user sets the
// high-card points and, optionally, the length of each suit for one seat;
// OK deals a hand that meets them from the cards the other hands leave free.

#include "document/PipFont.h"
#include "editing/HandGenerator.h"

#include <QtWidgets/QDialog>

#include <functional>

class QLineEdit;
class QToolButton;

// Runs Hand Parameters for the seat (0-3 for North, East, South, West) over
// the board editor's four hands as CEditorDeal::ValidateHands parsed them,
// with the suit symbols of the document's pip font. True on OK, with the new
// hand's PBN text; false (and nothing changed) on Cancel or for a seat
// outside 0-3.
bool RunHandParameters(const CCards (&hands)[4], int seat, const CPipFont& pipFont, QWidget* parent,
                       QString& handText);

// An edit with its up and down arrows: the arrows step the number in the
// edit within a range; the edit may also be typed into, or left empty.
class CHandParSpin : public QWidget
{
public:
    CHandParSpin(int editId, int arrowsId, QWidget* parent);

    QLineEdit* Edit() const { return m_pEdit; }
    // The number in the edit, kAnyLength when it is empty.
    int Value() const;
    // Sets the edit's text ("%d", or empty for kAnyLength), selected while
    // the edit has the focus.
    void SetValue(int value);
    // The arrows' range; the arrows are disabled when the maximum is 0.
    void SetRange(int maximum);
    int Maximum() const { return m_nMaximum; }
    // Moves the value one step up or down within the range, as the arrows
    // do.
    void Step(int delta);

    // Called after the arrows changed the value.
    std::function<void()> m_onStep;

private:
    QLineEdit* m_pEdit;
    QToolButton* m_pUp;
    QToolButton* m_pDown;
    int m_nMaximum = 0;
};

class CHandParDialog : public QDialog
{
public:
    enum : int {
        IDD = 178,
        IDC_POINTS = 1137,
        IDC_POINTS_ARROWS = 1136,
        IDC_SPADES = 1127,          // to 1130 for clubs
        IDC_SPADES_ARROWS = 1131,   // to 1134
        IDC_SPADE_SYMBOL = 1138,    // to 1141
        IDC_HELP = 57670,
    };

    CHandParDialog(const CCards (&hands)[4], int seat, const CPipFont& pipFont, QWidget* parent = nullptr);

    // The dealt hand's text after OK.
    const QString& HandText() const { return m_strHand; }

    CHandParSpin& Points() const { return *m_pPoints; }
    CHandParSpin& Length(int suit) const { return *m_pLengths[suit]; }

    // The checks on leaving an edit: a value above its maximum beeps and
    // becomes the maximum.
    void CheckPoints();
    void CheckLength(int suit);
    // The arrows' ranges after a change of the lengths.
    void UpdateRanges();

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int LengthValues(int (&lengths)[4]) const;

    CHandGenerator m_generator;
    CPipFont m_pipFont;
    QString m_strHand;
    CHandParSpin* m_pPoints = nullptr;
    CHandParSpin* m_pLengths[4] = {};
};
