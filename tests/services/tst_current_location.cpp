// Finding the current position: services off, permission refused, a facility that fails or never
// answers (bounded), and a position found.
#include "fake_geo_locator.h"
#include "run_task.h"
#include "services/current_location.h"
#include "test_clock.h"

#include <QElapsedTimer>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using Outcome = LocationLookup::Outcome;

// Checks the position look-up against a fake locator that records the calls made to it. The
// look-up asks in a fixed order, whether the service is on, then the permission, then if need be a
// prompt, then the position, and stops at the first step that rules the rest out. The table
// compares the outcome and the exact call list, so an unneeded prompt fails a row as surely as a
// wrong result. Two further tests cover a missing locator and one that never answers.
class TstCurrentLocation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outcomes_data()
    {
        QTest::addColumn<bool>("service");
        QTest::addColumn<int>("permission");
        // The permission the fake holds after a prompt. It matters only in rows whose call list
        // contains "request".
        QTest::addColumn<int>("afterRequest");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("calls");
        const int inUse = int(GeoPermission::whileInUse);
        const int denied = int(GeoPermission::denied);
        const int never = int(GeoPermission::deniedForever);
        const int unknown = int(GeoPermission::unableToDetermine);
        QTest::newRow("found") << true << inUse << inUse << false << int(Outcome::found)
                               << QStringList{"service", "check", "position"};
        // With services off the look-up ends at once: permission is not even checked, though it
        // would have been granted.
        QTest::newRow("services off") << false << inUse << inUse << false << int(Outcome::servicesOff)
                                      << QStringList{"service"};
        QTest::newRow("denied, granted at the prompt") << true << denied << inUse << false << int(Outcome::found)
                                                       << QStringList{"service", "check", "request", "position"};
        QTest::newRow("denied at the prompt") << true << denied << denied << false << int(Outcome::permissionDenied)
                                              << QStringList{"service", "check", "request"};
        // A prompt would grant access in this row, so asking by mistake would give "found" instead
        // of the expected refusal.
        QTest::newRow("denied for ever, no prompt") << true << never << inUse << false
                                                    << int(Outcome::permissionDenied)
                                                    << QStringList{"service", "check"};
        // An unknown permission is no refusal: the position is requested straight away, without a
        // prompt.
        QTest::newRow("undeterminable goes on") << true << unknown << inUse << false << int(Outcome::found)
                                                << QStringList{"service", "check", "position"};
        QTest::newRow("position error") << true << inUse << inUse << true << int(Outcome::failed)
                                        << QStringList{"service", "check", "position"};
    }
    void outcomes()
    {
        QFETCH(bool, service);
        QFETCH(int, permission);
        QFETCH(int, afterRequest);
        QFETCH(bool, fail);
        QFETCH(int, outcome);
        QFETCH(QStringList, calls);
        FakeGeoLocator geo;
        geo.serviceEnabled = service;
        geo.permission = GeoPermission(permission);
        geo.afterRequest = GeoPermission(afterRequest);
        geo.failPosition = fail;
        const LocationLookup found = runTask(findCurrentLocation(&geo, std::chrono::seconds(5)));
        QCOMPARE(int(found.outcome), outcome);
        QCOMPARE(geo.calls, calls);
        // A point is present exactly when the outcome is "found"; the other outcomes must leave it
        // empty.
        QCOMPARE(found.point.has_value(), outcome == int(Outcome::found));
        if (found.point)
            QCOMPARE(*found.point, *geo.position);
    }

    void noFacilityReadsAsServicesOff()
    {
        // A null locator is a permitted argument and gives the same outcome as switched-off
        // services, so callers need no case of their own for it.
        const LocationLookup found = runTask(findCurrentLocation(nullptr, std::chrono::seconds(5)));
        QCOMPARE(found.outcome, Outcome::servicesOff);
        QCOMPARE(locationLookupMessage(found.outcome),
                 QStringLiteral("Location services are off. Tap on the map to place a pin."));
    }

    void aFacilityThatNeverAnswersEndsAtTheBound()
    {
        FakeGeoLocator geo;
        geo.neverAnswer = true;
        QElapsedTimer waited;
        waited.start();
        const LocationLookup found = runTask(findCurrentLocation(&geo, std::chrono::milliseconds(120)));
        QCOMPARE(found.outcome, Outcome::timedOut);
        // The bound is 120 ms; checking for 100 leaves room for timers that fire slightly early,
        // yet still shows that the look-up really waited.
        QVERIFY(waited.elapsed() >= 100);
        QCOMPARE(locationLookupMessage(found.outcome), QStringLiteral("Location look-up timed out."));
        // A late answer changes nothing and does not crash.
        geo.release();
        // Runs the event loop briefly while the fake still exists, so the released answer can
        // arrive after the look-up has already ended.
        QTest::qWait(10);
    }
};

// The look-up needs an event loop for its time limit but no GUI.
QTEST_GUILESS_MAIN(TstCurrentLocation)
#include "tst_current_location.moc"
