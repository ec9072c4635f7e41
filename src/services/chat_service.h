#pragma once

#include "models/chat_models.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>

namespace quorvel {

// The team chat: conversations, the live socket and mention counting. For now it keeps the
// state the rest of the application hands it (online state, mention keys) and opens nothing.
class ChatService : public QObject {
    Q_OBJECT
public:
    static ChatService &instance();
    explicit ChatService(QObject *parent = nullptr);

    // A copy of the conversation list; callers keep no reference into the service.
    QList<ChatConversation> conversations() const { return conversations_; }

    // Never fail to the caller.
    QCoro::Task<void> connectSocket();
    QCoro::Task<void> disconnectSocket();
    QCoro::Task<void> loadConversations();

    // The same value twice does nothing.
    void setOnline(bool online);
    bool isOnline() const { return online_; }

    // Keys are trimmed and lower-cased, empty ones dropped; an unchanged set does nothing.
    void setMentionKeys(const QStringList &keys);
    QStringList mentionKeys() const { return mentionKeys_; }

Q_SIGNALS:
    void changed();

private:
    QList<ChatConversation> conversations_;
    QStringList mentionKeys_;
    bool online_ = false;
};

} // namespace quorvel
