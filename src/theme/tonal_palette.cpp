/*
 * Measures colours by luminance and contrast, and finds new ones that meet a wanted tone or
 * contrast. Colours are decoded to linear light, worked on in OKLab and encoded back to 8-bit sRGB
 * at the end. TonalPalette::tone turns a tone into a luminance, solves for the lightness that
 * gives it and lowers the chroma until the result fits sRGB. readableOn builds on that: it
 * searches the tones of the text's own hue and remembers the answers for each thread.
 */
#include "theme/tonal_palette.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace colormath {

namespace {

constexpr double kPi = 3.14159265358979323846;

double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double fromLinear(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055; }

struct Linear {
    double r, g, b;
};

Linear linearOf(const QColor &c) { return {toLinear(c.redF()), toLinear(c.greenF()), toLinear(c.blueF())}; }

double luminance(const Linear &l) { return 0.2126 * l.r + 0.7152 * l.g + 0.0722 * l.b; }

Linear linearFromOkLab(double lightness, double a, double b)
{
    const double l_ = lightness + 0.3963377774 * a + 0.2158037573 * b;
    const double m_ = lightness - 0.1055613458 * a - 0.0638541728 * b;
    const double s_ = lightness - 0.0894841775 * a - 1.2914855480 * b;
    const double l = l_ * l_ * l_;
    const double m = m_ * m_ * m_;
    const double s = s_ * s_ * s_;
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

// The small tolerance keeps rounding noise in the matrix products from rejecting colours that lie
// right on the edge of sRGB.
bool inGamut(const Linear &l)
{
    constexpr double eps = 1e-7;
    return l.r >= -eps && l.r <= 1 + eps && l.g >= -eps && l.g <= 1 + eps && l.b >= -eps && l.b <= 1 + eps;
}

// Values the gamut test let through slightly outside 0..1 are clamped before the transfer curve,
// so -1e-7 becomes channel 0.
QColor encode(const Linear &l)
{
    auto channel = [](double v) {
        return std::clamp(static_cast<int>(std::lround(fromLinear(std::clamp(v, 0.0, 1.0)) * 255.0)), 0, 255);
    };
    return QColor(channel(l.r), channel(l.g), channel(l.b));
}

// The OKLab lightness that gives the wanted luminance at a fixed a/b; luminance rises with it.
Linear solveForLuminance(double targetY, double a, double b)
{
    double lo = 0.0;
    double hi = 1.0;
    // Forty halvings narrow the 0..1 range to about 1e-12, far finer than an 8-bit channel can
    // show.
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        if (luminance(linearFromOkLab(mid, a, b)) < targetY)
            lo = mid;
        else
            hi = mid;
    }
    return linearFromOkLab((lo + hi) / 2, a, b);
}

} // namespace

double relativeLuminance(const QColor &c) { return luminance(linearOf(c)); }

// The order of the arguments does not matter: black and white give 1.05 / 0.05 = 21 either way
// round.
double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double toneOf(const QColor &c)
{
    const double y = relativeLuminance(c);
    return y > 216.0 / 24389.0 ? 116.0 * std::cbrt(y) - 16.0 : y * 24389.0 / 27.0;
}

// Inverse of the formula in toneOf. Tone 50 gives (66 / 116) cubed, about 0.184; the cubic and the
// linear part meet at tone 8.
double luminanceOfTone(double tone)
{
    const double f = (tone + 16.0) / 116.0;
    const double cube = f * f * f;
    return cube > 216.0 / 24389.0 ? cube : tone * 27.0 / 24389.0;
}

OkLch toOkLch(const QColor &c)
{
    const Linear lin = linearOf(c);
    const double l = std::cbrt(0.4122214708 * lin.r + 0.5363325363 * lin.g + 0.0514459929 * lin.b);
    const double m = std::cbrt(0.2119034982 * lin.r + 0.6806995451 * lin.g + 0.1073969566 * lin.b);
    const double s = std::cbrt(0.0883024619 * lin.r + 0.2817188376 * lin.g + 0.6299787005 * lin.b);
    const double lightness = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
    const double a = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
    const double b = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
    double hue = std::atan2(b, a) * 180.0 / kPi;
    // atan2 returns -180..180, so -30 degrees is stored as 330.
    if (hue < 0)
        hue += 360.0;
    return {lightness, std::hypot(a, b), hue};
}

