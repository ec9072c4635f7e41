/*
 * Turns Qt's network information into a report that always holds exactly one kind. The constructor
 * finds a backend and ties its signals to changed(); current() derives the report afresh for each
 * signal and for check().
 */
#include "platform/connectivity.h"

#include "base/log.h"

#include <QNetworkInformation>

namespace quorvel {

// An empty report gives false, while {unknown} gives true, so a state that cannot be read counts
// as present.
bool hasNetworkInterface(const QList<ConnectivityKind> &report)
{
    for (const auto kind : report)
        if (kind != ConnectivityKind::none)
            return true;
    return false;
}

SystemConnectivity::SystemConnectivity(QObject *parent)
    : Connectivity(parent)
{
    hasBackend_ = QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend();
    if (!hasBackend_) {
        qCInfo(lcPlatform) << "[Connectivity] no network information backend; assuming an interface is present";
        return;
    }
    auto *info = QNetworkInformation::instance();
    // Listeners may hear the same report twice: going from Local to Online on WiFi emits {wifi}
    // again.
    const auto emitChange = [this] { Q_EMIT changed(current()); };
    connect(info, &QNetworkInformation::reachabilityChanged, this, emitChange);
    connect(info, &QNetworkInformation::transportMediumChanged, this, emitChange);
}

QList<ConnectivityKind> SystemConnectivity::current() const
{
    auto *info = hasBackend_ ? QNetworkInformation::instance() : nullptr;
    if (!info)
        return {ConnectivityKind::unknown};
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected: return {ConnectivityKind::none};
    case QNetworkInformation::Reachability::Unknown: return {ConnectivityKind::unknown};
    // Local, Site and Online all go on to the medium, so WiFi without internet access still
    // reports wifi.
    default: break;
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet: return {ConnectivityKind::ethernet};
    case QNetworkInformation::TransportMedium::WiFi: return {ConnectivityKind::wifi};
    case QNetworkInformation::TransportMedium::Cellular: return {ConnectivityKind::mobile};
    case QNetworkInformation::TransportMedium::Bluetooth: return {ConnectivityKind::bluetooth};
    default: return {ConnectivityKind::other};
    }
}

QCoro::Task<QList<ConnectivityKind>> SystemConnectivity::check() { co_return current(); }

} // namespace quorvel
