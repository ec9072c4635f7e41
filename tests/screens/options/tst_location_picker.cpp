// The location picker: how each end of the position look-up shows, the pin by click, saving and
// going back, and the tile map drawing tiles from the server (or grey ground when it is down).
#include "options_world.h"

#include "screens/options/general_card.h"
#include "screens/options/location_picker_page.h"
#include "widgets/tile_map_view.h"

#include <QSignalSpy>
#include <QTcpServer>

using namespace quorvel;
using namespace quorvel::test;

namespace {

struct PickerWorld : OptionsWorld {
    QPointer<LocationPickerPage> picker;

    // Goes through the location row as a user would, then polls for the picker. The assignment
    // inside the condition stores the page in picker, which waitForFirstRun() and tapMap()
    // dereference, so this must be called before them.
    LocationPickerPage &openPicker()
    {
        open();
        world().click("locationRow");
        if (!QTest::qWaitFor([this] { return (picker = find<LocationPickerPage>("locationPickerPage")) != nullptr; },
                             2000))
            throw std::runtime_error("the picker did not open");
        return *picker;
    }
    OptionsWorld &world() { return *this; }
    // The 3 s limit leaves ample room for the 300 ms position time-out set in OptionsWorld, so a
    // look-up that gets no answer ends by itself first.
    void waitForFirstRun() const
    {
        if (!QTest::qWaitFor([this] { return !picker->isLoading(); }, 3000))
            throw std::runtime_error("the first look-up did not end");
    }
    // Takes the point in the map widget's own coordinates, the same ones the tests pass to
    // pointAt().
    void tapMap(QPoint at) const { QTest::mouseClick(picker->map(), Qt::LeftButton, {}, at); }
};

} // namespace

class TstLocationPicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstRunEnds_data()
    {
        QTest::addColumn<bool>("service");
        // The enum travels as an int, a type QTest columns take without registration;
        // firstRunEnds() casts it back.
        QTest::addColumn<int>("afterRequest");
        QTest::addColumn<bool>("hang");
        QTest::addColumn<QString>("message");
        // The permission here would be granted, so only the disabled service can explain the
        // message.
        QTest::newRow("services off") << false << int(GeoPermission::whileInUse) << false
                                      << "Location services are off. Tap on the map to place a pin.";
        QTest::newRow("permission refused") << true << int(GeoPermission::denied) << false
                                            << "Location permission denied. Tap on the map to place a pin.";
        QTest::newRow("no answer") << true << int(GeoPermission::whileInUse) << true << "Location look-up timed out.";
    }
    void firstRunEnds()
    {
        QFETCH(bool, service);
        QFETCH(int, afterRequest);
        QFETCH(bool, hang);
        QFETCH(QString, message);
        PickerWorld world;
        world.geo.serviceEnabled = service;
        world.geo.permission = GeoPermission::denied;
        world.geo.afterRequest = GeoPermission(afterRequest);
        world.geo.neverAnswer = hang;
        // The fake is set up before this call because the look-up starts with the picker. Only the
        // hanging row checks isLoading() afterwards, since the other look-ups may already have
        // ended.
        LocationPickerPage &picker = world.openPicker();
        // The ring shows until the first look-up ends.
        if (hang)
            QVERIFY(picker.isLoading());
        world.waitForFirstRun();
        QCOMPARE(picker.statusMessage(), std::optional<QString>(message));
        QVERIFY(!picker.pin());
        QVERIFY(!picker.saveButton()->isEnabled());
        QCOMPARE(picker.pinText(), QStringLiteral("Tap map to drop a pin"));

        // The map still takes a pin; the message stays.
        const QPoint at = picker.map()->rect().center() + QPoint(40, -30);
        // The point lies 40 right of and 30 above the centre, so a pin dropped at the map's centre
        // would fail the text check below.
        world.tapMap(at);
        QVERIFY(picker.pin());
        QVERIFY(picker.saveButton()->isEnabled());
        QCOMPARE(picker.statusMessage(), std::optional<QString>(message));
        // Asked of the map after the tap, so the match also shows that the tap did not shift the
        // map.
        const GeoPoint expected = picker.map()->pointAt(at);
        QCOMPARE(picker.pinText(), "Pin: " + locationLabel(expected));
        // Released after the last check, so a late answer cannot alter what was compared.
        if (hang)
            world.geo.release();
    }

    void foundPositionSavedAsTheLocationName()
    {
        PickerWorld world;
        // Both numbers are exact in binary, so they can be compared directly and print to five
        // decimals without rounding.
        world.geo.position = GeoPoint{-33.5, 151.25};
        LocationPickerPage &picker = world.openPicker();
        world.waitForFirstRun();
        QVERIFY(!picker.statusMessage());
        QCOMPARE(*picker.pin(), (GeoPoint{-33.5, 151.25}));
        QCOMPARE(picker.map()->center(), (GeoPoint{-33.5, 151.25}));
        QCOMPARE(picker.map()->zoom(), 15);
        picker.saveButton()->click();
        // Saving finishes later, so this waits for the controller's name. The store and the
        // options row are then read with no further wait, so both must be up to date by that
        // moment.
        QVERIFY(QTest::qWaitFor([&] { return world.controller->locationName().has_value(); }, 2000));
        QCOMPARE(*world.controller->locationName(), QStringLiteral("-33.50000, 151.25000"));
        QCOMPARE(world.prefs.getString("locationName"), std::optional<QString>("-33.50000, 151.25000"));
        QCOMPARE(world.page->generalCard()->locationRow()->subtitle(), QStringLiteral("-33.50000, 151.25000"));
    }

    void goingBackKeepsTheOldName()
    {
        PickerWorld world;
        // Set before openPicker(), because open() restores the controller from the stores.
        world.prefs.setString("locationName", "Home field");
        LocationPickerPage &picker = world.openPicker();
        // Once the look-up has ended, a found position can no longer compete with the tapped pin.
        world.waitForFirstRun();
        world.tapMap(QPoint(50, 50));
        world.tapMap(QPoint(80, 90)); // the second replaces the first
        QCOMPARE(*picker.pin(), picker.map()->pointAt(QPoint(80, 90)));
        picker.backButton()->click();
        // The picker is destroyed on the way back, so the picker reference must not be used from
        // here on.
        QVERIFY(QTest::qWaitFor([&] { return !world.find<LocationPickerPage>("locationPickerPage"); }, 2000));
        QCOMPARE(world.controller->locationName(), std::optional<QString>("Home field"));
    }

    void tilesFromTheServerOrGreyGround()
    {
        PickerWorld world;
        // With no position found, nothing recentres the map while its tiles load.
        world.geo.serviceEnabled = false;
        LocationPickerPage &picker = world.openPicker();
        world.waitForFirstRun();
        TileMapView *map = picker.map();
        QVERIFY(QTest::qWaitFor([&] { return map->decodedCount() >= map->visibleTiles().size(); }, 5000));
        QVERIFY(world.backend().requests().size() >= map->visibleTiles().size());
        // The record also holds API requests, so only tile paths are checked for the header.
        for (const RecordedRequest &r : world.backend().requests())
            if (r.path.startsWith("/tiles/"))
                QVERIFY(r.header("User-Agent").startsWith("QuorvelTileMap/"));
        saveScreenshot(world.window.get(), "options", "location_picker");

        // A tile server that is down: grey ground, the pin still works.
        QTcpServer closed;
        // Port 0 lets the system pick a free port. Its number is read while the server still
        // listens, since serverPort() gives 0 after close(); connections to it are then refused
        // quickly instead of hanging.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        TileLoader down(QUrl(QStringLiteral("http://127.0.0.1:%1/tiles").arg(closed.serverPort())), QString());
        closed.close();
        // Declared after the loader it points to, so it is destroyed first.
        TileMapView grey(&down);
        grey.resize(300, 300);
        grey.moveTo(GeoPoint{21.3069, -157.8583}, 15);
        // Connected before the event loop runs again, so a failure that arrives through it is not
        // missed.
        QSignalSpy failed(&down, &TileLoader::tileFailed);
        // grab() paints the widget without showing it, and the image is taken before the wait for
        // the failure.
        const QImage drawn = grey.grab().toImage();
        QVERIFY(failed.wait(2000));
        QCOMPARE(drawn.pixel(150, 20), TileMapView::kGround);
        QCOMPARE(grey.decodedCount(), 0);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TstLocationPicker)
#include "tst_location_picker.moc"
