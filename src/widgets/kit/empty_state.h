#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace quorvel {

// A centred block for a screen without content: icon, title, message and an optional button.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QString &iconName, const QString &title, const QString &message,
               const QString &actionLabel = QString(), QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setMessage(const QString &message);
    QPushButton *actionButton() const { return action_; }

Q_SIGNALS:
    void actionTriggered();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshIcon();

    QString iconName_;
    QLabel *icon_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *message_ = nullptr;
    QPushButton *action_ = nullptr;
};

} // namespace quorvel
