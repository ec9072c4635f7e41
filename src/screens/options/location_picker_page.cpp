/*
 * Lets the user choose a point on a map and returns it through a coroutine. pick() puts the page
 * in a full-height sheet, starts a lookup of the current position and suspends until the sheet
 * ends. Taps and lookup results change the page's state, and refresh() then copies that state into
 * the widgets. The finished signal carries the outcome to the handler in pick(), which keeps the
 * point and closes the sheet; a sheet that ends without that signal gives an empty result.
 */
#include "screens/options/location_picker_page.h"

#include "platform/geo_locator.h"
#include "platform/timings.h"
#include "services/current_location.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/progress_indicators.h"
#include "widgets/kit/text_style.h"
#include "widgets/tile_map_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

LocationPickerPage::LocationPickerPage(GeoLocator *locator, TileLoader *tiles, QWidget *parent)
    : QWidget(parent)
    , locator_(locator)
{
    setObjectName(QStringLiteral("locationPickerPage"));
    const ColorScheme &s = AppTheme::current().scheme;
    // A page of its own: nothing of the settings page shows through.
    setAttribute(Qt::WA_StyledBackground);
    // A QWidget subclass paints a style sheet background only with the attribute set above. The
    // object name in the selector keeps the colour from cascading to the child widgets.
    setStyleSheet(QStringLiteral("#locationPickerPage{background:%1;}").arg(s.surface.name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 12, 8);
    back_ = makeButton(QString(), ButtonVariant::text);
    back_->setObjectName(QStringLiteral("locationBack"));
    back_->setIcon(Icons::icon(QStringLiteral("arrow_back")));
    back_->setToolTip(QStringLiteral("Back"));
    bar->addWidget(back_);
    bar->addWidget(styledLabel(QStringLiteral("Select Location"), TextStyle::titleLarge, QFont::Bold), 1);
    save_ = makeButton(QStringLiteral("Save"), ButtonVariant::text);
    save_->setObjectName(QStringLiteral("locationSave"));
    bar->addWidget(save_);
    column->addLayout(bar);

    status_ = styledLabel(QString(), TextStyle::bodySmall, QFont::Normal, s.onErrorContainer);
    status_->setObjectName(QStringLiteral("locationStatus"));
    status_->setWordWrap(true);
    status_->setContentsMargins(16, 10, 16, 10);
    status_->setAutoFillBackground(true);
    status_->setStyleSheet(QStringLiteral("QLabel{background:%1;}").arg(s.errorContainer.name()));
    column->addWidget(status_);

    auto *mapHolder = new QWidget;
    auto *stack = new QGridLayout(mapHolder);
    stack->setContentsMargins(0, 0, 0, 0);
    map_ = new TileMapView(tiles);
    // Gives the map a view to show while the first lookup runs, and to keep if that lookup fails.
    // It moves the view without setting a pin.
    map_->moveTo(GeoPoint{kStartLatitude, kStartLongitude}, kStartZoom);
    map_->setPinColor(s.primary);
    // Map and spinner share one grid cell. The spinner is added second, so it is stacked above the
    // map.
    stack->addWidget(map_, 0, 0);
    spinner_ = new ProgressSpinner(36);
    stack->addWidget(spinner_, 0, 0, Qt::AlignCenter);
    column->addWidget(mapHolder, 1);

    pinLine_ = styledLabel(QString(), TextStyle::body);
    pinLine_->setObjectName(QStringLiteral("locationPinText"));
    pinLine_->setContentsMargins(16, 10, 16, 6);
    column->addWidget(pinLine_);
    useCurrent_ = makeButton(QStringLiteral("Use Current Location"), ButtonVariant::outlined);
    useCurrent_->setObjectName(QStringLiteral("useCurrentLocation"));
    useCurrent_->setIcon(Icons::icon(QStringLiteral("my_location"), s.primary));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(16, 0, 16, 0);
    buttonRow->addWidget(useCurrent_);
    column->addLayout(buttonRow);

    connect(map_, &TileMapView::tapped, this, &LocationPickerPage::placePin);
    connect(save_, &QPushButton::clicked, this, &LocationPickerPage::saveSelection);
    connect(back_, &QPushButton::clicked, this, [this] { Q_EMIT finished(std::nullopt); });
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
    // without being awaited.
    connect(useCurrent_, &QPushButton::clicked, this, [this] { loadCurrentLocation(); });
    refresh();
}

QCoro::Task<std::optional<GeoPoint>> LocationPickerPage::pick(QWidget *anyWidget, GeoLocator *locator,
                                                              TileLoader *tiles)
{
    auto *page = new LocationPickerPage(locator, tiles);
    BottomSheetOptions options;
    options.fullHeight = true;
    options.showDragHandle = false;
    options.cornerRadius = 0;
    options.maxWidth = 100000;
    QPointer<BottomSheet> sheet = BottomSheet::open(anyWidget, page, options);
    std::optional<GeoPoint> result;
    // result is captured by reference, which holds because it lives in the frame of this
    // coroutine, suspended below until the sheet ends. The sheet is the connection's context, so
    // the handler goes away with it. The point travels through result; the value given to
    // closeWith() tells just saved (true) from back (empty).
    connect(page, &LocationPickerPage::finished, sheet, [sheet, &result](std::optional<GeoPoint> point) {
        result = point;
        if (sheet)
            sheet->closeWith(point ? QVariant(true) : QVariant());
    });
    // Not awaited, so the user can tap the map, save or go back while the position is still being
    // looked up.
    page->loadCurrentLocation();
    // Ends also when the window goes away with the page open.
    co_await untilSheetEnds(sheet);
    co_return result;
}

QCoro::Task<void> LocationPickerPage::loadCurrentLocation()
{
    // The page can be closed and deleted while the lookup is suspended. After the co_await no
    // member may be touched until this pointer has been tested.
    QPointer<LocationPickerPage> self(this);
    const LocationLookup found = co_await findCurrentLocation(locator_, Timings::current().positionTimeout);
    if (!self)
        co_return;
    loading_ = false;
    if (found.outcome == LocationLookup::Outcome::found && found.point) {
        message_.reset();
        pin_ = found.point;
        map_->moveTo(*found.point, kStartZoom);
    } else {
        // A failed lookup leaves pin_ as it was, so a point tapped earlier can still be saved
        // while the message shows.
        message_ = locationLookupMessage(found.outcome);
    }
    refresh();
}

// A new tap replaces the former pin. The map view is not moved, unlike after a successful lookup,
// since the tapped point is already in sight.
void LocationPickerPage::placePin(const GeoPoint &point)
{
    pin_ = point;
    refresh();
}

// The button is disabled without a pin, but this method is public and can be called directly, so
// it tests again: an empty point in finished would mean that the user went back.
void LocationPickerPage::saveSelection()
{
    if (pin_)
        Q_EMIT finished(pin_);
}

std::optional<QString> LocationPickerPage::statusMessage() const { return message_; }

QString LocationPickerPage::pinText() const { return pinLine_->text(); }

// Brings the widgets in line with pin_, message_ and loading_, so it has to run after a change to
// any of them. The status label is hidden when there is no message, as its coloured band would
// otherwise remain as an empty strip.
void LocationPickerPage::refresh()
{
    save_->setEnabled(pin_.has_value());
    status_->setText(message_.value_or(QString()));
    status_->setVisible(message_.has_value());
    spinner_->setVisible(loading_);
    map_->setPin(pin_);
    pinLine_->setText(pin_ ? QStringLiteral("Pin: ") + locationLabel(*pin_) : QStringLiteral("Tap map to drop a pin"));
}

} // namespace quorvel
