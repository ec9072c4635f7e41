#pragma once

#include "logic/chat_panel.h"
#include "models/roster_member.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace quorvel {

struct ChatCardContext;

// What a message row may do; each action is offered only when set (reply always is).
struct MessageRowActions {
    std::function<void(const ChatMessage &)> reply;
    std::function<void(const ChatMessage &)> edit;
    std::function<void(const ChatMessage &)> remove;
    std::function<void(const ChatMessage &)> retry;
    std::function<void(const QString &)> openReply;
};

// One row of the message list: the day separator when the row opens a day, then the bubble.
QWidget *buildMessageRow(const MessageRowModel &row, const QList<RosterMember> &roster,
                         const MessageRowActions &actions, std::shared_ptr<const ChatCardContext> context,
                         QWidget *parent);

} // namespace quorvel
