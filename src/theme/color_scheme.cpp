/*
 * Derives a full set of theme colours from one seed colour. The seed is split into hue and chroma,
 * these give the tonal palettes, and each role apart from shadow and scrim takes a fixed tone from
 * one palette, with one table of tones for light and one for dark. A separate step, called on a
 * finished scheme, pulls its surface roles towards greys. Nothing is kept between calls here.
 */
#include "theme/color_scheme.h"

#include "theme/tonal_palette.h"

#include <algorithm>

namespace quorvel {

namespace {

// Each palette fixes a hue and a chroma; the tone asked of it later decides how light the colour
// is.
struct Palettes {
    TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;
};

// The seed's lightness is not used: a dark and a pale seed of equal hue and chroma give the same
// palettes.
Palettes palettesFor(QRgb seed)
{
    // fromRgb ignores the alpha byte, so a translucent seed counts as opaque.
    const auto lch = colormath::toOkLch(QColor::fromRgb(seed));
    // Near-grey seeds stay near-grey; coloured seeds get enough chroma to read as an accent.
    const double primaryChroma = lch.chroma < 0.05 ? lch.chroma : std::max(lch.chroma, 0.10);
    Palettes p;
    // A seed chroma of 0.15 is kept, 0.06 is raised to 0.10 and 0.03 stays 0.03. The palettes
    // below take a share of that value up to a ceiling: 0.15 gives secondary 0.045 (not 0.05),
    // tertiary 0.07 (not 0.075) and neutral 0.012 (not 0.015).
    p.primary = TonalPalette(lch.hue, primaryChroma);
    p.secondary = TonalPalette(lch.hue, std::min(primaryChroma / 3.0, 0.045));
    // Turns the hue by 60 degrees and wraps it at 360: 200 becomes 260, 320 becomes 20.
    p.tertiary =
        TonalPalette(lch.hue + 60.0 >= 360.0 ? lch.hue - 300.0 : lch.hue + 60.0, std::min(primaryChroma / 2.0, 0.07));
    p.neutral = TonalPalette(lch.hue, std::min(primaryChroma / 10.0, 0.012));
    p.neutralVariant = TonalPalette(lch.hue, std::min(primaryChroma / 5.0, 0.024));
    // Independent of the seed, so errors look alike in every theme.
    p.error = TonalPalette(28.0, 0.18);
    return p;
}

} // namespace

// Both branches must set the same roles: one missing from a branch would stay an invalid QColor
// there.
ColorScheme ColorScheme::fromSeed(QRgb seed, Brightness brightness)
{
    const Palettes p = palettesFor(seed);
    ColorScheme s;
    s.brightness = brightness;
    // Tone pairs are chosen so that every "on" colour keeps a contrast of at least 4.5:1.
    if (brightness == Brightness::light) {
        s.primary = p.primary.tone(40);
        s.onPrimary = p.primary.tone(100);
        s.primaryContainer = p.primary.tone(90);
        s.onPrimaryContainer = p.primary.tone(10);
        s.secondary = p.secondary.tone(40);
        s.onSecondary = p.secondary.tone(100);
        s.secondaryContainer = p.secondary.tone(90);
        s.onSecondaryContainer = p.secondary.tone(10);
        s.tertiary = p.tertiary.tone(40);
        s.onTertiary = p.tertiary.tone(100);
        s.tertiaryContainer = p.tertiary.tone(90);
        s.onTertiaryContainer = p.tertiary.tone(10);
        s.error = p.error.tone(40);
        s.onError = p.error.tone(100);
        s.errorContainer = p.error.tone(90);
        s.onErrorContainer = p.error.tone(10);
        s.background = p.neutral.tone(98);
        s.onBackground = p.neutral.tone(10);
        s.surface = p.neutral.tone(98);
        s.onSurface = p.neutral.tone(10);
        s.surfaceVariant = p.neutralVariant.tone(90);
        s.onSurfaceVariant = p.neutralVariant.tone(30);
        // In light schemes a higher container is darker, 100 down to 90; the page surface at 98
        // lies between the lowest two.
        s.surfaceContainerLowest = p.neutral.tone(100);
        s.surfaceContainerLow = p.neutral.tone(96);
        s.surfaceContainer = p.neutral.tone(94);
        s.surfaceContainerHigh = p.neutral.tone(92);
        s.surfaceContainerHighest = p.neutral.tone(90);
        s.outline = p.neutralVariant.tone(50);
        s.outlineVariant = p.neutralVariant.tone(80);
        s.inverseSurface = p.neutral.tone(20);
        s.onInverseSurface = p.neutral.tone(95);
        // The primary tone of the dark table, because it is drawn on inverseSurface, which is dark
        // here.
        s.inversePrimary = p.primary.tone(80);
    } else {
        s.primary = p.primary.tone(80);
        s.onPrimary = p.primary.tone(20);
        s.primaryContainer = p.primary.tone(30);
        s.onPrimaryContainer = p.primary.tone(90);
        s.secondary = p.secondary.tone(80);
        s.onSecondary = p.secondary.tone(20);
        s.secondaryContainer = p.secondary.tone(30);
        s.onSecondaryContainer = p.secondary.tone(90);
        s.tertiary = p.tertiary.tone(80);
        s.onTertiary = p.tertiary.tone(20);
        s.tertiaryContainer = p.tertiary.tone(30);
        s.onTertiaryContainer = p.tertiary.tone(90);
        s.error = p.error.tone(80);
        s.onError = p.error.tone(20);
        s.errorContainer = p.error.tone(30);
        s.onErrorContainer = p.error.tone(90);
        s.background = p.neutral.tone(6);
        s.onBackground = p.neutral.tone(90);
        s.surface = p.neutral.tone(6);
        s.onSurface = p.neutral.tone(90);
        s.surfaceVariant = p.neutralVariant.tone(30);
        s.onSurfaceVariant = p.neutralVariant.tone(80);
        // In dark schemes a higher container is lighter, 4 up to 22, again with the page surface
        // (6) between the lowest two.
        s.surfaceContainerLowest = p.neutral.tone(4);
        s.surfaceContainerLow = p.neutral.tone(10);
        s.surfaceContainer = p.neutral.tone(12);
        s.surfaceContainerHigh = p.neutral.tone(17);
        s.surfaceContainerHighest = p.neutral.tone(22);
        s.outline = p.neutralVariant.tone(60);
        s.outlineVariant = p.neutralVariant.tone(30);
        s.inverseSurface = p.neutral.tone(90);
        s.onInverseSurface = p.neutral.tone(20);
        s.inversePrimary = p.primary.tone(40);
    }
    // Opaque black in both brightnesses; any translucency is up to the code that paints with them.
    s.shadow = QColor(0, 0, 0);
    s.scrim = QColor(0, 0, 0);
    return s;
}

// Changes only surface and the five containers. Calling it on its own result would blend a second
// time.
ColorScheme softened(const ColorScheme &scheme)
{
    using colormath::blend;
    ColorScheme s = scheme;
    if (scheme.isDark()) {
        // The grey's share shrinks from the lowest container (0.55) to the highest (0.3), so
        // higher ones keep more of the seed's tint.
        s.surface = blend(scheme.surface, QColor::fromRgb(0xFF121212), 0.5);
        s.surfaceContainerLowest = blend(scheme.surfaceContainerLowest, QColor::fromRgb(0xFF121212), 0.55);
        s.surfaceContainerLow = blend(scheme.surfaceContainerLow, QColor::fromRgb(0xFF1E1E1E), 0.45);
        s.surfaceContainer = blend(scheme.surfaceContainer, QColor::fromRgb(0xFF272727), 0.4);
        s.surfaceContainerHigh = blend(scheme.surfaceContainerHigh, QColor::fromRgb(0xFF323232), 0.35);
        s.surfaceContainerHighest = blend(scheme.surfaceContainerHighest, QColor::fromRgb(0xFF3D3D3D), 0.3);
    } else {
        s.surface = blend(scheme.surface, QColor::fromRgb(0xFFFFFFFF), 0.55);
        s.surfaceContainerLowest = blend(scheme.surfaceContainerLowest, QColor::fromRgb(0xFFFFFFFF), 0.5);
        s.surfaceContainerLow = blend(scheme.surfaceContainerLow, QColor::fromRgb(0xFFFFFFFF), 0.45);
        s.surfaceContainer = blend(scheme.surfaceContainer, QColor::fromRgb(0xFFF5F5F5), 0.4);
        s.surfaceContainerHigh = blend(scheme.surfaceContainerHigh, QColor::fromRgb(0xFFEEEEEE), 0.35);
        s.surfaceContainerHighest = blend(scheme.surfaceContainerHighest, QColor::fromRgb(0xFFE8E8E8), 0.3);
    }
    return s;
}

} // namespace quorvel
