#pragma once

#include "models/geo_point.h"

#include <QString>

namespace quorvel {

// "21.30690, -157.85830": each coordinate with exactly five decimals.
QString locationLabel(const GeoPoint &point);

// Web-Mercator world coordinates: at zoom z the world is 256 * 2^z pixels square, x growing
// east from longitude -180, y growing south from the northern edge (about 85.05 degrees).
inline constexpr int kTileSize = 256;
struct WorldPixel {
    double x = 0;
    double y = 0;
};
WorldPixel toWorldPixel(const GeoPoint &point, int zoom);
GeoPoint fromWorldPixel(const WorldPixel &pixel, int zoom);
// How many tiles span the world at a zoom level (2^z).
int tilesAcross(int zoom);

} // namespace quorvel
