/*
 * Sorts ratings, climb levels and alliance grades into named hues, and separately turns a hue into
 * its ARGB value. Callers can thus hold a hue and resolve it to a colour only when drawing.
 */
#include "logic/analytics_hues.h"

namespace quorvel {

quint32 hueRgb(Hue hue)
{
    switch (hue) {
    case Hue::purple:
        return 0xFF9C27B0;
    case Hue::blue:
        return 0xFF2196F3;
    case Hue::green:
        return 0xFF4CAF50;
    case Hue::orange:
        return 0xFFFF9800;
    case Hue::deepOrange:
        return 0xFFFF5722;
    case Hue::amber:
        return 0xFFFFC107;
    case Hue::red:
        return 0xFFF44336;
    case Hue::grey:
        return 0xFF9E9E9E;
    case Hue::allianceRed:
        return 0xFFD32F2F;
    case Hue::allianceBlue:
        return 0xFF1976D2;
    // Has no colour of its own here and yields 0, whose alpha is zero, while every colour above is
    // opaque. A caller must handle this hue before using the number.
    case Hue::muted:
        break;
    }
    return 0;
}

Hue qualityHue(double value)
{
    // Bounds are inclusive: 0.7 is green and 0.4 orange. NaN fails both comparisons and ends up
    // red.
    if (value >= 0.7)
        return Hue::green;
    if (value >= 0.4)
        return Hue::orange;
    return Hue::red;
}

Hue climbHue(qint64 level)
{
    if (level >= 3)
        return Hue::green;
    if (level == 2)
        return Hue::orange;
    if (level == 1)
        return Hue::amber;
    return Hue::grey;
}

Hue allianceGradeHue(const QString &grade)
{
    // "S" grades are matched in full, the others by first letter, so "A+" and "A" share blue.
    // "F+", "F", an empty text and unknown grades all fall through to red.
    if (grade == QLatin1String("S+") || grade == QLatin1String("S"))
        return Hue::purple;
    if (grade.startsWith(QLatin1Char('A')))
        return Hue::blue;
    if (grade.startsWith(QLatin1Char('B')))
        return Hue::green;
    if (grade.startsWith(QLatin1Char('C')))
        return Hue::orange;
    if (grade.startsWith(QLatin1Char('D')))
        return Hue::deepOrange;
    return Hue::red;
}

} // namespace quorvel
