#pragma once

#include "logic/map_geometry.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace quorvel {

class GeoLocator;
class ProgressSpinner;
class TileLoader;
class TileMapView;

// The full-window page on which the member picks a point: by clicking the map or by taking the
// current position. It stores nothing; it ends with the pin's point when saved, with nothing
// when the member goes back.
class LocationPickerPage : public QWidget {
    Q_OBJECT
public:
    static constexpr double kStartLatitude = 21.3069;
    static constexpr double kStartLongitude = -157.8583;
    static constexpr int kStartZoom = 15;

    LocationPickerPage(GeoLocator *locator, TileLoader *tiles, QWidget *parent = nullptr);

    // Opens the page over the window of `anyWidget` and waits for its result.
    static QCoro::Task<std::optional<GeoPoint>> pick(QWidget *anyWidget, GeoLocator *locator, TileLoader *tiles);

    // Finds the current position; runs once when the page opens and on "Use Current Location".
    QCoro::Task<void> loadCurrentLocation();
    void saveSelection();
    void placePin(const GeoPoint &point);

    const std::optional<GeoPoint> &pin() const { return pin_; }
    bool isLoading() const { return loading_; }
    std::optional<QString> statusMessage() const;
    QString pinText() const;
    QPushButton *saveButton() const { return save_; }
    QPushButton *backButton() const { return back_; }
    QPushButton *currentLocationButton() const { return useCurrent_; }
    TileMapView *map() const { return map_; }

Q_SIGNALS:
    // The page is done: a point when saved, nothing when the member went back.
    void finished(std::optional<quorvel::GeoPoint> point);

private:
    void refresh();

    QPointer<GeoLocator> locator_;
    std::optional<GeoPoint> pin_;
    bool loading_ = true;
    std::optional<QString> message_;
    QPushButton *back_ = nullptr;
    QPushButton *save_ = nullptr;
    QLabel *status_ = nullptr;
    TileMapView *map_ = nullptr;
    ProgressSpinner *spinner_ = nullptr;
    QLabel *pinLine_ = nullptr;
    QPushButton *useCurrent_ = nullptr;
};

} // namespace quorvel
