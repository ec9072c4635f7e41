#pragma once

#include <QWidget>

namespace quorvel {

// The chat badge: nothing while both counts are below 1; a ring in the primary colour with a
// surface-coloured centre while only messages are unread; a primary pill with the ping count
// in bold ("99+" from 100) once there are pings.
class ChatNotificationDot : public QWidget {
    Q_OBJECT
public:
    enum class State { hidden, ring, pill };
    Q_ENUM(State)

    explicit ChatNotificationDot(QWidget *parent = nullptr);
    ChatNotificationDot(int unreadCount, int pingCount, qreal size, QWidget *parent = nullptr);

    void setCounts(int unreadCount, int pingCount);
    void setDotSize(qreal size);

    int unreadCount() const { return unread_; }
    int pingCount() const { return pings_; }
    qreal dotSize() const { return size_; }
    State state() const;
    // The pill's text; empty unless the state is pill.
    QString pillText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    QFont pillFont() const;

    int unread_ = 0;
    int pings_ = 0;
    qreal size_ = 14;
};

} // namespace quorvel
