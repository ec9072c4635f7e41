#pragma once

#include "logic/roster_view.h"

#include <QColor>
#include <QString>

class QWidget;

namespace quorvel {

class AppScope;
class MemberAvatar;

// Small pieces the roster screens share.
namespace rosterui {

QColor roleColor(AppRole role);
QColor withAlpha(QColor color, double alpha);
// A rounded tag: an icon and a plain-text label in `color` over `color` at `backgroundAlpha`.
QWidget *tag(const QString &text, const QString &iconName, const QColor &color, double backgroundAlpha = 0.12,
             const QString &objectName = QString());
// The member's role tag (icon and label in the role colour); a role this client does not know
// shows the server's text.
QWidget *roleTag(const RosterMember &member);
// The member's round picture with its initial, in the role colour.
MemberAvatar *avatarFor(AppScope *scope, const RosterMember &member, int radius, bool warningBadge);
// A row "icon, label (72 wide), value" of an expanded card.
QWidget *detailRow(const QString &iconName, const QString &label, const QString &value);
// Shows a message in the window's snack bar host.
void snack(QWidget *anyWidget, const QString &text, bool error = false);

} // namespace rosterui

} // namespace quorvel
