#pragma once

#include "base/date_time.h"
#include "models/chat_models.h"

#include <QWidget>

namespace quorvel {

class ChatNotificationDot;

// One row of the conversation list: the kind's icon in a round avatar, the title (bold while
// messages are unread) over a one-line preview of the last message, and at the trailing end the
// last message's time over the unread dot. The whole row is one tap target. Texts are drawn as
// plain text, cut with an ellipsis.
class ConversationTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 72;

    explicit ConversationTile(QWidget *parent = nullptr);

    // `now` dates the time stamp ("5m", "3h" ...).
    void setConversation(const ChatConversation &conversation, bool selected, const DateTime &now);

    QString conversationId() const { return id_; }
    QString title() const { return title_; }
    QString preview() const { return preview_; }
    QString timeText() const { return time_; }
    QString iconName() const { return icon_; }
    bool isTitleBold() const { return bold_; }
    bool isSelected() const { return selected_; }
    ChatNotificationDot *dot() const { return dot_; }

    // The icon of a conversation kind: a chat bubble, a person, a group, else a paper clip.
    static QString kindIconName(const QString &kind);

Q_SIGNALS:
    void tapped(const QString &conversationId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void placeDot();
    QRect trailingRect() const;
    QFont titleFont() const;
    // How far the title and the preview may run, and the title cut to it.
    int textWidth() const;
    QString shownTitle() const;
    void updateTip();

    QString id_;
    QString title_;
    QString preview_;
    QString time_;
    QString icon_;
    bool bold_ = false;
    bool selected_ = false;
    bool pressed_ = false;
    ChatNotificationDot *dot_ = nullptr;
};

} // namespace quorvel
