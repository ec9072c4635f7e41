#include "screens/roster/roster_list.h"

#include "app/app_scope.h"
#include "screens/roster/roster_member_card.h"
#include "screens/roster/roster_parts.h"
#include "theme/app_theme.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/focus_spot.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

using namespace rosterui;

namespace {

// New cards made in one turn of the event loop: a card costs the window several milliseconds
// to make, style, show and lay out, and the list's layout and Tab order some more per turn;
// three keep a turn well under the 50 ms a member would feel on a busy machine.
constexpr int kCardsPerTurn = 3;

// What a card was made for besides its member: whose it is, and which actions it offers.
const char *const kFlags = "cardFlags";
int cardFlags(const RosterMember &member, const RosterList::Options &options)
{
    return (member.id == options.ownId ? 1 : 0) | (options.manageRoles ? 2 : 0) | (options.manageRoster ? 4 : 0)
        | (int(options.actingRole) << 3);
}

QWidget *groupHeader(const roster::RosterGroup &group, const QColor &color)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("groupHeader"));
    row->setProperty("group", group.name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 8, 4, 2);
    layout->setSpacing(8);
    auto *bar = new QFrame;
    bar->setFixedSize(4, 16);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(color.name()));
    layout->addWidget(bar);
    // A subteam's name is its members' to choose: cut, it never widens the page.
    ElidedLabel *name = cutLabel(group.name, TextStyle::titleMedium, QFont::Bold, color);
    name->setObjectName(QStringLiteral("groupName"));
    layout->addWidget(name);
    layout->addWidget(tag(QString::number(group.members.size()), QString(), color, 0.15, QStringLiteral("groupCount")));
    layout->addStretch(1);
    return row;
}

// The same group header shows the same name, count and colour.
QString groupKey(const roster::RosterGroup &group)
{
    return group.name + QLatin1Char('|') + QString::number(group.members.size()) + QLatin1Char('|')
        + (group.role ? roster::roleStyle(*group.role).label : QString());
}

// The card holding `w`, if any.
MemberCard *cardOf(QWidget *w, const QWidget *list)
{
    for (; w && w != list; w = w->parentWidget())
        if (auto *card = qobject_cast<MemberCard *>(w))
            return card;
    return nullptr;
}

} // namespace

