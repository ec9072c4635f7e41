#pragma once

#include "models/geo_point.h"

#include <QCoroTask>
#include <QObject>

#include <stdexcept>

namespace quorvel {

enum class GeoPermission { denied, deniedForever, whileInUse, always, unableToDetermine };

// A look-up the position facility could not answer.
class GeoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The machine's position facility. Each call may throw GeoError; none is bounded in time here
// (the caller bounds the whole look-up).
class GeoLocator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<bool> isServiceEnabled() = 0;
    virtual QCoro::Task<GeoPermission> checkPermission() = 0;
    virtual QCoro::Task<GeoPermission> requestPermission() = 0;
    // At the best accuracy the facility offers.
    virtual QCoro::Task<GeoPoint> currentPosition() = 0;
};

} // namespace quorvel
