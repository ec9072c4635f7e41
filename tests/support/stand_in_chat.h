#pragma once

#include "services/chat_service.h"
#include "stand_in_auth.h"
#include "stand_in_backend.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace quorvel::test {

// The chat's REST routes on a stand-in, with state: a conversation list, unread counts, and a
// history per conversation that posts, edits and deletes change. The messages route pages as
// the server does ("limit", then "before" or "after" a message id). Created conversations get
// the ids "conv-1", "conv-2" ...; posted messages "m-1", "m-2" ..., stamped with the installed
// clock, and a key posted twice gives back the first message. Upload tickets point at
// "/chat-uploads/{id}" on the same backend.
//
// Scripted replies (queueReply / setReply on the exact percent-encoded path, or queueReply on
// the "/*" routes) take precedence over the state. Install it on a started backend.
class StandInChat {
public:
    explicit StandInChat(StandInBackend &backend);

    void setConversations(const QJsonArray &conversations) { conversations_ = conversations; }
    // "conversations" entries of the unread route, in the order given.
    void setUnread(const QJsonArray &counts) { unread_ = counts; }
    void setHistory(const QString &conversationId, const QJsonArray &messages) { history_.insert(conversationId, messages); }
    QJsonArray history(const QString &conversationId) const { return history_.value(conversationId); }

    // Documents in the server's form.
    static QJsonObject conversation(const QString &id, const QString &createdAt,
                                    const QString &kind = QStringLiteral("team_chat"));
    static QJsonObject message(const QString &id, const QString &conversationId, const QString &createdAt,
                               const QString &content = QString(), const QString &authorId = QStringLiteral("u2"));

    // A time stamp n seconds after a fixed morning, in UTC: "2026-03-01T09:00:0nZ".
    static QString at(int seconds);

private:
    ScriptedReply conversationRoute(const RecordedRequest &request);
    ScriptedReply messageRoute(const RecordedRequest &request);
    ScriptedReply createConversation(const RecordedRequest &request);
    ScriptedReply listMessages(const QString &conversationId, const RecordedRequest &request) const;
    ScriptedReply postMessage(const QString &conversationId, const RecordedRequest &request);

    QJsonArray conversations_;
    QJsonArray unread_;
    QHash<QString, QJsonArray> history_;
    int conversationSerial_ = 0;
    int messageSerial_ = 0;
};

// A signed-in member ("u1") with the chat routes and a chat service of their own.
struct ChatWorld {
    ChatWorld();
    StandInBackend &backend() { return auth.backend; }

    AuthWorld auth;
    StandInChat chat{auth.backend};
    ChatService service{auth.auth};
};

} // namespace quorvel::test
