#pragma once

#include <QRgb>
#include <QString>

#include <array>

namespace quorvel {

// One accent colour choice; the name is the swatch's tool-tip in the settings.
struct ThemeSeed {
    QString name;
    QRgb color;
};

inline constexpr int kThemeSeedCount = 54;

extern const std::array<ThemeSeed, kThemeSeedCount> themeSeeds;

// The seed colour of a stored colour index; an index outside the list gives the first colour.
QRgb seedColorForIndex(int index);

} // namespace quorvel
