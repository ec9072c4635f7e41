/*
 * Turns one seeded engine into whole numbers, reals, normal values and UUIDs; the draws share that
 * engine, so the order of calls decides the results.
 */
#include "logic/seeded_random.h"

#include <cmath>

namespace quorvel {

int SeededRandom::below(int n)
{
    // Returns before the engine is touched, so below(1) uses up no draw, and n of 0 or less never
    // gives an inverted range.
    if (n <= 1)
        return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(engine_);
}

double SeededRandom::real()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
}

double SeededRandom::gauss(double mean, double deviation)
{
    double u1 = real();
    const double u2 = real();
    if (u1 < 1e-10)
        u1 = 1e-10;
    return mean + std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2) * deviation;
}

QString SeededRandom::uuid()
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(36);
    for (int i = 0; i < 32; ++i) {
        int nibble = below(16);
        // Positions 12 and 16 draw a nibble first and then change it; at 16 a drawn 6 becomes 8 |
        // 2 = 10, the digit "a".
        if (i == 12)
            nibble = 4; // version
        else if (i == 16)
            nibble = 8 | (nibble & 3); // variant 10xx
        if (i == 8 || i == 12 || i == 16 || i == 20)
            out.append(QLatin1Char('-'));
        out.append(QLatin1Char(hex[nibble]));
    }
    return out;
}

long long roundHalfAway(double value)
{
    return static_cast<long long>(std::round(value)); // std::round rounds halves away from zero
}

} // namespace quorvel
