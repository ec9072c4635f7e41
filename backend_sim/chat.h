#pragma once

#include "router.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace quorvel::sim {

class Accounts;
class Store;
class Teams;
struct Caller;
struct Membership;

// The team chat's REST side: every team has one "team_chat" conversation (made with the team's
// creation time the first time anyone of the team reaches the chat), and its members may open
// group and direct conversations with teammates. Messages live in the store; each member has a
// read position per conversation. Only members of the conversation's team, and for group and
// direct conversations only their members, may read or write; anyone else gets 404, so ids of
// other teams' conversations reveal nothing. Media uploads live in ChatUploads.
class Chat {
public:
    Chat(Store &store, Router &router, Accounts &accounts, Teams &teams);

    static constexpr int defaultPageSize = 50;
    static constexpr int maxPageSize = 100;
    static constexpr qsizetype maxContentLength = 4000;
    static constexpr qsizetype maxEmbeds = 10;
    static constexpr qsizetype maxEmbedsSize = 64 * 1024;

    // Seeding: a conversation of the team with these members (a "team_chat" needs none), and
    // messages in the form the routes answer ("id", "author_id", "content", "embeds",
    // "created_at", "deleted", "edited_at", "idempotency_key"), after those it holds.
    void addConversation(const QString &id, const QString &teamId, const QString &kind, const QString &createdAt,
                         const QString &title, const QStringList &memberIds);
    bool hasConversation(const QString &id);
    void addMessage(const QString &conversationId, const QJsonObject &message);
    void clearMessages(const QString &conversationId);
    // The conversation's messages as the routes answer them, oldest first.
    QJsonArray messages(const QString &conversationId);
    // For routes of other modules: HttpError (403 without the permission, 404 when the caller
    // may not see the conversation) unless the caller is one of its members.
    void requireConversationMember(const Caller &who, const QString &permission, const QString &conversationId);

private:
    Reply listConversations(const Request &request);
    Reply unread(const Request &request);
    Reply createConversation(const Request &request);
    Reply listMessages(const Request &request);
    Reply postMessage(const Request &request);
    Reply editMessage(const Request &request);
    Reply deleteMessage(const Request &request);
    Reply markRead(const Request &request);

    // The caller's team, with the permission when one is named; HttpError otherwise.
    Membership requireMember(const Caller &who, const QString &permission);
    // The conversation when the caller may see it; HttpError 404 otherwise.
    QVariantMap requireConversation(const Caller &who, const Membership &member, const QString &conversationId);
    // The team's team conversation, made when it is missing.
    QString ensureTeamChat(const QString &teamId);
    QList<QVariantMap> visibleConversations(const QString &accountId, const QString &teamId);
    QJsonObject conversationJson(const QVariantMap &row, const QString &accountId);
    QJsonObject messageJson(const QVariantMap &row) const;
    std::optional<QVariantMap> messageRow(const QString &messageId);
    void advanceRead(const QString &conversationId, const QString &accountId, qint64 seq);
    qint64 unreadCount(const QString &conversationId, const QString &accountId);
    QString nameOf(const QString &accountId);

    Store &store_;
    Accounts &accounts_;
    Teams &teams_;
};

} // namespace quorvel::sim
