/*
 * Holds the routes in the order they were added and hands a request to the first whose method and
 * path both fit. Patterns and request paths are split by the same function, so leading, trailing
 * and doubled slashes make no difference.
 */
#include "router.h"

#include <QUrl>
#include <cstdio>
#include <exception>

namespace quorvel::sim {

namespace {

QStringList segments(const QString &path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

} // namespace

void Router::add(const QByteArray &method, const QString &pattern, Handler handler)
{
    routes_.append(Route{method, segments(pattern), std::move(handler)});
}

Reply Router::dispatch(Request &request) const
{
    const QStringList parts = segments(request.path);
    bool pathKnown = false;
    for (const Route &route : routes_) {
        if (route.pattern.size() != parts.size())
            continue;
        QStringList args;
        bool matches = true;
        for (qsizetype i = 0; i < parts.size() && matches; ++i) {
            // Arguments are decoded only after the split, so "a%2Fb" stays one segment and arrives
            // as "a/b". Literal segments are compared as sent.
            if (route.pattern.at(i) == QLatin1String("{}"))
                args.append(QUrl::fromPercentEncoding(parts.at(i).toUtf8()));
            else
                matches = route.pattern.at(i) == parts.at(i);
        }
        if (!matches)
            continue;
        // The search goes on, as a later route may have the same path with the right method.
        pathKnown = true;
        if (route.method != request.method)
            continue;
        request.args = args;
        try {
            return route.handler(request);
        } catch (const HttpError &e) {
            return Reply::detail(e.status, e.detail);
        } catch (const std::exception &e) {
            // The text goes to standard error only; the client gets a fixed message.
            std::fprintf(stderr, "internal error: %s\n", e.what());
            return Reply::detail(500, QStringLiteral("Internal server error"));
        }
    }
    if (pathKnown)
        return Reply::detail(405, QStringLiteral("Method not allowed"));
    return Reply::detail(404, QStringLiteral("Not found"));
}

} // namespace quorvel::sim
