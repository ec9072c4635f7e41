/*
 * Maps analytics values to fixed ARGB colours. The first three functions test thresholds from the
 * best value down, so the order of their checks matters; the last one cycles through a palette by
 * position.
 */
#include "logic/analytics_colours.h"

#include <array>

namespace quorvel::analytics {

quint32 climbLevelColour(qint64 level)
{
    if (level >= 3)
        return kGreen;
    if (level == 2)
        return kOrange;
    if (level == 1)
        return kAmber;
    return kGrey;
}

quint32 qualityColour(double ratio)
{
    if (ratio >= 0.7)
        return kGreen;
    if (ratio >= 0.4)
        return kOrange;
    return kRed;
}

quint32 reliabilityColour(double disableRate)
{
    // Lower is better here, and the bounds are strict: exactly 0.1 is already orange.
    if (disableRate < 0.1)
        return kGreen;
    if (disableRate < 0.25)
        return kOrange;
    return kRed;
}

quint32 compareTeamColour(qsizetype position, bool inChart)
{
    static constexpr std::array<quint32, 6> colours{kBlue, kGreen, kOrange, kPurple, kRed, kTeal};
    const qsizetype count = inChart ? 6 : 4;
    // Position 5 is teal in the chart but 5 % 4 = 1, green, in the chips. Negative positions
    // become 0, as their remainder could be negative and index outside the array.
    const qsizetype p = position < 0 ? 0 : position % count;
    return colours[size_t(p)];
}

} // namespace quorvel::analytics
