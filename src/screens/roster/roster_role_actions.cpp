/*
 * Asks for a member's new role or for consent to remove the member, and passes the answer to
 * AppController. openRoleChanger and removeWithConfirmation start coroutines nobody awaits, which
 * hold copies and QPointers because they outlive the call. A RoleRow closes the sheet with its
 * role as an int, and changeRoleFlow receives that number when its wait ends. Both flows take the
 * session before they ask and test it again after each wait, so an answer or result that arrives
 * once it has ended is dropped.
 */
#include "screens/roster/roster_role_actions.h"

#include "app/app_scope.h"
#include "core/app_controller.h"
#include "logic/roster_view.h"
#include "screens/roster/roster_parts.h"
#include "services/loading_task_controller.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/capped_scroll_area.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/overlay.h"
#include "widgets/kit/row_arrows.h"
#include "widgets/kit/text_style.h"
#include "widgets/member_avatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace quorvel {

using namespace rosterui;

namespace {

// Outcomes show on the roster page, which outlives the card a change rebuilds; nothing shows
// once the page is gone.
QPointer<QWidget> pageOf(QWidget *card)
{
    // The climb starts at the card itself and stops at the nearest match; a card outside a roster
    // page falls back to its window.
    for (QWidget *w = card; w; w = w->parentWidget())
        if (w->objectName() == QLatin1String("rosterPage"))
            return w;
    return card->window();
}

// A row of the role sheet, a stop reached by Tab or by Up and Down from the next one. The rows of
// the other roles are chosen by a tap, Enter or Space; the current role's row, where the sheet's
// focus starts, does nothing on them, so a key pressed at once changes nothing.
class RoleRow : public QFrame {
public:
    RoleRow(AppRole role, bool current)
        : role_(role)
        , current_(current)
    {
        setObjectName(QStringLiteral("roleRow"));
        setProperty("role", roster::roleStyle(role).label);
        setProperty("current", current);
        const QColor color = roleColor(role);
        // Only the row itself matches the id. Its labels are QFrames too and would otherwise get
        // the same background and corners.
        setStyleSheet(QStringLiteral("QFrame#roleRow { background: %1; border-radius: 10px; }")
                          .arg(current ? withAlpha(color, 0.12).name(QColor::HexArgb)
                                       : withAlpha(palette().color(QPalette::WindowText), 0.04).name(QColor::HexArgb)));
        if (!current)
            setCursor(Qt::PointingHandCursor);
        else
            markOpeningFocus(this);
        pressableByKeys(this, [this] { choose(); });
        rowsWalkedByArrows(this);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(12);
        auto *icon = new QLabel;
        icon->setFixedSize(36, 36);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                                .arg(withAlpha(color, 0.15).name(QColor::HexArgb)));
        icon->setPixmap(Icons::pixmap(roster::roleStyle(role).icon, 20, color));
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(styledLabel(roster::roleStyle(role).label, TextStyle::body, QFont::DemiBold,
                                     current ? color : QColor()));
        texts->addWidget(styledLabel(roster::roleDescription(role), TextStyle::bodySmall));
        row->addLayout(texts, 1);
        if (current)
            row->addWidget(tag(QStringLiteral("Current"), QString(), color, 0.15, QStringLiteral("currentTag")));
        else {
            auto *chevron = new QLabel;
            chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 18, palette().color(QPalette::Mid)));
            row->addWidget(chevron);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The base class goes first because choose may close the sheet this row belongs to;
        // nothing touches the row afterwards.
        QFrame::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton)
            choose();
    }

private:
    void choose()
    {
        // Taps and keys both end up here, so this one test keeps the current role's row without
        // effect.
        if (current_)
            return;
        // The int travels as a QVariant and is turned back into an AppRole in changeRoleFlow.
        if (BottomSheet *sheet = BottomSheet::of(this))
            sheet->closeWith(int(role_));
    }

    AppRole role_;
    bool current_;
};

