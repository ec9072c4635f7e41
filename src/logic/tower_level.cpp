#include "logic/tower_level.h"

namespace quorvel {

int parseTowerLevel(const QString &reading)
{
    // The whole text must match: " level1" is not a reading of level 1.
    const QString text = reading.toLower();
    if (text == QLatin1String("level1") || text == QLatin1String("low"))
        return 1;
    if (text == QLatin1String("level2") || text == QLatin1String("mid"))
        return 2;
    if (text == QLatin1String("level3") || text == QLatin1String("high") || text == QLatin1String("traversal"))
        return 3;
    return 0;
}

} // namespace quorvel
