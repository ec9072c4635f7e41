/*
 * Turns a colour into its relative luminance and picks a dark or white mark from it.
 */
#include "logic/colour_contrast.h"

#include <cmath>

namespace quorvel {

namespace {

double linear(int channel)
{
    const double c = channel / 255.0;
    // Channels 0 to 10 take the straight branch, as 10 / 255 is 0.0392.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(int red, int green, int blue)
{
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

bool wantsDarkMark(int red, int green, int blue) { return relativeLuminance(red, green, blue) > 0.35; }

} // namespace quorvel