QCoro::Task<void> changeRoleFlow(QPointer<QWidget> page, QPointer<AppScope> scope, RosterMember member,
                                 QWidget *sheetContent)
{
    const BottomSheetOptions options{.scrollControlled = true};
    // The change is made under the session the sheet opened in, or not at all.
    const SessionWork session = scope ? scope->controller().sessionWork() : SessionWork();
    const QVariant chosen = co_await showBottomSheet(page, sheetContent, options);
    // An invalid value means the sheet closed without a choice. The rest may have changed while it
    // was open: scope or page gone, or the session ended.
    if (!chosen.isValid() || !scope || !page || !session.current())
        co_return;
    // The comparison below counts only when unknownRole is empty. A member with an unknown role
    // still has some value in member.role, and choosing that same role must go through as a real
    // change.
    const AppRole role = AppRole(chosen.toInt());
    // The member's own role again is no change.
    if (role == member.role && member.unknownRole.isEmpty())
        co_return;
    QPointer<AppController> controller = &scope->controller();
    QPointer<LoadingTaskController> tasks = &scope->services().loadingTasks;
    const QString taskId = tasks->startTask(QStringLiteral("Updating Role"));
    // If the call throws, this keeps its default values, and the message below is chosen from
    // those.
    RoleChangeOutcome outcome;
    try {
        outcome = co_await controller->updateMemberRole(session, member.id, role);
    } catch (const std::exception &e) {
        qWarning("[RosterPage] role change failed: %s", e.what());
    }
    // Ended before the page is tested, so the progress task does not outlive the request when the
    // page has closed.
    if (tasks)
        tasks->completeTask(taskId);
    if (!page || !session.current())
        co_return;
    // A blank display name makes the success message begin with "Member"; the failure text gets
    // the name as it is.
    const QString name = member.displayName.isEmpty() ? QStringLiteral("Member") : member.displayName;
    if (outcome.accepted)
        snack(page, name + QStringLiteral(" → ") + roster::roleStyle(role).label);
    else
        snack(page, roster::roleChangeFailedText(member.displayName, outcome.sent, outcome.status, outcome.detail),
              true);
}

QCoro::Task<void> removeFlow(QPointer<QWidget> page, QPointer<AppScope> scope, RosterMember member)
{
    // This wording fits the middle of the question; the message after a removal begins its
    // sentence with "Member" instead.
    const QString name = member.displayName.isEmpty() ? QStringLiteral("this member") : member.displayName;
    ConfirmOptions options;
    options.title = QStringLiteral("Remove Member");
    options.message = QStringLiteral("Remove ") + name
        + QStringLiteral(" from the roster?\n\nThis can only be undone by an admin.");
    options.confirmLabel = QStringLiteral("Remove");
    options.destructive = true;
    // Taken before the question, so consent given under one session cannot remove someone under
    // the next.
    const SessionWork session = scope ? scope->controller().sessionWork() : SessionWork();
    const bool confirmed = co_await confirmDialog(page, options);
    if (!confirmed || !scope || !page || !session.current())
        co_return;
    QPointer<AppController> controller = &scope->controller();
    // Stays false when the call throws, so an exception is reported as a failed removal.
    bool ok = false;
    try {
        ok = co_await controller->removeMember(session, member.id);
    } catch (const std::exception &e) {
        qWarning("[RosterPage] removal failed: %s", e.what());
    }
    if (!page || !session.current())
        co_return;
    if (ok)
        snack(page, (member.displayName.isEmpty() ? QStringLiteral("Member") : member.displayName)
                        + QStringLiteral(" removed"));
    else
        snack(page, QStringLiteral("Failed to remove member"), true);
}

} // namespace

// The content has no parent yet; changeRoleFlow hands it to the bottom sheet. The scope and member
// references are used only while building, apart from what the widgets take for themselves.
QWidget *makeRoleSheet(AppScope &scope, const RosterMember &member)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("roleSheet"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 4, 12, 12);
    layout->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(4, 0, 4, 0);
    head->setSpacing(12);
    head->addWidget(avatarFor(&scope, member, 18, false));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(cutLabel(roster::cardTitle(member), TextStyle::titleMedium, QFont::Bold));
    titles->addWidget(styledLabel(QStringLiteral("Change role"), TextStyle::bodySmall));
    head->addLayout(titles, 1);
    layout->addLayout(head);
    layout->addSpacing(2);
    // In a short window the rows scroll rather than squeeze; a row reached by the keys scrolls into
    // view. The margins leave room for the focus ring.
    auto *scroll = new CappedScrollArea(nullptr, 1.0, content); // as tall as its rows where there is room
    scroll->setObjectName(QStringLiteral("roleRows"));
    // Keeps the scroll area out of the Tab order, so Tab goes straight to the rows.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *rows = new QWidget(scroll);
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(6);
    // The choice depends on the role of the user who is signed in, not on the member's. For a
    // member with an unknown role no row is marked current, so every offered role can be chosen.
    for (AppRole role : roster::offeredRoles(scope.controller().role()))
        column->addWidget(new RoleRow(role, role == member.role && member.unknownRole.isEmpty()));
    // The rows have their layout by now; QScrollArea needs it set before setWidget, or the content
    // stays invisible.
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);
    return content;
}

void openRoleChanger(QWidget *card, AppScope &scope, const RosterMember &member)
{
    // The page is looked up now, while the card still exists. The call returns at the flow's first
    // wait, and the rest runs from the event loop.
    changeRoleFlow(pageOf(card), &scope, member, makeRoleSheet(scope, member));
}

void removeWithConfirmation(QWidget *card, AppScope &scope, const RosterMember &member)
{
    // The member is copied into the coroutine, so the caller's reference need not last until the
    // question is answered.
    removeFlow(pageOf(card), &scope, member);
}

} // namespace quorvel
