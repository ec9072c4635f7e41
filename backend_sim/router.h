#pragma once

#include "http.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace quorvel::sim {

// The simulation's routes by method and path. A route's path is a "/"-separated pattern in which
// "{}" matches one segment. Routes answer JSON or raw bytes with a content type (Reply::text);
// HttpError ends a request with {"detail": text}.
class Router {
public:
    using Handler = std::function<Reply(const Request &)>;

    void add(const QByteArray &method, const QString &pattern, Handler handler);

    // The answer of the route the request matches (its args filled in): 404 for an unknown
    // path, 405 for a known path with another method, 500 for a route that failed.
    Reply dispatch(Request &request) const;

private:
    struct Route {
        QByteArray method;
        QStringList pattern;
        Handler handler;
    };
    QList<Route> routes_;
};

} // namespace quorvel::sim
