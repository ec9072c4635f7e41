#pragma once

namespace quorvel {

// A point on the earth in degrees.
struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const GeoPoint &) const = default;
};

} // namespace quorvel
