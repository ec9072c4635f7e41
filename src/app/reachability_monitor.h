#pragma once

#include "platform/connectivity.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

namespace quorvel {

class AppController;

// Keeps a controller's online state in step with the network: one check when wired, one on every
// connectivity change and one on every tick of the reachability timer. A check asks the platform
// for its interfaces and, when one is present, probes the backend. Checks are single-flight: one
// that would start while another runs is dropped, not queued.
class ReachabilityMonitor : public QObject {
    Q_OBJECT
public:
    explicit ReachabilityMonitor(Connectivity &connectivity, QObject *parent = nullptr);
    ~ReachabilityMonitor() override;

    // The first check (awaited), then the subscription to changes, then the periodic timer.
    // Wiring again replaces the controller, the subscription and the timer.
    QCoro::Task<void> wireConnectivity(QPointer<AppController> controller);
    // The same without waiting; a failure is logged.
    void wireInBackground(QPointer<AppController> controller);

    // One check; a failure goes on to the caller, and the check counts as ended.
    QCoro::Task<void> runReachabilityCheck(QPointer<AppController> controller,
                                           std::optional<QList<ConnectivityKind>> knownConnectivity = std::nullopt);

    // A plain GET of the backend's compatibility address: no credential, no client headers, not
    // in the request log, bounded by the probe timing. Any status from 200 to 499 is reachable.
    static QCoro::Task<bool> isServerReachable();

    // Cancels the subscription and the timer.
    void stop();

    bool isCheckRunning() const { return checkRunning_; }
    bool isWired() const { return timer_.isActive(); }
    AppController *controller() const;

private:
    QCoro::Task<void> wireQuietly(QPointer<AppController> controller);
    QCoro::Task<void> checkQuietly(std::optional<QList<ConnectivityKind>> knownConnectivity);

    QPointer<Connectivity> connectivity_;
    QPointer<AppController> controller_;
    QMetaObject::Connection subscription_;
    QTimer timer_;
    bool checkRunning_ = false;
};

} // namespace quorvel
