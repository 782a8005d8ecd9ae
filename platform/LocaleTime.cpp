/*
 * Breaks a moment into local calendar fields and has strftime write them, then decodes the 8-bit
 * text.
 */
#include "platform/LocaleTime.h"

#include <ctime>

QString FormatLocaleDateTime(long long secondsSinceEpoch)
{
    const std::time_t seconds = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return QString();
    char text[128];
    // Text too long for the buffer gives length 0, hence an empty result.
    const std::size_t length = std::strftime(text, sizeof text, "%c", &local);
    return QString::fromLocal8Bit(text, static_cast<qsizetype>(length));
}