RosterList::RosterList(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , scope_(&scope)
{
    setObjectName(QStringLiteral("rosterList"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 80);
    layout_->setSpacing(4);
    setStyleSheet(QStringLiteral("QFrame#memberCard { background: palette(base); border-radius: 12px; }"));
}

bool RosterList::showMembers(const QList<roster::RosterGroup> &groups, const Options &options)
{
    if (!pending_ && groups_ && *groups_ == groups && options_ == options) {
        refreshTimes();
        return false;
    }
    QHash<QString, const RosterMember *> next;
    for (const roster::RosterGroup &group : groups)
        for (const RosterMember &m : group.members)
            next.insert(m.id, &m);
    // A card stays while it shows its member's entry as it is, with the same actions.
    const auto keeps = [&](const MemberCard *card) {
        const RosterMember *m = next.value(card->member().id);
        return m && *m == card->member() && card->property(kFlags).toInt() == cardFlags(*m, options);
    };

    // The focus in a card that goes moves to the member's new card, or to the card that takes
    // its place; it is taken off first, so the cards going hand it to nothing on the way.
    QList<MemberCard *> before;
    for (int i = 0; i < layout_->count(); ++i)
        if (auto *card = qobject_cast<MemberCard *>(layout_->itemAt(i)->widget()))
            before.append(card);
    MemberCard *focusedCard = cardOf(window()->focusWidget(), this);
    FocusSpot spot;
    QString focusedId;
    qsizetype focusedRow = -1;
    if (focusedCard && !keeps(focusedCard)) {
        focusedId = focusedCard->member().id;
        focusedRow = before.indexOf(focusedCard);
        spot = FocusSpot::lift(focusedCard);
    }

    // What the layout is to hold, in order: cards kept or made, group headers, their spacing.
    // A few cards are made per turn of the event loop, so that a long roster coming in never
    // holds the window for long: a card not made yet waits (its old card shows meanwhile).
    QList<Entry> wanted;
    QHash<QString, MemberCard *> oldCards = std::exchange(cards_, {});
    QHash<QString, QWidget *> oldHeaders = std::exchange(headers_, {});
    QList<MemberCard *> placed;
    QList<QWidget *> fresh;
    int budget = kCardsPerTurn;
    bool pending = false;
    for (const roster::RosterGroup &group : groups) {
        if (options.mode != roster::GroupMode::flat) {
            const QString key = groupKey(group);
            QWidget *header = oldHeaders.take(key);
            if (!header) {
                header = groupHeader(group, group.role ? roleColor(*group.role) : AppTheme::current().scheme.primary);
                fresh.append(header);
            }
            headers_.insert(key, header);
            wanted.append({header});
        }
        for (const RosterMember &m : group.members) {
            MemberCard *card = oldCards.value(m.id);
            if (card && keeps(card)) {
                oldCards.remove(m.id);
            } else if (budget > 0 || m.id == focusedId) {
                const bool open = card && card->isExpanded();
                card = makeCard(m, options);
                card->setExpanded(open);
                fresh.append(card);
                --budget;
            } else if (card) {
                oldCards.remove(m.id);
                pending = true;
            } else {
                pending = true;
                continue;
            }
            cards_.insert(m.id, card);
            placed.append(card);
            wanted.append({card});
        }
        if (options.mode != roster::GroupMode::flat)
            wanted.append({nullptr, Entry::spacing});
    }
    wanted.append({nullptr, Entry::stretch});

    // Whether widgets kept change their order among themselves.
    const QSet<QWidget *> made(fresh.cbegin(), fresh.cend());
    QList<QWidget *> keptBefore;
    for (int i = 0; i < layout_->count(); ++i)
        if (QWidget *w = layout_->itemAt(i)->widget())
            keptBefore.append(w);
    QList<QWidget *> keptAfter;
    for (const Entry &entry : std::as_const(wanted))
        if (entry.widget && !made.contains(entry.widget))
            keptAfter.append(entry.widget);
    const QSet<QWidget *> staying(keptAfter.cbegin(), keptAfter.cend());
    keptBefore.removeIf([&staying](QWidget *w) { return !staying.contains(w); });
    // Not QList's ==: Qt compares plain items with memcmp, given a null pointer by an empty list.
    const bool moved = !std::equal(keptBefore.cbegin(), keptBefore.cend(), keptAfter.cbegin(), keptAfter.cend());
    arrange(wanted);
    if (isVisible()) {
        // Shown now, with the layout held, and laid out once: shown one by one as Qt would on
        // the next turn, each would lay the whole list out again.
        layout_->setEnabled(false);
        for (QWidget *w : std::as_const(fresh))
            w->show();
        layout_->setEnabled(true);
        layout_->activate();
    }
    // Later, not now: the card's own sheet or key may be what led here.
    for (QWidget *gone : QList<QWidget *>(oldCards.cbegin(), oldCards.cend()) + oldHeaders.values()) {
        gone->hide();
        gone->deleteLater();
    }
    groups_ = groups;
    options_ = options;
    pending_ = pending;
    if (pending_ && !continues_) {
        continues_ = true;
        // A timer of its own, not a zero one: the loop handles input, painting and other timers
        // between two turns, where a chain of zero timers can run turn after turn in one pass.
        QTimer::singleShot(std::chrono::milliseconds(1), Qt::PreciseTimer, this, [this] {
            continues_ = false;
            if (pending_ && groups_)
                showMembers(*groups_, options_);
        });
    }
    // Made after the window, new cards would come last in the Tab order: each goes where it
    // shows, or the whole list when cards kept moved.
    if (moved) {
        keepTabOrder(this);
    } else {
        for (QWidget *w : std::as_const(fresh))
            keepTabOrder(w);
    }

    if (!spot.isEmpty()) {
        MemberCard *again = cards_.value(focusedId);
        if (!again && !placed.isEmpty())
            again = placed.at(std::clamp<qsizetype>(focusedRow, 0, placed.size() - 1));
        spot.restoreIn(again);
    }
    return true;
}

void RosterList::arrange(const QList<Entry> &wanted)
{
    const auto holds = [](QLayoutItem *item, const Entry &entry) {
        if (entry.widget)
            return item->widget() == entry.widget;
        const QSpacerItem *spacer = item->spacerItem();
        return spacer && bool(spacer->expandingDirections() & Qt::Vertical) == (entry.spacer == Entry::stretch);
    };
    // Items already in place stay; others move to it. A moved item keeps its widget's measured
    // size, so only new cards are measured when the list is laid out again.
    for (int i = 0; i < wanted.size(); ++i) {
        const Entry &entry = wanted.at(i);
        if (i < layout_->count() && holds(layout_->itemAt(i), entry))
            continue;
        int from = -1;
        for (int j = i + 1; j < layout_->count() && from < 0; ++j)
            if (holds(layout_->itemAt(j), entry))
                from = j;
        if (from >= 0)
            layout_->insertItem(i, layout_->takeAt(from));
        else if (entry.widget)
            layout_->insertWidget(i, entry.widget);
        else if (entry.spacer == Entry::stretch)
            layout_->insertStretch(i, 1);
        else
            layout_->insertSpacing(i, 8);
    }
    // What is left after them went (its widgets are deleted by the caller).
    while (layout_->count() > wanted.size())
        delete layout_->takeAt(int(wanted.size()));
}

void RosterList::refreshTimes()
{
    for (MemberCard *card : std::as_const(cards_))
        card->refreshJoined();
}

MemberCard *RosterList::makeCard(const RosterMember &member, const Options &options)
{
    // Made in the list: placed in it later, it would be styled again as it moves in.
    auto *card = new MemberCard(*scope_, member, member.id == options.ownId, options.actingRole, options.manageRoles,
                                options.manageRoster, this);
    card->setProperty(kFlags, cardFlags(member, options));
    return card;
}

} // namespace quorvel
