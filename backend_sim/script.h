#pragma once

#include "http.h"

#include <QMap>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

namespace quorvel::sim {

// Answers a test puts in front of the simulation, per method and path. Paths are matched as
// sent (percent-encoded); a path ending in "/*" matches everything below it, the longest such
// route first. A route answers from its queue first (each reply once, oldest first), then from
// its handler, then from its fixed reply; an exact route with nothing left gives way to a "/*"
// route above it.
class Script {
public:
    using Handler = std::function<Reply(const Request &)>;

    void setReply(const QByteArray &method, const QString &path, const Reply &reply);
    void queueReply(const QByteArray &method, const QString &path, const Reply &reply);
    void setHandler(const QByteArray &method, const QString &path, Handler handler);
    // Drops the route's fixed reply and handler; its queue stays.
    void clearReply(const QByteArray &method, const QString &path);
    void clear() { routes_.clear(); }

    // The scripted answer to the request, or nullopt when the simulation answers.
    std::optional<Reply> answer(const Request &request);

private:
    struct Route {
        std::deque<Reply> queue;
        std::optional<Reply> fixed;
        Handler handler;
    };
    Route *findBelow(const QByteArray &method, const QString &path);
    static std::optional<Reply> take(Route *route, const Request &request);
    static QString key(const QByteArray &method, const QString &path);

    QMap<QString, Route> routes_;
};

} // namespace quorvel::sim
