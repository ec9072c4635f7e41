#pragma once

#include "platform/geo_locator.h"

#include <QPointer>
#include <QString>
#include <optional>

class QGeoPositionInfoSource;

namespace quorvel {

// The position facility through QtPositioning's default source. No source at all (no plugin,
// no service) reads as the service being off. The desktop has no permission prompt of its own:
// the permission cannot be told and the look-up goes on.
class QtGeoLocator : public GeoLocator {
    Q_OBJECT
public:
    explicit QtGeoLocator(QObject *parent = nullptr);

    QCoro::Task<bool> isServiceEnabled() override;
    QCoro::Task<GeoPermission> checkPermission() override;
    QCoro::Task<GeoPermission> requestPermission() override;
    QCoro::Task<GeoPoint> currentPosition() override;

Q_SIGNALS:
    // A position or an error arrived; every look-up waiting reads it.
    void answered();

private:
    QGeoPositionInfoSource *source();
    std::optional<GeoPoint> lastPoint_;
    QString lastError_;
    QPointer<QGeoPositionInfoSource> source_;
    bool triedSource_ = false;
};

} // namespace quorvel
