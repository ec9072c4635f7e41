#pragma once

#include "models/chat_models.h"
#include "widgets/chat/chat_card_context.h"

#include <QFrame>
#include <functional>
#include <memory>

namespace quorvel {

// One attachment of a message: a quote block for replies; for every other kind a small card
// with an icon, a title, a second line and, for pictures and videos, a preview. A tap opens what
// the embed points to (a quick view, the manual, the analytics tab, the picture viewer, the video
// dialog) or says why it cannot. The card keeps no state: it reads the app state when built.
class EmbedCard : public QFrame {
    Q_OBJECT
public:
    // `onOpenReply` is given by the panel through the bubble; local link previews have none.
    EmbedCard(ChatEmbed embed, std::shared_ptr<const ChatCardContext> context,
              std::function<void(const QString &messageId)> onOpenReply = {}, QWidget *parent = nullptr);

    const ChatEmbed &embed() const { return embed_; }
    // What a tap does.
    void activate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildReply();
    void buildCard();

    ChatEmbed embed_;
    std::shared_ptr<const ChatCardContext> context_;
    std::function<void(const QString &)> onOpenReply_;
};

} // namespace quorvel
