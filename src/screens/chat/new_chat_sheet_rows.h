#pragma once

#include "models/roster_member.h"

#include <QFrame>

class QCheckBox;

namespace quorvel {

// One teammate in the new-chat sheet: a round avatar with the label's first letter, the label
// and, when it differs, the display name under it; a chevron (direct mode) or a check box (group
// mode) at the end. A click, Enter or Space reports a tap.
class MemberPickRow : public QFrame {
    Q_OBJECT
public:
    MemberPickRow(const RosterMember &member, bool withCheckBox, QWidget *parent = nullptr);

    QString userId() const { return userId_; }
    QString label() const { return label_; }
    QCheckBox *checkBox() const { return check_; }
    void setChecked(bool checked);

Q_SIGNALS:
    void tapped(const QString &userId);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString userId_;
    QString label_;
    QCheckBox *check_ = nullptr;
    bool pressed_ = false;
};

} // namespace quorvel
