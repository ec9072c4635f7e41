#pragma once

#include "platform/geo_locator.h"

#include <QCoroSignal>
#include <QStringList>
#include <optional>

namespace quorvel::test {

// A position facility whose answers the test sets: the service flag, the permission before and
// after a request, and the position (or an error, or no answer at all). It records what it was
// asked.
class FakeGeoLocator : public GeoLocator {
    Q_OBJECT
public:
    bool serviceEnabled = true;
    GeoPermission permission = GeoPermission::whileInUse;
    GeoPermission afterRequest = GeoPermission::whileInUse;
    std::optional<GeoPoint> position = GeoPoint{47.6062, -122.3321};
    bool failPosition = false;
    bool neverAnswer = false; // the position request hangs until release()
    QStringList calls;

    QCoro::Task<bool> isServiceEnabled() override
    {
        calls.append(QStringLiteral("service"));
        co_return serviceEnabled;
    }
    QCoro::Task<GeoPermission> checkPermission() override
    {
        calls.append(QStringLiteral("check"));
        co_return permission;
    }
    QCoro::Task<GeoPermission> requestPermission() override
    {
        calls.append(QStringLiteral("request"));
        co_return afterRequest;
    }
    QCoro::Task<GeoPoint> currentPosition() override
    {
        calls.append(QStringLiteral("position"));
        if (neverAnswer)
            co_await qCoro(this, &FakeGeoLocator::released);
        if (failPosition || !position)
            throw GeoError("no fix");
        co_return *position;
    }
    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

} // namespace quorvel::test
