/*
 * Draws one roster member as a pressable frame: a header with avatar, title, tags and time since
 * joining, and below it the details. The constructor builds the header alone; a left click or a
 * key press goes through setExpanded, which calls buildDetails the first time and afterwards shows
 * or hides that same widget. The member, the acting role and the permissions are fixed at
 * construction, so a changed entry or permission needs a new card. The time since joining is the
 * exception: refreshJoined works it out again from the clock.
 */
#include "screens/roster/roster_member_card.h"

#include "app/app_scope.h"
#include "core/app_controller.h"
#include "platform/clock.h"
#include "screens/roster/roster_parts.h"
#include "screens/roster/roster_role_actions.h"
#include "theme/app_theme.h"
#include "widgets/kit/card.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"
#include "widgets/member_avatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

using namespace rosterui;

MemberCard::MemberCard(AppScope &scope, RosterMember member, bool isOwnEntry, AppRole actingRole, bool canManageRoles,
                       bool canManageRoster, QWidget *parent)
    : QFrame(parent)
    , scope_(&scope)
    , member_(std::move(member))
    , isOwnEntry_(isOwnEntry)
    , actingRole_(actingRole)
    , canManageRoles_(canManageRoles)
    , canManageRoster_(canManageRoster)
{
    setObjectName(QStringLiteral("memberCard"));
    // Read from member_, not from the parameter, which was moved from in the initializer list and
    // no longer holds the id.
    setProperty("memberId", member_.id);
    // Its background and corners come from the list's style sheet: one sheet for all the cards,
    // not one each to apply.
    setCursor(Qt::PointingHandCursor);
    pressableByKeys(this, [this] { setExpanded(!isExpanded()); });
    // It must stay a QVBoxLayout: setExpanded casts layout() to that type without a check and
    // appends the details below the header.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    layout->addWidget(buildHeader());
}

QWidget *MemberCard::buildHeader()
{
    // An incomplete profile shows in four places: the flag passed to the avatar, a title faded to
    // 60 % opacity, its italic font, and the amber tag.
    const bool complete = roster::isProfileComplete(member_);
    // Made without a parent: the card's layout adopts the header when the constructor adds it, and
    // the same goes for the widgets put in the rows here.
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(avatarFor(scope_, member_, 21, !complete));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    QColor titleColor = palette().color(QPalette::WindowText);
    if (!complete)
        titleColor.setAlphaF(0.6);
    // A long name is cut to the card's width, whole in its tooltip: it never widens the window.
    auto *title = new ElidedLabel(roster::cardTitle(member_), 1);
    title->setObjectName(QStringLiteral("memberTitle"));
    QFont font = textFont(TextStyle::body, QFont::DemiBold);
    font.setItalic(!complete);
    title->setFont(font);
    title->setColor(titleColor);
    title->setFullTextTip(true);
    titleRow->addWidget(title);
    if (isOwnEntry_)
        titleRow->addWidget(tag(QStringLiteral("You"), QString(), palette().color(QPalette::Highlight), 0.15,
                                QStringLiteral("youTag")));
    if (!complete)
        titleRow->addWidget(tag(QStringLiteral("Incomplete"), QStringLiteral("warning"),
                                QColor::fromRgba(roster::kIncompleteAmber), 0.15, QStringLiteral("incompleteTag")));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);

    auto *subtitle = new QHBoxLayout;
    subtitle->setSpacing(8);
    subtitle->addWidget(roleTag(member_));
    // The subteam is optional, and one that is set but empty counts as none, so that no blank
    // label takes up room and spacing in the row.
    if (member_.subteam && !member_.subteam->isEmpty()) {
        ElidedLabel *sub = cutLabel(*member_.subteam, TextStyle::bodySmall);
        sub->setObjectName(QStringLiteral("memberSubteam"));
        subtitle->addWidget(sub);
    }
    // The stretch takes the spare width between the tags and the time, which puts the time at the
    // right edge of the card.
    subtitle->addStretch(1);
    QColor faded = palette().color(QPalette::WindowText);
    faded.setAlphaF(0.55);
    // Kept in a member, since refreshJoined rewrites this label later. It relies on the
    // constructor having come through here and does not test for null.
    joined_ = styledLabel(roster::relativeTime(member_.joinedAt, Clock::instance().now()), TextStyle::labelSmall,
                          QFont::Normal, faded);
    joined_->setObjectName(QStringLiteral("memberJoined"));
    subtitle->addWidget(joined_);
    texts->addLayout(subtitle);
    row->addLayout(texts, 1);
    return header;
}

