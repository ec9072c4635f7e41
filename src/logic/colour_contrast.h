#pragma once

namespace quorvel {

// Relative luminance of an sRGB colour (channels 0..255), as WCAG defines it.
double relativeLuminance(int red, int green, int blue);

// Whether a mark drawn on this colour should be dark (luminance above 0.35) rather than white.
bool wantsDarkMark(int red, int green, int blue);

} // namespace quorvel
