#pragma once
// Enter Hands: places the 52 cards into the four hands of the board editor
// by clicking card buttons, by typing suit holdings, or on the numeric
// keypad (a suit digit, then a rank key, each card going to the current
// seat). It shows the free cards, counts cards and points per hand, moves
// on when a hand is full and fills the last hand by itself.

#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtWidgets/QDialog>

#include <cstdint>
#include <vector>

class CKeypadHandler;
class CQVStatic;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// What Enter Hands asks of the board editor that opens it. Seats are 0-3
// for North, East, South, West.
class CEnterHandsHost
{
public:
    virtual ~CEnterHandsHost() = default;
    // The text of the editor's Board edit.
    virtual QString GetBoardText() const = 0;
    // The text of a seat's hand edit.
    virtual QString GetHandText(int seat) const = 0;
    // Puts a hand text into the seat's hand edit and its field.
    virtual void SetHandText(const QString& text, int seat) = 0;
    // New: commits the shown board as before moving to a new one and, when
    // that may go on, loads the board numbered number; false when the commit
    // refused (the user chose to edit again).
    virtual bool EnterNewBoard(int number) = 0;
    // The Board numbers of the document's dealt boards, ascending.
    virtual std::vector<std::uint16_t> GetDealtBoardNumbers() const = 0;
    // The dialog while it runs (the parent of the editor's alert), nullptr
    // when it has ended.
    virtual void SetEnterHandsWindow(QWidget* dialog) = 0;
};

// Runs Enter Hands modally over the editor through the dialog runner.
// QDialog::Accepted when the hands went back to the editor (OK, or New when
// the editor refused to move on), QDialog::Rejected for Cancel.
int RunEnterHandsDialog(CEnterHandsHost& host, QWidget* parent);

class CEnterHandsDialog : public QDialog
{
public:
    enum : int {
        IDD = 208,
        IDC_LAST_ENTRY = 1212,
        IDC_PROMPT = 1412,
        IDC_KEYBOARD_ENTRY = 1411,
        IDC_SUIT_FIRST = 1274,      // 1274-1277 spades to clubs
        IDC_SEAT_FIRST = 1253,      // 1253-1256 North to West
        IDC_HOLDING_FIRST = 1257,   // 1257 + 4 * seat + suit
        IDC_CLEAR_FIRST = 1405,     // 1405-1408
        IDC_COUNT_FIRST = 1281,     // 1281-1284
        IDC_NEW_GROUP = 1353,
        IDC_NEW_NUMBER = 1350,
        IDC_NEW_SPIN = 1352,
        IDC_NEW = 1351,
        IDC_CARD_FIRST = 100,       // 100 + 15 * suit + button index
        ID_HELP = 57670,
        // Button index of a card: ace 0 ... two 12, then "x" 13 and "?" 14.
        BUTTON_SPOT = 13,
        BUTTON_UNKNOWN = 14,
        BUTTONS_PER_SUIT = 15,
    };

    // One card placed, newest last: rank 0-12 for two to ace, -2 for "x",
    // -3 for "?".
    struct CEntry
    {
        std::uint8_t seat;
        std::uint8_t suit;
        std::int8_t rank;
    };

    CEnterHandsDialog(CEnterHandsHost& host, QWidget* parent = nullptr);
    ~CEnterHandsDialog() override;

    // ---- State, for the window's tests ----
    const QString& Holding(int seat, int suit) const { return m_holdings[seat][suit]; }
    int CurrentSeat() const { return m_nSeat; }
    int PendingSuit() const { return m_nPendingSuit; }
    bool IsComplete() const { return m_bComplete; }
    bool IsKeyboardEntry() const { return m_bKeyboardEntry; }
    bool IsAlertShowing() const;
    const std::vector<CEntry>& History() const { return m_history; }
    CKeypadHandler& Keypad() const { return *m_pKeypad; }

    // A key from the keypad window.
    void OnKey(int key, Qt::KeyboardModifiers modifiers);
    // Refused input: a beep, and the dialog shown inverted for 250 ms.
    void Alert();

    void accept() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildCardRows();
    // Reads the board number and the hands from the editor.
    void LoadFromEditor();
    // Writes back the hands the dialog changed.
    void WriteHandsBack();

    // ---- Cards ----
    void OnHoldingChanged(int seat, int suit);
    // Puts a text into a holding edit without the holding handler.
    void SetHoldingEdit(int seat, int suit, const QString& text);
    void Place(int seat, int suit, QChar card);
    void Release(int seat, int suit, QChar card);
    bool IsPlaced(int suit, QChar card) const;
    // Spot-card places (2-9, "x", "?") of a suit not yet taken.
    int FreeSpotSlots(int suit) const;
    int CardCount(int seat) const;
    void OnCardButton(int suit, int index);
    // Adds a card to the current seat through its holding edit; false (with
    // the alert) when it cannot go there.
    bool PlaceIntoCurrentSeat(int suit, QChar card);
    void RemoveCard(int suit, QChar card);
    void RefreshCards();

    // ---- Seats ----
    void AdvanceSeat(bool fill);
    void FillLastHand(int seat);
    void SetCurrentSeat(int seat);
    void SetComplete(bool complete);
    void OnClear(int seat);

    // ---- Keyboard entry ----
    void OnRank(int rank);
    void OnBackspace();
    void SetKeyboardEntry(bool on, bool focusHoldings);
    void RefreshPrompt();
    void RefreshLastEntry();
    // Gives the focus back to the keypad window while keyboard entry is on.
    void OnIdle();

    // ---- New board ----
    void EnableNewBoard(bool enable);
    void OnNewNumberChanged(const QString& text);
    void OnNewNumberStep(int steps);
    void SetNewNumber(int number);
    void OnNew();

    CEnterHandsHost& m_host;
    int m_nBoard = 0;
    int m_nNewBoard = -1;
    // The hand texts the dialog read, and its holdings as it read them: a
    // hand the user left alone goes back as the editor had it.
    QString m_strSeatTexts[4];
    QString m_strLoaded[4];
    bool m_bComplete = false;
    int m_nSuppressAdvance = 0;
    int m_nHoldingGuard = 0;
    int m_nSeat = 0;
    int m_nPendingSuit = -1;
    bool m_bKeyboardEntry = true;
    QString m_holdings[4][4];
    std::vector<CEntry> m_history;

    CKeypadHandler* m_pKeypad = nullptr;
    QCheckBox* m_pKeyboardEntry = nullptr;
    CQVStatic* m_pLastEntry = nullptr;
    CQVStatic* m_pPrompt = nullptr;
    QRadioButton* m_pSeats[4] = {};
    QLineEdit* m_pHoldings[4][4] = {};
    QLabel* m_pCounts[4] = {};
    QPushButton* m_pCards[4][BUTTONS_PER_SUIT] = {};
    QWidget* m_pNewGroup = nullptr;
    QSpinBox* m_pNewSpin = nullptr;
    QLineEdit* m_pNewNumber = nullptr;
    QPushButton* m_pNew = nullptr;
    QWidget* m_pInvert = nullptr;
    QTimer m_alertTimer;
    QTimer m_idleTimer;
};
