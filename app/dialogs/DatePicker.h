#pragma once
// The date field of the titles: a date with a tick box in front, for a date
// that may be absent. Without the tick the field gives no date, while still
// offering the date it shows.

#include <QtWidgets/QWidget>

#include <cstdint>

class QCheckBox;
class QDateEdit;

class CDatePicker : public QWidget
{
public:
    explicit CDatePicker(QWidget* parent = nullptr);

    // Shows a title date (local midnight, seconds since 1970): ticked with
    // that date, or for 0 today without the tick.
    void SetTime(std::int64_t time);
    // The date as a title date (local midnight), 0 without the tick.
    std::int64_t GetTime() const;

    bool IsTicked() const;
    void SetTicked(bool on);
    QCheckBox& TickBox() const { return *m_pTick; }
    QDateEdit& DateEdit() const { return *m_pDate; }

private:
    QCheckBox* m_pTick = nullptr;
    QDateEdit* m_pDate = nullptr;
};
