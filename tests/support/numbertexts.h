#pragma once

#include "rules/numberformat.h"

#include <QString>

namespace quorvex::testing {

// The two number texts as QStrings, for comparing with what a label shows.
// The program writes them into buffers of its own and never needs these.

inline QString signSpaced(int n)
{
    char16_t buffer[16];
    return QString(reinterpret_cast<const QChar *>(buffer), writeSignSpaced(buffer, n));
}

inline QString estimateText(double value)
{
    char16_t buffer[maxNumberChars];
    return QString(reinterpret_cast<const QChar *>(buffer), writeEstimate(buffer, value));
}

inline QString shortestEstimateText(float value)
{
    char16_t buffer[maxNumberChars];
    return QString(reinterpret_cast<const QChar *>(buffer), writeShortestEstimate(buffer, value));
}

} // namespace quorvex::testing
