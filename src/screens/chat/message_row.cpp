/*
 * Builds one row of the message list as a column holding an optional day separator and the message
 * bubble, with the bubble's signals wired to the callbacks the caller set.
 */
#include "screens/chat/message_row.h"

#include "platform/clock.h"
#include "widgets/chat/chat_date_separator.h"
#include "widgets/chat/message_bubble.h"

#include <QVBoxLayout>

namespace quorvel {

QWidget *buildMessageRow(const MessageRowModel &row, const QList<RosterMember> &roster,
                         const MessageRowActions &actions, std::shared_ptr<const ChatCardContext> context,
                         QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("messageRow"));
    w->setProperty("messageId", row.message.id);
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (row.daySeparator)
        column->addWidget(new ChatDateSeparator(row.message.createdAt, Clock::instance().now(), w));
    MessageBubbleOptions options;
    options.isOwn = row.own;
    options.isPing = row.ping;
    options.showHeader = row.showAuthor;
    options.roster = roster;
    // Editing and deleting need both the row's permission and a callback, so a row with canEdit
    // but no edit action offers no editing. Retry depends on the callback alone, so the caller
    // sets it only for messages that may be retried.
    options.canEdit = row.canEdit && bool(actions.edit);
    options.canDelete = row.canDelete && bool(actions.remove);
    options.canRetry = bool(actions.retry);
    auto *bubble = new MessageBubble(row.message, options, std::move(context), w);
    // The row widget is the context of these connections, so they end with it. A callback must
    // guard for itself what it captured.
    if (actions.reply)
        QObject::connect(bubble, &MessageBubble::replyRequested, w, actions.reply);
    if (actions.edit)
        QObject::connect(bubble, &MessageBubble::editRequested, w, actions.edit);
    if (actions.remove)
        QObject::connect(bubble, &MessageBubble::deleteRequested, w, actions.remove);
    if (actions.retry)
        QObject::connect(bubble, &MessageBubble::retryRequested, w, actions.retry);
    if (actions.openReply)
        QObject::connect(bubble, &MessageBubble::openReplyRequested, w, actions.openReply);
    column->addWidget(bubble);
    return w;
}

} // namespace quorvel
