#pragma once

#include <QColor>

namespace quorvel {

// Colour arithmetic behind the themes. A "tone" is CIELAB lightness L* (0 black .. 100 white):
// two colours whose tones are far enough apart have a known contrast ratio whatever their hue,
// because the ratio depends on relative luminance alone. Hue and chroma are taken in OKLCh,
// which keeps hues steady when chroma is reduced to fit sRGB.
namespace colormath {

double relativeLuminance(const QColor &c);              // WCAG relative luminance, 0..1
double contrastRatio(const QColor &a, const QColor &b); // WCAG ratio, 1..21
double toneOf(const QColor &c);                         // L* of the colour
double luminanceOfTone(double tone);                    // relative luminance of an L*

struct OkLch {
    double lightness = 0; // 0..1
    double chroma = 0;    // about 0..0.37 inside sRGB
    double hue = 0;       // degrees
};

OkLch toOkLch(const QColor &c);

// Linear blend of the sRGB channels; fraction is the weight of `to`.
QColor blend(const QColor &from, const QColor &to, double fraction);

// The colour as it is seen on `bg` (a translucent colour blended over it), made darker on a light
// background or lighter on a dark one, keeping its hue and as much chroma as sRGB allows, until
// it reaches `ratio` against `bg`; unchanged when it already does. The result is opaque.
QColor readableOn(const QColor &fg, const QColor &bg, double ratio = 4.5);

} // namespace colormath

// A hue and a chroma from which colours of any tone are drawn. Where the chroma does not fit
// into sRGB at a tone, the most chroma that fits is used and the tone is kept exactly.
class TonalPalette {
public:
    TonalPalette() = default;
    TonalPalette(double hue, double chroma)
        : hue_(hue)
        , chroma_(chroma)
    {}

    QColor tone(double t) const;
    double hue() const { return hue_; }
    double chroma() const { return chroma_; }

private:
    double hue_ = 0;
    double chroma_ = 0;
};

} // namespace quorvel
