#pragma once
// Moments as the C library's locale writes them, for texts the user reads
// (recovery files, the autofill log).

#include <QtCore/QString>

// A moment (seconds since the epoch) as the locale writes the date and time
// ("%c"); empty when it cannot be converted.
QString FormatLocaleDateTime(long long secondsSinceEpoch);
