#pragma once

#include <QString>
#include <QtGlobal>

namespace quorvel {

// The named colours the analytics screens tint with; the screens turn them into theme colours
// (`muted` is the theme's muted text colour, the others fixed shades).
enum class Hue { purple, blue, green, orange, deepOrange, amber, red, grey, muted, allianceRed, allianceBlue };

// The fixed ARGB value of a hue; `muted` has none of its own and gives 0.
quint32 hueRgb(Hue hue);

// Green from 0.7, orange from 0.4, red below (values on a 0-to-1 quality scale).
Hue qualityHue(double value);
// Level 3 or more green, 2 orange, 1 amber, 0 grey.
Hue climbHue(qint64 level);
// "S+"/"S" purple, "A.." blue, "B.." green, "C.." orange, "D.." deep orange, anything else red.
Hue allianceGradeHue(const QString &grade);

} // namespace quorvel
