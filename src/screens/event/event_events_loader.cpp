/*
 * Runs season reloads one after another by means of two counters. request() raises requested_, and
 * a single coroutine loops until served_ has caught up. If requests 2 and 3 arrive while 1 loads,
 * the next pass reads only the newest season, so 3 is loaded and 2 is skipped.
 */
#include "screens/event/event_events_loader.h"

#include "core/app_controller.h"

namespace quorvel {

EventSeasonLoader &EventSeasonLoader::of(AppController &controller)
{
    if (auto *loader = controller.findChild<EventSeasonLoader *>(QString(), Qt::FindDirectChildrenOnly))
        return *loader;
    return *new EventSeasonLoader(controller);
}

EventSeasonLoader::EventSeasonLoader(AppController &controller)
    : QObject(&controller)
    , controller_(&controller)
{}

void EventSeasonLoader::request(int season)
{
    ++requested_;
    season_ = season;
    if (!running_)
        run();
}

QCoro::Task<void> EventSeasonLoader::run()
{
    QPointer<EventSeasonLoader> self(this);
    running_ = true;
    Q_EMIT started();
    while (served_ != requested_) {
        const quint64 serving = requested_;
        QPointer<AppController> controller = controller_;
        if (!controller)
            co_return;
        const int season = season_;
        const bool fetched = co_await controller->refreshEvents(controller->sessionWork(), season);
        // The loader is a child of the controller and may be destroyed during the wait; no member
        // may be touched before this test.
        if (!self)
            co_return;
        served_ = serving;
        if (!fetched && served_ == requested_)
            Q_EMIT failed(season);
    }
    running_ = false;
    Q_EMIT settled();
}

} // namespace quorvel
