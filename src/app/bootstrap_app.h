#pragma once

#include "app/app_services.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class QStackedLayout;

namespace quorvel {

class AppController;
class AppFrame;
class LoadingPage;
class LocalStore;
class ModuleEngine;
class ReachabilityMonitor;

// The root of the window. It shows the loading page, runs the start-up chain (restoring the
// services that hold tokens and keys and the local store side by side, then building and
// bootstrapping the one AppController), wires connectivity, and then shows the application frame.
// A chain that fails or outlives the start-up bound gives way to a fallback controller restored
// from the local preferences only; a chain that ends after that is thrown away. It works on the
// services it is given (main's, or a test's own over fakes and a stand-in backend).
class BootstrapApp : public QWidget {
    Q_OBJECT
public:
    explicit BootstrapApp(const AppServices &services, QWidget *parent = nullptr);
    ~BootstrapApp() override;

    // The controller in use; null while the loading page shows. Set once, never replaced.
    AppController *controller() const { return controller_.get(); }
    AppFrame *frame() const { return frame_; }
    bool isLoading() const { return !controller_; }
    ReachabilityMonitor &reachability() const { return *reachability_; }

Q_SIGNALS:
    void controllerInstalled(quorvel::AppController *controller);

private:
    QCoro::Task<void> startBootstrap();
    void fallbackStartup();
    void startupTimedOut();
    void ensureOacRegistered();
    // Throws away a chain's controller that will not be used, with its registrations on the
    // shared sync service, so that late work of that chain reaches nobody.
    void abandonChain();
    // Every controller, the fallback's too, is built on the same services.
    std::unique_ptr<AppController> makeController(ModuleEngine &engine, const LocalStore &store) const;
    void install(std::unique_ptr<ModuleEngine> engine, std::unique_ptr<AppController> controller);
    bool isCurrent(quint64 generation) const { return generation == generation_ && !controller_; }

    AppServices services_;
    QStackedLayout *stack_ = nullptr;
    QPointer<LoadingPage> loading_;
    QPointer<AppFrame> frame_;
    ReachabilityMonitor *reachability_ = nullptr;

    // A chain whose generation is no longer the current one is late: it stops at its next step.
    quint64 generation_ = 0;
    QTimer startupBound_;
    std::unique_ptr<ModuleEngine> chainEngine_;
    std::unique_ptr<AppController> chainController_;

    std::unique_ptr<ModuleEngine> engine_;
    std::unique_ptr<AppController> controller_;
};

} // namespace quorvel
