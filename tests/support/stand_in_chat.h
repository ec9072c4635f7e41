#pragma once

#include "services/chat_service.h"
#include "stand_in_auth.h"
#include "backend_sim/chat_socket.h"
#include "platform/timings.h"
#include "stand_in_backend.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>

namespace quorvel::test {

// The chat as most tests want it: the simulation's routes, with "u1" (Ann), "u2" (Bo) and "u3"
// (Cy) scouts of the stand-in team (see stand_in_world.h), and seeding in the server's form. The
// messages route pages as the server does ("limit", then "before" or "after" a message id);
// created conversations get the ids "conv-1", "conv-2" ...; posted messages "m-1", "m-2" ...,
// stamped with the installed clock, and a key posted twice gives back the first message.
//
// A conversation list or unread counts a test sets are scripted documents in place of the
// state's answers; their conversations also exist in the state (every member of the team in
// them), so messages can be posted there. Media uploads go through the simulation's routes
// (tickets point at "/chat-uploads/{token}" on the same backend). Other scripted
// replies (queueReply / setReply on the exact percent-encoded path, or on a "/*" route) take
// precedence over the state. Install it on a started backend.
class StandInChat {
public:
    explicit StandInChat(StandInBackend &backend);

    void setConversations(const QJsonArray &conversations);
    // "conversations" entries of the unread route, in the order given.
    void setUnread(const QJsonArray &counts);
    // Replaces the conversation's messages.
    void setHistory(const QString &conversationId, const QJsonArray &messages);
    QJsonArray history(const QString &conversationId) const;

    // Documents in the server's form.
    static QJsonObject conversation(const QString &id, const QString &createdAt,
                                    const QString &kind = QStringLiteral("team_chat"));
    static QJsonObject message(const QString &id, const QString &conversationId, const QString &createdAt,
                               const QString &content = QString(), const QString &authorId = QStringLiteral("u2"));

    // A time stamp n seconds after a fixed morning, in UTC: "2026-03-01T09:00:0nZ".
    static QString at(int seconds);

private:
    void ensureConversation(const QString &id, const QString &createdAt, const QString &title = QString());

    StandInBackend &backend_;
};

// Socket timings shrunk a hundredfold: one protocol second is 10 ms, the default heartbeat
// 300 ms. The refresh loop is left long so it adds no requests of its own.
Timings liveChatTimings();

// Waits (turning the event loop) until the condition holds; false after the time-out.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 3000);

// A signed-in member ("u1") with the chat routes and a chat service of their own.
struct ChatWorld {
    ChatWorld();
    StandInBackend &backend() { return auth.backend; }

    AuthWorld auth;
    StandInChat chat{auth.backend};
    ChatService service{auth.auth};

    sim::ChatSocket &socket() { return auth.backend.chatSocket(); }
    // Opens the socket and waits for READY; false when it did not come.
    bool connectLive();
};

} // namespace quorvel::test
