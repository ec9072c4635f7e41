#pragma once

#include <cmath>
#include <limits>

namespace quorvel {

// The comparison of a stable "highest first" sort. NaN, which no real figure is, sorts last, so
// the comparison stays a strict weak order whatever the input.
inline bool higherFirst(double a, double b)
{
    constexpr double low = -std::numeric_limits<double>::infinity();
    return (std::isnan(a) ? low : a) > (std::isnan(b) ? low : b);
}

} // namespace quorvel
