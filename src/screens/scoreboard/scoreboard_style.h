#pragma once

#include <QColor>
#include <QFont>

namespace quorvel::scoreboard {

inline QColor redColor() { return QColor::fromRgba(0xFFD32F2F); }
inline QColor blueColor() { return QColor::fromRgba(0xFF1976D2); }
inline QColor hubActiveColor() { return QColor::fromRgba(0xFF43A047); }
inline QColor neutralGrey() { return QColor::fromRgba(0xFF9E9E9E); }

// A font of `pixels` height in the given weight, based on the application font.
inline QFont pixelFont(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace quorvel::scoreboard
