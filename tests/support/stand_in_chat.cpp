#include "stand_in_chat.h"

#include "platform/clock.h"
#include "stand_in_teams.h"

#include <QJsonDocument>
#include <QUrl>
#include <algorithm>

namespace quorvel::test {

namespace {

ScriptedReply reply(int status, const QJsonObject &body) { return ScriptedReply::json(status, QJsonDocument(body)); }
ScriptedReply notFound() { return reply(404, QJsonObject{{"detail", "Not found"}}); }

// The decoded segments after "/api/chat/<collection>/".
QStringList argsOf(const QString &path, int skip)
{
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts).mid(skip);
    for (QString &p : parts)
        p = QUrl::fromPercentEncoding(p.toUtf8());
    return parts;
}

qsizetype indexOfId(const QJsonArray &messages, const QString &id)
{
    for (qsizetype i = 0; i < messages.size(); ++i)
        if (messages.at(i).toObject().value(QStringLiteral("id")).toString() == id)
            return i;
    return -1;
}

} // namespace

QString StandInChat::at(int seconds)
{
    return QStringLiteral("2026-03-01T09:%1:%2Z")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QJsonObject StandInChat::conversation(const QString &id, const QString &createdAt, const QString &kind)
{
    return QJsonObject{{"id", id}, {"workspace_id", "ws-1"}, {"kind", kind}, {"created_at", createdAt}};
}

QJsonObject StandInChat::message(const QString &id, const QString &conversationId, const QString &createdAt,
                                 const QString &content, const QString &authorId)
{
    QJsonObject m{{"id", id}, {"conversation_id", conversationId}, {"author_id", authorId}, {"created_at", createdAt}};
    if (!content.isNull())
        m.insert(QStringLiteral("content"), content);
    return m;
}

StandInChat::StandInChat(StandInBackend &backend)
{
    const QString base = QStringLiteral("/api/chat/conversations");
    backend.setHandler("GET", base, [this](const RecordedRequest &) {
        return reply(200, QJsonObject{{"conversations", conversations_}});
    });
    backend.setHandler("POST", base, [this](const RecordedRequest &r) { return createConversation(r); });
    backend.setHandler("GET", QStringLiteral("/api/chat/unread"), [this](const RecordedRequest &) {
        return reply(200, QJsonObject{{"conversations", unread_}});
    });
    for (const char *method : {"GET", "POST"})
        backend.setHandler(method, base + QStringLiteral("/*"), [this](const RecordedRequest &r) { return conversationRoute(r); });
    for (const char *method : {"PUT", "DELETE"})
        backend.setHandler(method, QStringLiteral("/api/chat/messages/*"), [this](const RecordedRequest &r) { return messageRoute(r); });

    const QString uploads = backend.baseUrl().toString() + QStringLiteral("/chat-uploads/");
    backend.setHandler("POST", QStringLiteral("/api/chat/media/request-upload"), [uploads](const RecordedRequest &) {
        return reply(200, QJsonObject{{"upload_url", uploads + QStringLiteral("up-1")},
                                      {"upload_id", "up-1"},
                                      {"public_url", "https://cdn.example.org/chat/up-1"},
                                      {"content_type", ""},
                                      {"headers", QJsonObject{}}});
    });
    backend.setReply("PUT", QStringLiteral("/chat-uploads/*"), ScriptedReply::text(200, QByteArray()));
    backend.setHandler("POST", QStringLiteral("/api/chat/media/confirm-upload"), [](const RecordedRequest &) {
        return reply(200, QJsonObject{{"embed", QJsonObject{{"object_type", "image"},
                                                            {"object_id", "up-1"},
                                                            {"snapshot", QJsonObject{{"url", "https://cdn.example.org/chat/up-1"}}},
                                                            {"display_order", 0}}}});
    });
}

ScriptedReply StandInChat::createConversation(const RecordedRequest &request)
{
    const QJsonObject body = request.json().object();
    QJsonObject created = conversation(QStringLiteral("conv-%1").arg(++conversationSerial_),
                                       Clock::instance().nowUtc().toIsoString(),
                                       body.value(QStringLiteral("kind")).toString());
    if (body.contains(QStringLiteral("title")))
        created.insert(QStringLiteral("title"), body.value(QStringLiteral("title")));
    conversations_.append(created);
    return reply(201, created);
}

ScriptedReply StandInChat::conversationRoute(const RecordedRequest &request)
{
    // {id}/messages (GET, POST) or {id}/read (POST)
    const QStringList args = argsOf(request.path, 3);
    if (args.size() != 2)
        return notFound();
    if (args.at(1) == QLatin1String("messages"))
        return request.method == "GET" ? listMessages(args.at(0), request) : postMessage(args.at(0), request);
    if (args.at(1) == QLatin1String("read") && request.method == "POST")
        return reply(200, QJsonObject{{"status", "ok"}});
    return notFound();
}

ScriptedReply StandInChat::listMessages(const QString &conversationId, const RecordedRequest &request) const
{
    const QJsonArray all = history_.value(conversationId);
    const qsizetype limit = request.query.queryItemValue(QStringLiteral("limit")).toInt();
    qsizetype from = 0;
    qsizetype to = all.size(); // exclusive
    if (request.query.hasQueryItem(QStringLiteral("before"))) {
        to = std::max<qsizetype>(0, indexOfId(all, request.query.queryItemValue(QStringLiteral("before"), QUrl::FullyDecoded)));
        from = std::max<qsizetype>(0, to - limit);
    } else if (request.query.hasQueryItem(QStringLiteral("after"))) {
        from = indexOfId(all, request.query.queryItemValue(QStringLiteral("after"), QUrl::FullyDecoded)) + 1;
        to = std::min(all.size(), from + limit);
    } else {
        from = std::max<qsizetype>(0, to - limit);
    }
    QJsonArray page;
    for (qsizetype i = from; i < to; ++i)
        page.append(all.at(i));
    return reply(200, QJsonObject{{"messages", page}});
}

ScriptedReply StandInChat::postMessage(const QString &conversationId, const RecordedRequest &request)
{
    const QJsonObject body = request.json().object();
    const QString key = body.value(QStringLiteral("idempotency_key")).toString();
    QJsonArray &messages = history_[conversationId];
    for (const QJsonValue &m : std::as_const(messages))
        if (!key.isEmpty() && m.toObject().value(QStringLiteral("idempotency_key")).toString() == key)
            return reply(201, m.toObject());
    const QString author = StandInTeams::callerOf(request).value_or(QString());
    QJsonObject stored = message(QStringLiteral("m-%1").arg(++messageSerial_), conversationId,
                                 Clock::instance().nowUtc().toIsoString(),
                                 body.value(QStringLiteral("content")).toString(), author);
    if (!body.contains(QStringLiteral("content")))
        stored.remove(QStringLiteral("content"));
    stored.insert(QStringLiteral("embeds"), body.value(QStringLiteral("embeds")).toArray());
    stored.insert(QStringLiteral("idempotency_key"), key);
    messages.append(stored);
    return reply(201, stored);
}

ScriptedReply StandInChat::messageRoute(const RecordedRequest &request)
{
    const QStringList args = argsOf(request.path, 3);
    if (args.size() != 1)
        return notFound();
    for (auto it = history_.begin(); it != history_.end(); ++it) {
        const qsizetype i = indexOfId(it.value(), args.at(0));
        if (i < 0)
            continue;
        QJsonObject m = it.value().at(i).toObject();
        if (request.method == "DELETE") {
            m.insert(QStringLiteral("deleted"), true);
            it.value().replace(i, m);
            return reply(200, QJsonObject{{"status", "deleted"}, {"conversation_id", it.key()}});
        }
        m.insert(QStringLiteral("content"), request.json().object().value(QStringLiteral("content")));
        m.insert(QStringLiteral("edited_at"), Clock::instance().nowUtc().toIsoString());
        it.value().replace(i, m);
        return reply(200, m);
    }
    return notFound();
}

ChatWorld::ChatWorld()
{
    auth.seedTokens(QStringLiteral("u1"));
    auth.backend.clearRequests();
}

} // namespace quorvel::test
