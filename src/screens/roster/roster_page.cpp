/*
 * Lays out the roster tab once and then keeps it in step with the controller. A change
 * notification runs rebuild, which sorts the roster and hands it to showHeader, showOwnCard and
 * showList; a search or a new grouping takes the shorter way through rebuildList, which leaves the
 * top of the page alone. The header, own card, filter chip and empty state remember what they were
 * made from and are replaced when that differs. Where a replaced part may hold the focus, its
 * place is lifted before the old widget is hidden and restored in the new one. Widgets are removed
 * with deleteLater, because the signal that led to the change may have come from them.
 */
#include "screens/roster/roster_page.h"

#include "app/app_scope.h"
#include "core/app_controller.h"
#include "screens/roster/roster_header.h"
#include "screens/roster/roster_list.h"
#include "screens/roster/roster_member_card.h"
#include "screens/roster/roster_parts.h"
#include "screens/roster/roster_profile_sheet.h"
#include "theme/app_theme.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/empty_state.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/focus_spot.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/pop_up_menu.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"
#include "widgets/member_avatar.h"

#include <QActionGroup>
#include <functional>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

using namespace rosterui;

namespace {

constexpr int kListMinimumHeight = 180; // about two member cards

// A frame that reports a click anywhere on it, or Enter or Space while it has the focus.
class ClickableFrame : public QFrame {
public:
    explicit ClickableFrame(std::function<void()> onClick)
        : onClick_(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        // The member is passed, not the parameter: onClick was moved into it above and is empty by
        // now.
        pressableByKeys(this, onClick_);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QFrame::mouseReleaseEvent(event);
        // The frame acts on release and only if the pointer is still inside it, so dragging away
        // cancels. A click on a button within the frame, such as "Set Up" in the banner, is
        // accepted by that button and does not run the action a second time.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

} // namespace

RosterPage::RosterPage(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , scope_(&scope)
    , controller_(&scope.controller())
{
    setObjectName(QStringLiteral("rosterPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    noTeam_ = new EmptyState(QStringLiteral("groups"), QStringLiteral("No Team"),
                             QStringLiteral("Join or create a team to view the roster."));
    noTeam_->setObjectName(QStringLiteral("rosterNoTeam"));
    outer->addWidget(noTeam_);

    content_ = new QWidget;
    auto *layout = new QVBoxLayout(content_);
    layout->setContentsMargins(16, 12, 16, 0);
    layout->setSpacing(10);
    // Starts out empty. The first rebuild fills it through replaceTop, header first and own card
    // second, and later replacements keep those places.
    top_ = new QVBoxLayout;
    top_->setSpacing(10);
    layout->addLayout(top_);

    auto *searchRow = new QHBoxLayout;
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("rosterSearch"));
    search_->setPlaceholderText(QStringLiteral("Search members…"));
    search_->addAction(Icons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Stored in lower case, so that typing "Ana" or "ana" gives filterRoster the same query.
        // The clear button of the field comes through here as well, with an empty text.
        query_ = text.toLower();
        rebuildList();
    });
    searchRow->addWidget(search_, 1);
    groupBy_ = new QToolButton;
    groupBy_->setObjectName(QStringLiteral("groupByButton"));
    groupBy_->setToolTip(QStringLiteral("Group by"));
    groupBy_->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(groupBy_);
    // An action group is exclusive by default: checking one mode unchecks the one before. The
    // initial check follows groupMode_, which starts as flat.
    auto *modes = new QActionGroup(menu);
    const QList<std::pair<QString, roster::GroupMode>> entries{{QStringLiteral("No grouping"), roster::GroupMode::flat},
                                                               {QStringLiteral("Group by role"), roster::GroupMode::byRole},
                                                               {QStringLiteral("Group by subteam"),
                                                                roster::GroupMode::bySubteam}};
    for (const auto &[label, mode] : entries) {
        QAction *action = menu->addAction(label);
        action->setCheckable(true);
        action->setChecked(mode == groupMode_);
        modes->addAction(action);
        // A plain copy for the lambda to capture by value. The name `mode` refers into `entries`,
        // a local list that is gone once the constructor returns, long before an action is
        // triggered.
        const roster::GroupMode m = mode;
        connect(action, &QAction::triggered, this, [this, m] { setGroupMode(m); });
    }
    highlightFirstWhenOpenedByKey(menu);
    groupBy_->setMenu(menu);
    searchRow->addWidget(groupBy_);
    clearFilter_ = new QToolButton;
    clearFilter_->setObjectName(QStringLiteral("clearFilterButton"));
    clearFilter_->setToolTip(QStringLiteral("Clear filter"));
    clearFilter_->setIcon(Icons::icon(QStringLiteral("filter_alt_off")));
    connect(clearFilter_, &QToolButton::clicked, this, &RosterPage::clearRoleFilter);
    searchRow->addWidget(clearFilter_);
    layout->addLayout(searchRow);

    countLine_ = new QWidget;
    auto *countRow = new QHBoxLayout(countLine_);
    countRow->setContentsMargins(2, 0, 2, 0);
    countLabel_ = styledLabel(QString(), TextStyle::bodySmall, QFont::Medium);
    countLabel_->setObjectName(QStringLiteral("rosterCount"));
    countRow->addWidget(countLabel_);
    countRow->addStretch(1);
    layout->addWidget(countLine_);

    body_ = new QScrollArea;
    body_->setObjectName(QStringLiteral("rosterBody"));
    body_->setWidgetResizable(true);
    body_->setFrameShape(QFrame::NoFrame);
    // The member cards take the focus themselves: the list around them is no stop of its own.
    body_->setFocusPolicy(Qt::NoFocus);
    // Holds the list and, when there is nothing to list, the empty state below it; showEmptyState
    // finds this widget's layout through body_.
    auto *bodyContent = new QWidget;
    auto *bodyColumn = new QVBoxLayout(bodyContent);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    list_ = new RosterList(scope);
    bodyColumn->addWidget(list_);
    body_->setWidget(bodyContent);
    layout->addWidget(body_, 1);
    // A window too short for the header, the own card, the search and a few cards scrolls the
    // whole page; taller, the page fills it and the list scrolls alone.
    body_->setMinimumHeight(kListMinimumHeight);
    page_ = new QScrollArea;
    page_->setObjectName(QStringLiteral("rosterScroll"));
    page_->setWidgetResizable(true);
    page_->setFrameShape(QFrame::NoFrame);
    page_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page_->setWidget(content_);
    outer->addWidget(page_, 1);

    // Connected and run last, since rebuild reaches into almost everything made above: the two
    // top-level views, the count line, the buttons and the list. This first run also gives the
    // group button its icon.
    connect(controller_, &AppController::changed, this, &RosterPage::rebuild);
    rebuild();
}

void RosterPage::setGroupMode(roster::GroupMode mode)
{
    // Grouping does not show in the header or the own card, so the list alone is brought up to
    // date.
    groupMode_ = mode;
    rebuildList();
}

void RosterPage::toggleRoleFilter(AppRole role)
{
    // An empty filter never equals a role. Starting from none, pressing viewer sets viewer,
    // pressing viewer again clears it, and pressing another role instead switches straight to that
    // one.
    if (roleFilter_ == role)
        roleFilter_.reset();
    else
        roleFilter_ = role;
    // A full rebuild and not just the list, because the header is given the filter too and has to
    // be made again when it changes.
    rebuild();
}

void RosterPage::clearRoleFilter()
{
    roleFilter_.reset();
    rebuild();
}

void RosterPage::openProfile()
{
    if (scope_ && controller_)
        ProfileSheet::open(this, *scope_, controller_->currentMember());
}

void RosterPage::rebuild()
{
    if (!controller_)
        return;
    const bool hasTeam = controller_->currentTeam().has_value();
    // One of the two views shows at a time. Without a team the hidden page keeps its last content
    // along with the query and the role filter; when a team is there again, the comparisons below
    // decide what has to be replaced.
    noTeam_->setVisible(!hasTeam);
    page_->setVisible(hasTeam);
    if (!hasTeam)
        return;
    const QList<RosterMember> sorted = roster::sortRoster(controller_->roster());
    // The counts are taken from the whole roster, before search and filter, so they do not move
    // while the user narrows the list. The header also comes before the own card because their
    // first insertion settles the order in top_.
    showHeader(roster::rosterCounts(sorted));
    showOwnCard(controller_->currentMember());
    showList(sorted);
}

// Puts `next` where `slot` stands in the top layout, or at the end when the slot is still empty,
// and leaves `slot` pointing to it. The slot is taken by reference so that callers' header_ and
// own_ are updated here.
void RosterPage::replaceTop(QWidget *&slot, QWidget *next)
{
    if (slot) {
        // replaceWidget returns the layout item of the old widget and leaves it to the caller,
        // hence the delete. The old widget itself is not deleted by this and remains a child of
        // the page until deleteLater takes effect.
        delete top_->replaceWidget(slot, next); // the layout gives up the old item
        // Later, not now: a tap on a chip of the old header may be what led here.
        slot->hide();
        slot->deleteLater();
    } else {
        top_->addWidget(next);
    }
    slot = next;
    // Shown at once, not when the layout gets round to it, so that it is visible by the time the
    // caller restores the focus in it.
    next->show();
    // Made after the page, it would come last in the Tab order.
    keepTabOrder(next);
}

void RosterPage::showHeader(const roster::RosterCounts &counts)
{
    // The filter is compared as well as the counts: pressing a role chip leaves the counts equal,
    // yet the header must show the new choice.
    if (header_ && headerCounts_ == counts && headerFilter_ == roleFilter_)
        return;
    // Taken before replaceTop, which hides the old header: Qt moves the focus away from a widget
    // that is hidden, and the place would be lost.
    const FocusSpot spot = FocusSpot::lift(header_);
    auto *header = new RosterHeader(counts, roleFilter_);
    connect(header, &RosterHeader::roleChipClicked, this, &RosterPage::toggleRoleFilter);
    replaceTop(header_, header);
    headerCounts_ = counts;
    headerFilter_ = roleFilter_;
    spot.restoreIn(header_);
}

void RosterPage::showOwnCard(const std::optional<RosterMember> &me)
{
    // Testing own_ matters on the first run. ownMember_ starts empty, so for a user without a
    // roster entry the two would compare equal and the banner would never be built.
    if (own_ && ownMember_ == me)
        return;
    const FocusSpot spot = FocusSpot::lift(own_);
    // No entry at all and an incomplete one both lead to the banner; the card is for a complete
    // profile.
    replaceTop(own_, me && roster::isProfileComplete(*me) ? buildOwnCard(*me) : buildBanner());
    ownMember_ = me;
    spot.restoreIn(own_);
}

QWidget *RosterPage::buildOwnCard(const RosterMember &me)
{
    auto *card = new ClickableFrame([this] { openProfile(); });
    card->setObjectName(QStringLiteral("yourCard"));
    // The selector names this one object, so the background and the round corners do not spread to
    // the labels inside.
    card->setStyleSheet(QStringLiteral("QFrame#yourCard { background: palette(base); border-radius: 14px; }"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(avatarFor(scope_, me, 24, false));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *line = new QHBoxLayout;
    // Falls back to the username, so that the card has a name to show when the display name is
    // empty.
    auto *name = new ElidedLabel(me.displayName.isEmpty() ? me.username : me.displayName, 1);
    name->setFont(textFont(TextStyle::titleMedium, QFont::Bold));
    name->setFullTextTip(true);
    name->setObjectName(QStringLiteral("yourName"));
    line->addWidget(name);
    line->addWidget(tag(QStringLiteral("You"), QString(), AppTheme::current().scheme.primary, 0.15,
                        QStringLiteral("youTag")));
    line->addWidget(roleTag(me));
    line->addStretch(1);
    texts->addLayout(line);
    auto *second = new QHBoxLayout;
    if (me.subteam && !me.subteam->isEmpty()) {
        auto *icon = new QLabel;
        icon->setPixmap(Icons::pixmap(QStringLiteral("groups"), 14, palette().color(QPalette::Mid)));
        second->addWidget(icon);
        ElidedLabel *subteam = cutLabel(*me.subteam, TextStyle::bodySmall);
        subteam->setObjectName(QStringLiteral("yourSubteam"));
        second->addWidget(subteam);
    }
    if (!me.bio.isEmpty()) {
        ElidedLabel *bio = cutLabel(me.bio, TextStyle::bodySmall);
        bio->setObjectName(QStringLiteral("yourBio"));
        QFont font = bio->font();
        font.setItalic(true);
        bio->setFont(font);
        second->addWidget(bio, 1);
    }
    second->addStretch(1);
    texts->addLayout(second);
    row->addLayout(texts, 1);
    auto *edit = new QLabel;
    edit->setPixmap(Icons::pixmap(QStringLiteral("edit"), 18, palette().color(QPalette::Mid)));
    row->addWidget(edit);
    return card;
}

QWidget *RosterPage::buildBanner()
{
    auto *banner = new ClickableFrame([this] { openProfile(); });
    banner->setObjectName(QStringLiteral("registerBanner"));
    const QColor amber = QColor::fromRgba(roster::kIncompleteAmber);
    // HexArgb writes the colour as #AARRGGBB. The default form of name() drops the alpha, which
    // would turn the faint tint and border into solid amber.
    banner->setStyleSheet(QStringLiteral("QFrame#registerBanner { background: %1; border: 1px solid %2;"
                                         " border-radius: 14px; }")
                              .arg(withAlpha(amber, 0.08).name(QColor::HexArgb), withAlpha(amber, 0.4).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(Icons::pixmap(QStringLiteral("person_add"), 28, readableHue(amber)));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->addWidget(styledLabel(QStringLiteral("Complete Your Profile"), TextStyle::titleMedium, QFont::Bold));
    QLabel *hint =
        styledLabel(QStringLiteral("Add your name, bio, and photo to appear on the team roster."), TextStyle::bodySmall);
    hint->setWordWrap(true);
    texts->addWidget(hint);
    row->addLayout(texts, 1);
    QPushButton *setUp = makeButton(QStringLiteral("Set Up"), ButtonVariant::filled);
    setUp->setObjectName(QStringLiteral("setUpProfileButton"));
    connect(setUp, &QPushButton::clicked, this, &RosterPage::openProfile);
    row->addWidget(setUp);
    return banner;
}

void RosterPage::rebuildList()
{
    // showList uses controller_ without a check, so its callers make sure of it first. With no
    // team there is nothing to do: the page is hidden, and the stored query or mode is picked up
    // by the next rebuild.
    if (controller_ && controller_->currentTeam())
        showList(roster::sortRoster(controller_->roster()));
}

void RosterPage::showList(const QList<RosterMember> &sorted)
{
    // Two lists matter from here on: `shown` is what passes search and filter, while `sorted` is
    // the whole roster and serves to tell an empty team from a search without results.
    const QList<RosterMember> shown = roster::filterRoster(sorted, query_, roleFilter_);
    clearFilter_->setVisible(roleFilter_.has_value());
    const bool grouped = groupMode_ != roster::GroupMode::flat;
    // The mode last drawn is kept as a property on the button. On the first run that property is
    // missing and reads as false, which equals the flat mode, so without the icon test the button
    // would start with no icon.
    if (groupBy_->icon().isNull() || groupBy_->property("grouped").toBool() != grouped) {
        groupBy_->setIcon(Icons::icon(grouped ? QStringLiteral("sort_by_alpha") : QStringLiteral("sort")));
        groupBy_->setProperty("grouped", grouped);
    }
    // Hidden only when nothing is listed and neither search nor filter is set. A search without
    // results keeps the line and reads "0 members"; one match reads "1 member".
    countLine_->setVisible(!shown.isEmpty() || !query_.isEmpty() || roleFilter_);
    countLabel_->setText(QStringLiteral("%1 member%2").arg(shown.size()).arg(shown.size() == 1 ? QString() : QStringLiteral("s")));
    showFilterChip();

    // The acting member's role and permissions travel with the members: a change in them alters
    // which actions the cards offer, even when the roster is the same.
    RosterList::Options options;
    options.mode = groupMode_;
    options.ownId = controller_->userId();
    options.actingRole = controller_->role();
    options.manageRoles = controller_->hasPermission(QStringLiteral("manage_roles"));
    options.manageRoster = controller_->hasPermission(QStringLiteral("manage_roster"));
    list_->showMembers(roster::groupRoster(shown, groupMode_), options);
    list_->setVisible(!shown.isEmpty());
    // Three cases: 3 shown of 5 gives no value and the list stands; 0 of 5 gives false, for no
    // results; 0 of 0 gives true, for no members yet, even with a search typed in.
    showEmptyState(shown.isEmpty() ? std::optional<bool>(sorted.isEmpty()) : std::nullopt);
}

void RosterPage::showFilterChip()
{
    // Both start empty, so without a filter the first run leaves here and no chip is made.
    if (chipRole_ == roleFilter_)
        return;
    const FocusSpot spot = FocusSpot::lift(filterChip_);
    if (filterChip_) {
        // The old chip stays in the row's layout until it is deleted. Hidden, it takes no space,
        // so a new chip can go in at the same place meanwhile.
        filterChip_->hide();
        filterChip_->deleteLater();
    }
    filterChip_ = nullptr;
    chipRole_ = roleFilter_;
    if (roleFilter_) {
        auto *chip = new Chip(roster::roleStyle(*roleFilter_).label);
        chip->setObjectName(QStringLiteral("filterChip"));
        chip->setAccent(roleColor(*roleFilter_));
        chip->setShowCheckmark(true);
        chip->setSelected(true);
        chip->setCloseable(true);
        // Queued, so that the chip finishes its own event first: clearing the filter comes back to
        // this method, which hides the chip and schedules its deletion. Pressing the chip and
        // pressing its close button do the same.
        connect(chip, &Chip::clicked, this, &RosterPage::clearRoleFilter, Qt::QueuedConnection);
        connect(chip, &Chip::closeClicked, this, &RosterPage::clearRoleFilter, Qt::QueuedConnection);
        // Index 1 is right after the count label at 0 and before the stretch, so the chip stands
        // beside the text and not at the far edge.
        static_cast<QHBoxLayout *>(countLine_->layout())->insertWidget(1, chip);
        chip->show();
        filterChip_ = chip;
        keepTabOrder(chip);
    }
    spot.restoreIn(filterChip_);
}

// `noneAtAll`: no members at all, or (false) none found; nothing: the list shows.
void RosterPage::showEmptyState(std::optional<bool> noneAtAll)
{
    // emptyOfAll_ means something only while empty_ exists, hence the first test. An absent value
    // equals neither true nor false, so when the list has members again this does not return and
    // the old state is removed below.
    if (empty_ && noneAtAll == emptyOfAll_)
        return;
    if (empty_) {
        empty_->hide();
        empty_->deleteLater();
        empty_ = nullptr;
    }
    // Asks whether there is a value, not what it is: false goes on and builds the "No results"
    // state.
    if (!noneAtAll)
        return;
    emptyOfAll_ = *noneAtAll;
    empty_ = emptyOfAll_ ? new EmptyState(QStringLiteral("group_add"), QStringLiteral("No members yet"),
                                          QStringLiteral("Be the first to register on the team roster!"))
                         : new EmptyState(QStringLiteral("search_off"), QStringLiteral("No results"),
                                          QStringLiteral("Try adjusting your search or filters."));
    empty_->setObjectName(QStringLiteral("rosterEmpty"));
    body_->widget()->layout()->addWidget(empty_);
}

} // namespace quorvel
