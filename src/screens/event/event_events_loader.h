#pragma once

#include <QObject>
#include <QPointer>

#include <QCoroTask>

namespace quorvel {

class AppController;

// Reloads the controller's season list one season at a time. The controller applies every
// reply it gets, so two reloads in flight could end in either order and leave the list of the
// season chosen first; instead a request made while a reload runs waits for it, and only the
// newest waiting request runs next. One loader per controller, shared by every events tab, so a
// tab opened while an earlier one's reload runs still ends on its own season.
class EventSeasonLoader : public QObject {
    Q_OBJECT
public:
    static EventSeasonLoader &of(AppController &controller);

    // Asks for the season's events; also when that season is shown or on its way already.
    void request(int season);
    bool isLoading() const { return running_; }

Q_SIGNALS:
    void started();
    // The newest request has been served: the controller's list is that season's (or, when the
    // server failed, the list it kept).
    void settled();
    // The reload of that season reached no list (the controller kept the one it had).
    void failed(int season);

private:
    explicit EventSeasonLoader(AppController &controller);
    QCoro::Task<void> run();

    QPointer<AppController> controller_;
    quint64 requested_ = 0; // count of requests so far
    quint64 served_ = 0;    // the request whose reload ended last
    int season_ = 0;        // the season of the newest request
    bool running_ = false;
};

} // namespace quorvel