QWidget *MemberCard::buildDetails()
{
    // The rows that depend on the member are left out when they have nothing to say; the joined
    // date and the role always appear.
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("memberDetails"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);
    if (!roster::isProfileComplete(member_)) {
        QWidget *notice = tag(QStringLiteral("This member has not completed their profile."), QStringLiteral("warning"),
                              QColor(0xFF, 0x6F, 0x00), 0.10, QStringLiteral("incompleteNotice"));
        layout->addWidget(notice);
    }
    if (!member_.bio.isEmpty()) {
        auto *bioRow = new QHBoxLayout;
        auto *quote = new QLabel;
        quote->setPixmap(Icons::pixmap(QStringLiteral("format_quote"), 14, palette().color(QPalette::Mid)));
        bioRow->addWidget(quote, 0, Qt::AlignTop);
        // A bio wraps, inside a long word too.
        auto *bio = new ElidedLabel(member_.bio, ElidedLabel::kAllLines);
        bio->setFont(textFont(TextStyle::bodySmall, QFont::Normal, bio->font()));
        bio->setObjectName(QStringLiteral("memberBio"));
        QFont font = bio->font();
        font.setItalic(true);
        bio->setFont(font);
        bioRow->addWidget(bio, 1);
        layout->addLayout(bioRow);
    }
    layout->addWidget(detailRow(QStringLiteral("calendar_today"), QStringLiteral("Joined"),
                                roster::joinDate(member_.joinedAt)));
    layout->addWidget(
        detailRow(roster::roleStyle(member_.role).icon, QStringLiteral("Role"), roster::roleLabel(member_)));
    if (member_.subteam && !member_.subteam->isEmpty())
        layout->addWidget(detailRow(QStringLiteral("groups"), QStringLiteral("Subteam"), *member_.subteam));
    // The username gets a row only where it tells something new. The comparison is exact: "ana"
    // beside the display name "Ana" is shown, while "ana" beside "ana" is not.
    if (!member_.username.isEmpty() && member_.username != member_.displayName)
        layout->addWidget(detailRow(QStringLiteral("alternate_email"), QStringLiteral("Username"), member_.username));

    // Worked out when the details are built, from the values the constructor stored. Collapsing
    // and expanding again does not repeat it, so the buttons stay as first decided for the life of
    // the card.
    const roster::CardActions actions =
        roster::cardActions(member_, isOwnEntry_, actingRole_, canManageRoles_, canManageRoster_);
    if (actions.section) {
        auto *divider = new Divider;
        divider->setObjectName(QStringLiteral("actionsDivider"));
        layout->addWidget(divider);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        if (actions.changeRole) {
            QPushButton *change = makeButton(QStringLiteral("Change Role"), ButtonVariant::outlined);
            change->setObjectName(QStringLiteral("changeRoleButton"));
            change->setIcon(Icons::icon(QStringLiteral("manage_accounts")));
            connect(change, &QPushButton::clicked, this, &MemberCard::showRoleChanger);
            buttons->addWidget(change);
        }
        if (actions.remove) {
            QPushButton *remove = makeButton(QStringLiteral("Remove"), ButtonVariant::outlined, nullptr, true);
            remove->setObjectName(QStringLiteral("removeMemberButton"));
            remove->setIcon(Icons::icon(QStringLiteral("person_remove"), AppTheme::current().scheme.error));
            connect(remove, &QPushButton::clicked, this, &MemberCard::confirmRemove);
            buttons->addWidget(remove);
        }
        buttons->addStretch(1);
        layout->addLayout(buttons);
    }
    return box;
}

void MemberCard::setExpanded(bool expanded)
{
    // The details are built on the first expansion, so a card that is never opened costs no more
    // than its header. Later calls skip this block: for a card opened, closed and opened again,
    // buildDetails runs once.
    if (expanded && !expanded_) {
        expanded_ = buildDetails();
        static_cast<QVBoxLayout *>(layout())->addWidget(expanded_);
        // Its buttons follow the card in the Tab order, not the end of the window's.
        keepTabOrder(this);
    }
    // Null here means a collapse was asked of a card never opened, and there is nothing to hide.
    // Otherwise the widget is kept when collapsed, and isExpanded tells the state from its
    // visibility relative to the card, so it holds even while the card itself is off screen.
    if (expanded_)
        expanded_->setVisible(expanded);
}

void MemberCard::refreshJoined()
{
    const QString text = roster::relativeTime(member_.joinedAt, Clock::instance().now());
    // The text is set only when it differs: most refreshes give the same words, and setting them
    // anyway could cost a new layout for each card.
    if (text != joined_->text())
        joined_->setText(text);
}

void MemberCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // The press counts when the left button comes up inside the card, so dragging off it before
    // letting go cancels it. A click on one of the action buttons is accepted by the button and
    // does not reach this handler.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        setExpanded(!isExpanded());
}

void MemberCard::showRoleChanger()
{
    // The scope is held by a QPointer, which turns null when the scope is destroyed; a card that
    // outlives it then does nothing here.
    if (scope_)
        openRoleChanger(this, *scope_, member_);
}

void MemberCard::confirmRemove()
{
    if (scope_)
        removeWithConfirmation(this, *scope_, member_);
}

} // namespace quorvel
