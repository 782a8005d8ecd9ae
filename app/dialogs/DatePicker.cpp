/*
 * Pairs a tick box with a date edit and converts the two to and from seconds since 1970, where 0
 * means no date and an unticked box reads as 0.
 */
#include "app/dialogs/DatePicker.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QHBoxLayout>

CDatePicker::CDatePicker(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_pTick = new QCheckBox(this);
    m_pTick->setObjectName(QStringLiteral("tick"));
    m_pTick->setAccessibleName(QStringLiteral("Use this date"));
    m_pDate = new QDateEdit(this);
    m_pDate->setObjectName(QStringLiteral("date"));
    // A short date with the century, the calendar dropping down at the right.
    m_pDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_pDate->setCalendarPopup(true);
    m_pDate->setMinimumDate(QDate(1970, 1, 1));
    m_pDate->setMaximumDate(QDate(3000, 12, 31));
    layout->addWidget(m_pTick);
    layout->addWidget(m_pDate, 1);
    connect(m_pTick, &QCheckBox::toggled, m_pDate, &QWidget::setEnabled);
    SetTime(0);
}

void CDatePicker::SetTime(std::int64_t time)
{
    const QDate date = time != 0 ? QDateTime::fromSecsSinceEpoch(time).date() : QDate();
    m_pDate->setDate(date.isValid() ? date : QDate::currentDate());
    SetTicked(date.isValid());
}

std::int64_t CDatePicker::GetTime() const
{
    if (!IsTicked())
        return 0;
    // The time of day is dropped: in UTC, 90000 given to SetTime comes back as 86400.
    return QDateTime(m_pDate->date(), QTime(0, 0)).toSecsSinceEpoch();
}

bool CDatePicker::IsTicked() const
{
    return m_pTick->isChecked();
}

void CDatePicker::SetTicked(bool on)
{
    m_pTick->setChecked(on);
    // Needed besides the toggled connection, which stays silent when the state does not change:
    // the constructor's SetTime(0) unticks a box that is already clear, and the date would stay
    // enabled.
    m_pDate->setEnabled(on);
}
