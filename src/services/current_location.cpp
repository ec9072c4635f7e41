/*
 * Runs the location look-up and a timer side by side against one shared promise and gives the
 * caller whichever result comes first. runLookUp turns an exception into the failed outcome, so a
 * locator that throws still settles the race. A look-up that loses is not cancelled: it may go on,
 * but its result is dropped.
 */
#include "services/current_location.h"

#include "base/log.h"
#include "platform/geo_locator.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QTimer>
#include <memory>

namespace quorvel {

namespace {

// The look-up and its time-out race; the first to settle decides.
struct Race {
    QPromise<LocationLookup> promise;
    bool settled = false;
    void settle(LocationLookup value)
    {
        // A QPromise takes no result after finish(), so the later of look-up and timer has to stop
        // here.
        if (settled)
            return;
        settled = true;
        promise.addResult(value);
        promise.finish();
    }
};

LocationLookup ended(LocationLookup::Outcome outcome) { return LocationLookup{outcome, std::nullopt}; }

QCoro::Task<LocationLookup> lookUp(QPointer<GeoLocator> locator)
{
    if (!locator || !co_await locator->isServiceEnabled())
        co_return ended(LocationLookup::Outcome::servicesOff);
    // The locator may be destroyed while an answer is awaited, so the QPointer is tested again
    // before each further use.
    if (!locator)
        co_return ended(LocationLookup::Outcome::failed);
    GeoPermission permission = co_await locator->checkPermission();
    // Only denied leads to a request; deniedForever goes straight to the refusal below.
    if (permission == GeoPermission::denied && locator)
        permission = co_await locator->requestPermission();
    if (permission == GeoPermission::denied || permission == GeoPermission::deniedForever)
        co_return ended(LocationLookup::Outcome::permissionDenied);
    if (!locator)
        co_return ended(LocationLookup::Outcome::failed);
    const GeoPoint point = co_await locator->currentPosition();
    co_return LocationLookup{LocationLookup::Outcome::found, point};
}

QCoro::Task<void> runLookUp(QPointer<GeoLocator> locator, std::shared_ptr<Race> race)
{
    LocationLookup result = ended(LocationLookup::Outcome::failed);
    try {
        result = co_await lookUp(locator);
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << QStringLiteral("Location look-up failed: ") + QString::fromUtf8(e.what());
    } catch (...) {
        qCWarning(lcApp).noquote() << QStringLiteral("Location look-up failed");
    }
    race->settle(result);
}

} // namespace

QCoro::Task<LocationLookup> findCurrentLocation(QPointer<GeoLocator> locator, std::chrono::milliseconds bound)
{
    auto race = std::make_shared<Race>();
    race->promise.start();
    QFuture<LocationLookup> future = race->promise.future();
    // Not awaited on purpose: a QCoro task starts at once and goes on after its Task object is
    // dropped, so the timer can be armed while the look-up is suspended.
    runLookUp(locator, race);
    // A look-up that ended without suspending has already settled the race and needs no timer.
    // Otherwise the lambda's own reference keeps the promise alive until the timer fires.
    if (!race->settled)
        QTimer::singleShot(bound, [race] {
            if (!race->settled)
                qCWarning(lcApp).noquote() << QStringLiteral("Location look-up timed out");
            race->settle(ended(LocationLookup::Outcome::timedOut));
        });
    co_return co_await future;
}

QString locationLookupMessage(LocationLookup::Outcome outcome)
{
    switch (outcome) {
    case LocationLookup::Outcome::servicesOff:
        return QStringLiteral("Location services are off. Tap on the map to place a pin.");
    case LocationLookup::Outcome::permissionDenied:
        return QStringLiteral("Location permission denied. Tap on the map to place a pin.");
    case LocationLookup::Outcome::timedOut: return QStringLiteral("Location look-up timed out.");
    case LocationLookup::Outcome::failed:
    case LocationLookup::Outcome::found:
        break;
    }
    return QStringLiteral("Could not read current location. Tap on the map to place a pin.");
}

} // namespace quorvel
