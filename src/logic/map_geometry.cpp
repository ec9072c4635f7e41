/*
 * Converts between latitude/longitude and Web-Mercator world pixels, and formats a point as text.
 * Both conversions derive the world size from tilesAcross(), so a pixel must be read back at the
 * zoom it was made for.
 */
#include "logic/map_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvel {

namespace {

constexpr double kMaxLatitude = 85.05112878;

} // namespace

QString locationLabel(const GeoPoint &point)
{
    // A value that rounds to zero from below would read "-0.00000"; it is written as zero.
    const auto text = [](double v) {
        QString s = QString::number(v, 'f', 5);
        return s == QLatin1String("-0.00000") ? QStringLiteral("0.00000") : s;
    };
    return text(point.latitude) + QStringLiteral(", ") + text(point.longitude);
}

// The upper clamp keeps the shift inside a 32-bit int.
int tilesAcross(int zoom) { return 1 << std::clamp(zoom, 0, 30); }

WorldPixel toWorldPixel(const GeoPoint &point, int zoom)
{
    const double size = double(kTileSize) * tilesAcross(zoom);
    // At a pole the formula for y would run off towards infinity, so latitude is clamped first. At
    // zoom 0, latitude 0 and longitude 0 give the middle, (128, 128).
    const double lat = std::clamp(point.latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180.0;
    const double x = (point.longitude + 180.0) / 360.0 * size;
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / std::numbers::pi) / 2.0 * size;
    return WorldPixel{x, y};
}

GeoPoint fromWorldPixel(const WorldPixel &pixel, int zoom)
{
    const double size = double(kTileSize) * tilesAcross(zoom);
    double lon = pixel.x / size * 360.0 - 180.0;
    // Wrap around the date line.
    lon = std::fmod(lon + 540.0, 360.0) - 180.0;
    // Pixels above or below the map read as its edge latitude.
    const double n = std::numbers::pi * (1.0 - 2.0 * std::clamp(pixel.y, 0.0, size) / size);
    const double lat = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    return GeoPoint{lat, lon};
}

} // namespace quorvel
