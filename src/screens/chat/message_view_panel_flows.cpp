// The panel's send, edit, delete, retry and reply-jump flows.
#include "screens/chat/message_view_panel.h"

#include "core/app_controller.h"
#include "services/chat_service.h"
#include "widgets/chat/compose_bar.h"
#include "widgets/chat/compose_field.h"
#include "widgets/chat/message_list_view.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/typed_changes.h"

#include <QCoroTimer>
#include <QDebug>
#include <QTimer>

namespace quorvel {

QCoro::Task<void> MessageViewPanel::handleSend(QString text)
{
    QPointer<MessageViewPanel> self(this);
    QPointer<ChatService> chat(&chat_);
    const SessionWork session = controller_.sessionWork();
    if (editingMessageId_) {
        const QString messageId = *editingMessageId_;
        // Saving the text as it stands is no edit: nothing goes out and nothing is marked edited.
        const QList<ChatMessage> cached = chat->getMessages(conversationId_);
        const auto it = std::find_if(cached.cbegin(), cached.cend(), [&](const ChatMessage &m) { return m.id == messageId; });
        if (it != cached.cend() && !editChangesText(it->content, text)) {
            cancelEdit();
            co_return;
        }
        co_await chat->editMessage(session, messageId, text);
        // The edit ends only if the member has not switched to another one meanwhile.
        if (self && editingMessageId_ == messageId)
            cancelEdit();
        co_return;
    }
    // The attachments leave with the message at once: anything added while it is on its way
    // belongs to the next one, and a failure keeps them on the failed message for Retry.
    const QList<ChatEmbed> embeds = pendingEmbeds_;
    pendingEmbeds_.clear();
    refreshCompose();
    const QString conversation = conversationId_;
    const std::optional<QString> content = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    QCoro::Task<void> sending = chat->sendMessage(session, conversation, embeds, content);
    // The message shows as pending before the first wait of the send.
    scrollToBottom();
    co_await std::move(sending);
    if (!self)
        co_return;
    queueViewportReport();
}

void MessageViewPanel::replyTo(const ChatMessage &message)
{
    addReplyEmbed(message);
    // As for an edit: the member chose Reply to type.
    if (compose_->isVisible())
        compose_->field()->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<void> MessageViewPanel::startEdit(ChatMessage message)
{
    QPointer<MessageViewPanel> self(this);
    // Another edit's changed text is replaced only once the member says so.
    const bool replace = co_await mayDiscard(compose_);
    if (!replace || !self)
        co_return;
    editingMessageId_ = message.id;
    editText_ = message.content.value_or(QString());
    refreshCompose();
}

void MessageViewPanel::cancelEdit()
{
    editingMessageId_.reset();
    editText_.clear();
    refreshCompose();
}

QCoro::Task<void> MessageViewPanel::confirmDelete(ChatMessage message)
{
    QPointer<MessageViewPanel> self(this);
    QPointer<ChatService> chat(&chat_);
    // Deleted under the session the member asked in, or not at all.
    const SessionWork session = controller_.sessionWork();
    const bool confirmed = co_await confirmDialog(
        this, QStringLiteral("Delete Message"),
        QStringLiteral("This message will be removed for everyone. This cannot be undone."), QStringLiteral("Delete"),
        QStringLiteral("Cancel"), true);
    if (!self || !chat || !confirmed || !session.live())
        co_return;
    chat->deleteMessage(session, message.id);
}

void MessageViewPanel::retry(const ChatMessage &message)
{
    if (message.idempotencyKey)
        chat_.retrySend(controller_.sessionWork(), conversationId_, *message.idempotencyKey);
}

QCoro::Task<void> MessageViewPanel::jumpToReplyMessage(QString messageId)
{
    QPointer<MessageViewPanel> self(this);
    QPointer<ChatService> chat(&chat_);
    const QString conversation = conversationId_;
    const SessionWork session = controller_.sessionWork();
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!self || !chat)
            co_return;
        const QList<ChatMessage> cached = chat->getMessages(conversation);
        const bool known = std::any_of(cached.cbegin(), cached.cend(), [&](const ChatMessage &m) { return m.id == messageId; });
        if (known) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(40));
            if (!self)
                co_return;
            if (list_->visibleRow(messageId) || list_->builtRow(messageId)) {
                if (const std::optional<double> target = list_->offsetShowing(messageId, 0.3)) {
                    list_->animateOffset(*target, 260, QEasingCurve::OutCubic);
                    co_return;
                }
            }
            // Not built yet: move to where it will be, so it is built for the next attempt.
            if (const std::optional<double> target = list_->offsetShowing(messageId, 0.3))
                list_->setOffset(*target);
            continue;
        }
        const std::optional<QString> oldest = oldestConfirmedId(cached);
        if (!oldest || chat->reachedHistoryStart(conversation))
            break; // nothing older to fetch
        co_await chat->loadMessages(session, conversation, *oldest);
    }
    if (self)
        showSnack(QStringLiteral("Replied-to message was not found locally."), 4);
}

} // namespace quorvel
