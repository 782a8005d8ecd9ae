#pragma once
// A fixed time for the writer's %Created line while the object lives, so
// that two writes of one document are byte-equal whenever they run.

#include "document/PBNWriter.h"

#include <QtCore/QDateTime>

class CFixedWriterClock : public CWriterClock
{
public:
    CFixedWriterClock() = default;
    explicit CFixedWriterClock(const QDateTime& time) : m_time(time) {}

    QDateTime Now() const override { return m_time; }

    QDateTime m_time{QDate(2025, 3, 1), QTime(12, 0, 0), Qt::OffsetFromUTC, 0};

private:
    ScopedWriterClock m_scope{*this};
};
