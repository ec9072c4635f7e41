#pragma once

#include <QColor>
#include <QRgb>

namespace quorvel {

enum class Brightness { light, dark };

// The colour roles every screen draws with, derived from one seed colour.
struct ColorScheme {
    Brightness brightness = Brightness::light;

    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor background, onBackground;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer;
    QColor surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant;
    QColor inverseSurface, onInverseSurface, inversePrimary;
    QColor shadow, scrim;

    bool isDark() const { return brightness == Brightness::dark; }

    static ColorScheme fromSeed(QRgb seed, Brightness brightness);
};

// Blends the surface roles towards fixed greys, so the seed tints surfaces only lightly.
ColorScheme softened(const ColorScheme &scheme);

} // namespace quorvel
