#pragma once

#include "models/chat_models.h"
#include "models/roster_member.h"
#include "widgets/chat/chat_card_context.h"

#include <QList>
#include <QWidget>
#include <memory>

class QVBoxLayout;

namespace quorvel {

class EmbedCard;
class UrlPreviewCard;

// What the message panel decides for one bubble; the bubble decides nothing about permissions
// or sending. An action the panel does not allow is simply not offered.
struct MessageBubbleOptions {
    bool isOwn = false;      // written by the signed-in member
    bool isPing = false;     // mentions the member or replies to them (someone else's message)
    bool showHeader = false; // opens a group: avatar, author line and more space above
    QList<RosterMember> roster = {}; // names the author
    bool canEdit = false;    // offers "Edit" (never on a message still pending)
    bool canDelete = false;  // offers "Delete" (never on a message still pending)
    bool canRetry = false;   // shows the retry icon on a failed message
};

// One chat message in the panel's list: avatar and author for the first of a group, its embeds
// as cards, previews of up to three addresses of its text, the text with mentions highlighted,
// then the time, the edited mark and the sending state. A secondary click or a long press opens
// the menu (Reply, Edit, Delete, Copy Text); so do Enter, Space, the Menu key and Shift+F10 on the
// body, which Tab reaches. Every text from members is drawn as plain text.
// Cheap to build: the panel makes one per row as rows come on screen.
class MessageBubble : public QWidget {
    Q_OBJECT
public:
    MessageBubble(ChatMessage message, MessageBubbleOptions options, std::shared_ptr<const ChatCardContext> context,
                  QWidget *parent = nullptr);

    const ChatMessage &message() const { return message_; }
    const MessageBubbleOptions &options() const { return options_; }

    // What the bubble shows, for tests and for the panel's own checks.
    QString authorName() const;
    QString authorInitials() const;
    QString shownText() const;       // the text line without the previewed addresses; empty when none
    QStringList previewAddresses() const;
    QString footerText() const;      // "3:07 PM (edited)"; for a deleted message, empty
    QString failureText() const;     // "Failed to send" / "Failed: <error>"; empty unless failed
    bool isHighlighted() const;
    // The menu's entries in order ("Reply", "Edit", "Delete", "Copy Text"); empty for a deleted
    // message, which has no menu.
    QStringList menuActions() const;
    // Runs the menu entry as if picked.
    void triggerMenuAction(const QString &label);
    // Opens the menu (what a secondary click or a long press does); nothing for a deleted message.
    void showContextMenu();

Q_SIGNALS:
    void replyRequested(const quorvel::ChatMessage &message);
    void editRequested(const quorvel::ChatMessage &message);
    void deleteRequested(const quorvel::ChatMessage &message);
    void retryRequested(const quorvel::ChatMessage &message);
    // A reply block of this message was tapped: scroll to the quoted message.
    void openReplyRequested(const QString &messageId);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildDeleted();
    void buildMessage();
    QWidget *buildBubbleBody();
    QWidget *buildFooter();
    QWidget *buildLinkPreview(const QString &address, QWidget *parent);
    void copyText();
    void updateColumnWidth();
    bool mayEdit() const;
    bool mayDelete() const;

    ChatMessage message_;
    MessageBubbleOptions options_;
    std::shared_ptr<const ChatCardContext> context_;
    QWidget *column_ = nullptr;
    QWidget *body_ = nullptr;
    QStringList addresses_;
    QString shownText_;
    class QTimer *longPress_ = nullptr;
    QPoint pressPos_;
};

} // namespace quorvel
