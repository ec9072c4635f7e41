#pragma once

#include "logic/map_geometry.h"

#include <QCoroTask>
#include <QPointer>
#include <chrono>
#include <optional>

namespace quorvel {

class GeoLocator;

// How a look-up of the current position ended.
struct LocationLookup {
    enum class Outcome { found, servicesOff, permissionDenied, failed, timedOut };
    Outcome outcome = Outcome::failed;
    std::optional<GeoPoint> point; // set when found
};

// Asks whether the service is on, then for permission (requesting it when denied), then for the
// position. The whole look-up ends within `bound`: a facility that does not answer in time ends
// as timed out.
// No facility at all counts as services off.
QCoro::Task<LocationLookup> findCurrentLocation(QPointer<GeoLocator> locator, std::chrono::milliseconds bound);

// The message the location picker shows for an outcome other than found.
QString locationLookupMessage(LocationLookup::Outcome outcome);

} // namespace quorvel
