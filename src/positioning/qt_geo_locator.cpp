/*
 * Turns the positioning source's signals into look-ups that can be awaited. The handlers keep just
 * the latest result, a point or an error text, and then raise answered(). A look-up asks for an
 * update, sleeps until that signal and reads the stored result, so look-ups that overlap share one
 * answer.
 */
#include "positioning/qt_geo_locator.h"

#include "base/until_signal.h"

#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>

namespace quorvel {

QtGeoLocator::QtGeoLocator(QObject *parent)
    : GeoLocator(parent)
{
}

QGeoPositionInfoSource *QtGeoLocator::source()
{
    if (!triedSource_) {
        // Set before the attempt, so a failed creation is not repeated and later calls return
        // null.
        triedSource_ = true;
        source_ = QGeoPositionInfoSource::createDefaultSource(this);
        if (source_) {
            source_->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
            connect(source_, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo &info) {
                // An invalid coordinate raises no answered(), so a look-up keeps waiting for the
                // next update or error.
                if (!info.coordinate().isValid())
                    return;
                lastPoint_ = GeoPoint{info.coordinate().latitude(), info.coordinate().longitude()};
                lastError_.clear();
                Q_EMIT answered();
            });
            connect(source_, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error e) {
                // Without this a failed look-up would return the position of an earlier one.
                lastPoint_.reset();
                lastError_ = QStringLiteral("position source error %1").arg(int(e));
                Q_EMIT answered();
            });
        }
    }
    return source_;
}

QCoro::Task<bool> QtGeoLocator::isServiceEnabled() { co_return source() != nullptr; }

QCoro::Task<GeoPermission> QtGeoLocator::checkPermission() { co_return GeoPermission::unableToDetermine; }

QCoro::Task<GeoPermission> QtGeoLocator::requestPermission() { co_return GeoPermission::unableToDetermine; }

QCoro::Task<GeoPoint> QtGeoLocator::currentPosition()
{
    QPointer<QtGeoLocator> self(this);
    QPointer<QGeoPositionInfoSource> src = source();
    if (!src)
        throw GeoError("no position source");
    src->requestUpdate();
    // The caller bounds the wait.
    co_await untilSignal(this, &QtGeoLocator::answered);
    // The locator can be destroyed while the coroutine is suspended, so this comes before any
    // member is read.
    if (!self)
        throw GeoError("the position facility is gone");
    if (!lastPoint_)
        throw GeoError(lastError_.toStdString());
    co_return *lastPoint_;
}

} // namespace quorvel
