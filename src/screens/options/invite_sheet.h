#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace quorvel {

class BottomSheet;
class ElidedLabel;
class ShareService;

// The invitation: the join code, the join link, "Copy Link" and "Share". Its values are fixed
// when it opens.
class InviteSheet : public QWidget {
    Q_OBJECT
public:
    InviteSheet(QString code, QString teamName, ShareService *share, QWidget *parent = nullptr);

    static BottomSheet *open(QWidget *anyWidget, QString code, QString teamName, ShareService *share);

    QString link() const { return link_; }
    QString subject() const;
    QString text() const;
    QPushButton *copyButton() const { return copy_; }
    QPushButton *shareButton() const { return shareButton_; }

private:
    QString code_;
    QString teamName_;
    QString link_;
    QPointer<ShareService> share_;
    QPushButton *copy_ = nullptr;
    QPushButton *shareButton_ = nullptr;
};

} // namespace quorvel
