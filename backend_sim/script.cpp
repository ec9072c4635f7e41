#include "script.h"

namespace quorvel::sim {

QString Script::key(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path;
}

void Script::setReply(const QByteArray &method, const QString &path, const Reply &reply)
{
    // The first use creates the route, so replies, queue and handler can be set in any order and
    // share one entry.
    routes_[key(method, path)].fixed = reply;
}

void Script::queueReply(const QByteArray &method, const QString &path, const Reply &reply)
{
    routes_[key(method, path)].queue.push_back(reply);
}

void Script::setHandler(const QByteArray &method, const QString &path, Handler handler)
{
    routes_[key(method, path)].handler = std::move(handler);
}

void Script::clearReply(const QByteArray &method, const QString &path)
{
    const auto it = routes_.find(key(method, path));
    if (it == routes_.end())
        return;
    // The entry is not erased, because its queue may still hold replies.
    it->fixed.reset();
    it->handler = nullptr;
}

Script::Route *Script::findBelow(const QByteArray &method, const QString &path)
{
    // The longest "/*" route above the path.
    Route *best = nullptr;
    qsizetype bestLength = -1;
    const QString prefix = QString::fromLatin1(method.toUpper()) + QLatin1Char(' ');
    for (auto r = routes_.begin(); r != routes_.end(); ++r) {
        const QString &k = r.key();
        if (!k.startsWith(prefix) || !k.endsWith(QLatin1String("/*")))
            continue;
        const QString base = k.mid(prefix.size(), k.size() - prefix.size() - 1); // keeps the "/"
        if (path.startsWith(base) && base.size() > bestLength) {
            best = &r.value();
            bestLength = base.size();
        }
    }
    return best;
}

std::optional<Reply> Script::take(Route *route, const Request &request)
{
    if (!route)
        return std::nullopt;
    if (!route->queue.empty()) {
        Reply reply = route->queue.front();
        route->queue.pop_front();
        return reply;
    }
    if (route->handler)
        return route->handler(request);
    return route->fixed;
}

std::optional<Reply> Script::answer(const Request &request)
{
    const auto exact = routes_.find(key(request.method, request.path));
    // An exact route that yields nothing falls through to the search below.
    if (exact != routes_.end())
        if (auto reply = take(&exact.value(), request))
            return reply;
    return take(findBelow(request.method, request.path), request);
}

} // namespace quorvel::sim
