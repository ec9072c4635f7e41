/*
 * Builds the small widgets the roster screens put into their layouts and shows their short
 * messages. The builders return widgets without a parent, so the caller has to add them to a
 * layout or otherwise own them. The role tag and the avatar both get their colour from roleColor,
 * and withAlpha makes the paler shades used behind text and for faint icons.
 */
#include "screens/roster/roster_parts.h"

#include "app/app_scope.h"
#include "theme/app_theme.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/text_style.h"
#include "widgets/member_avatar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quorvel::rosterui {

// In the shade that reads as text on the page and on the light tints the roster puts under it.
QColor roleColor(AppRole role) { return readableHue(QColor::fromRgba(roster::roleStyle(role).color)); }

// Works on its own copy, so the caller's colour stays as it was. The alpha runs from 0 (clear) to
// 1 (opaque) and replaces the one the colour had.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QWidget *tag(const QString &text, const QString &iconName, const QColor &color, double backgroundAlpha,
             const QString &objectName)
{
    auto *box = new QFrame;
    box->setObjectName(objectName.isEmpty() ? QStringLiteral("rosterTag") : objectName);
    // The id keeps the background on this box: QLabel is a QFrame too, so a bare QFrame rule would
    // also paint the icon and the text. HexArgb is needed because plain name() leaves the alpha
    // out.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 6px; }")
                           .arg(box->objectName(), withAlpha(color, backgroundAlpha).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(6, 1, 6, 1);
    row->setSpacing(3);
    if (!iconName.isEmpty()) {
        auto *icon = new QLabel;
        icon->setPixmap(Icons::pixmap(iconName, 12, readableHue(color)));
        row->addWidget(icon);
    }
    QLabel *label = styledLabel(text, TextStyle::labelSmall, QFont::DemiBold, readableHue(color));
    label->setObjectName(QStringLiteral("tagText"));
    row->addWidget(label);
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}

QWidget *roleTag(const RosterMember &member)
{
    const roster::RoleStyle style = roster::roleStyle(member.role);
    // An unknown role swaps only the icon here; the colour still follows member.role.
    return tag(roster::roleLabel(member), member.unknownRole.isEmpty() ? style.icon : QStringLiteral("help_outline"),
               roleColor(member.role), 0.12, QStringLiteral("roleTag"));
}

MemberAvatar *avatarFor(AppScope *scope, const RosterMember &member, int radius, bool warningBadge)
{
    auto *avatar = new MemberAvatar(radius, scope ? scope->services().avatars : nullptr);
    avatar->setColor(roleColor(member.role));
    avatar->setInitial(roster::initialOf(member));
    avatar->setPictureAddress(member.profilePicUrl);
    avatar->setWarningBadge(warningBadge);
    return avatar;
}

QWidget *detailRow(const QString &iconName, const QString &label, const QString &value)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("detailRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    auto *icon = new QLabel;
    icon->setPixmap(Icons::pixmap(iconName, 14, withAlpha(row->palette().color(QPalette::WindowText), 0.5)));
    layout->addWidget(icon);
    QLabel *name = styledLabel(label, TextStyle::bodySmall);
    // The fixed width lines the values up when rows are stacked; the value takes the remaining
    // width.
    name->setFixedWidth(72);
    layout->addWidget(name);
    ElidedLabel *text = cutLabel(value, TextStyle::bodySmall, QFont::Medium);
    text->setObjectName(QStringLiteral("detailValue"));
    text->setProperty("detailLabel", label);
    layout->addWidget(text, 1);
    return row;
}

void snack(QWidget *anyWidget, const QString &text, bool error)
{
    // Without a host the message is dropped.
    if (SnackBarHost *host = SnackBarHost::ensure(anyWidget))
    {
        SnackBarOptions options;
        options.error = error;
        host->show(text, options);
    }
}

} // namespace quorvel::rosterui