// Alpha is mixed like the other channels. Halfway from 0 to 255 is 127.5, which rounds to 128.
QColor blend(const QColor &from, const QColor &to, double fraction)
{
    auto mix = [fraction](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * fraction)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()));
}

namespace {
struct ReadableKey {
    quint64 seen;
    quint64 bg;
    double ratio;
    bool operator==(const ReadableKey &o) const { return seen == o.seen && bg == o.bg && ratio == o.ratio; }
};
// Hashes the same three fields operator== compares, so equal keys get equal hashes.
size_t qHash(const ReadableKey &key, size_t seed = 0) { return qHashMulti(seed, key.seen, key.bg, key.ratio); }

QColor searchReadable(const QColor &seen, const QColor &bg, double ratio)
{
    const OkLch lch = toOkLch(seen);
    const TonalPalette palette(lch.hue, lch.chroma);
    // Away from the background's side: towards black on a light one, towards white on a dark one.
    const bool darker = relativeLuminance(bg) > 0.18;
    // The loop keeps one rule: the tone at near misses the ratio and the tone at far reaches it.
    double near = toneOf(seen);
    double far = darker ? 0.0 : 100.0;
    // Even black or white can miss a high ratio on a middling background; the extreme is then the
    // best answer on this side.
    if (contrastRatio(palette.tone(far), bg) < ratio)
        return palette.tone(far);
    for (int i = 0; i < 24; ++i) {
        const double mid = (near + far) / 2.0;
        if (contrastRatio(palette.tone(mid), bg) >= ratio)
            far = mid;
        else
            near = mid;
    }
    // Returning far rather than the midpoint keeps the side that was tested to reach the ratio.
    return palette.tone(far);
}
} // namespace

QColor readableOn(const QColor &fg, const QColor &bg, double ratio)
{
    QColor seen = fg;
    if (fg.alpha() < 255) {
        QColor opaque = fg;
        opaque.setAlpha(255);
        seen = blend(bg, opaque, fg.alphaF());
    }
    if (contrastRatio(seen, bg) >= ratio)
        return seen;
    // Widgets ask for the same pairs on every paint, and the search below walks the palette.
    thread_local QHash<ReadableKey, QColor> known;
    // The key holds the blended colour, so different translucent inputs that look alike on this
    // background share one entry.
    const ReadableKey key{seen.rgba64(), bg.rgba64(), ratio};
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    // Dropping everything keeps the cache bounded without tracking which entries are old.
    if (known.size() > 4096)
        known.clear();
    const QColor found = searchReadable(seen, bg, ratio);
    known.insert(key, found);
    return found;
}

} // namespace colormath

QColor TonalPalette::tone(double t) const
{
    if (t <= 0)
        return QColor(0, 0, 0);
    if (t >= 100)
        return QColor(255, 255, 255);
    const double targetY = colormath::luminanceOfTone(t);
    const double rad = hue_ * 3.14159265358979323846 / 180.0;
    const double ca = std::cos(rad);
    const double sa = std::sin(rad);

    // Lightness is solved again for each chroma, since changing a and b at a fixed lightness would
    // shift the luminance and so the tone.
    auto at = [&](double chroma) { return colormath::solveForLuminance(targetY, chroma * ca, chroma * sa); };

    auto best = at(chroma_);
    if (!colormath::inGamut(best)) {
        double lo = 0.0;
        double hi = chroma_;
        // Grey at the same luminance is the starting answer, so best holds a usable colour even if
        // no tried chroma fits.
        best = at(0.0);
        for (int i = 0; i < 24; ++i) {
            const double mid = (lo + hi) / 2;
            const auto candidate = at(mid);
            if (colormath::inGamut(candidate)) {
                lo = mid;
                best = candidate;
            } else {
                hi = mid;
            }
        }
    }
    return colormath::encode(best);
}

} // namespace quorvel
