#include "screens/analytics/teams_tab.h"

#include "screens/analytics/analytics_widgets.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/tab_order.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMultiHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quorvel {

TeamsTab::TeamsTab(QWidget *parent)
    : AnalyticsTab(parent)
{
    setObjectName(QStringLiteral("teamsTab"));
    const ColorScheme &scheme = AppTheme::current().scheme;
    setStyleSheet(QStringLiteral("#teamListCard[mine=\"true\"] { background: %1; }"
                                 "#rankBadge { background: %2; color: %3; border-radius: 8px; }"
                                 "#rolePill { background: %4; color: %5; border-radius: 6px; padding: 1px 8px; }"
                                 "#youPill { background: %6; color: %7; border-radius: 6px; padding: 1px 8px; }"
                                 "#teamCardSubtitle { color: %8; }")
                      .arg(cssColor(faded(scheme.primaryContainer, 0.12)), cssColor(scheme.primaryContainer),
                           cssColor(scheme.onPrimaryContainer), cssColor(scheme.secondaryContainer),
                           cssColor(scheme.onSecondaryContainer), cssColor(faded(scheme.primary, 0.15)),
                           cssColor(scheme.primary), cssColor(scheme.onSurfaceVariant)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("teamsScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll_);
    auto *holder = new QWidget(scroll_);
    column_ = new QVBoxLayout(holder);
    column_->setContentsMargins(0, 8, 0, 8);
    column_->setSpacing(0);
    column_->addStretch(1);
    scroll_->setWidget(holder);
}

namespace {

// A posted event of low priority comes after the repaints already asked for: a turn of the
// event loop after the paint that shows the first cards.
const QEvent::Type kPlaceMore = QEvent::Type(QEvent::registerEventType());
// New cards made per later turn: a few milliseconds of work each.
constexpr int kCardsPerTurn = 8;

} // namespace

void TeamsTab::setInputs(const AnalyticsInputs &inputs)
{
    // Every notification of the controller comes here, most of them with the same figures.
    if (hasInputs_ && inputs.stats == stats_ && inputs.ownTeamNumber == ownTeamNumber_)
        return;
    hasInputs_ = true;
    stats_ = inputs.stats;
    ownTeamNumber_ = inputs.ownTeamNumber;
    // Enough new cards now to fill the screen; the rest come after the first paint.
    place(std::max(scroll_->isVisible() ? scroll_->viewport()->height() : 0, window()->height()), -1);
}

bool TeamsTab::event(QEvent *event)
{
    if (event->type() != kPlaceMore)
        return AnalyticsTab::event(event);
    morePosted_ = false;
    if (cards_.size() < stats_.size())
        place(0, kCardsPerTurn);
    return true;
}

void TeamsTab::place(int fillHeight, int newCards)
{
    // Each team takes back its own card; a number listed twice gets a card of its own. New cards
    // are made while the cards so far fill less than `fillHeight`, or up to `newCards` of them.
    QMultiHash<QString, TeamListCard *> unclaimed;
    unclaimed.reserve(cards_.size());
    for (TeamListCard *card : std::as_const(cards_))
        unclaimed.insert(card->stats().teamNumber, card);
    QList<TeamListCard *> next;
    next.reserve(stats_.size());
    bool reordered = false;
    int height = 0;
    for (qsizetype i = 0; i < stats_.size(); ++i) {
        const TeamStats &s = stats_[i];
        const bool mine = s.teamNumber == ownTeamNumber_;
        TeamListCard *card = nullptr;
        if (const auto found = unclaimed.find(s.teamNumber); found != unclaimed.end()) {
            card = found.value();
            unclaimed.erase(found);
            card->setTeam(s, i + 1, mine);
        } else if (height < fillHeight || newCards > 0) {
            card = new TeamListCard(s, i + 1, mine, column_->parentWidget());
            --newCards;
            reordered = true;
        } else {
            // The rest later; cards of teams further down that are left over are made again then.
            if (!morePosted_)
                QCoreApplication::postEvent(this, new QEvent(kPlaceMore), Qt::LowEventPriority);
            morePosted_ = true;
            break;
        }
        height += card->sizeHint().height();
        next.append(card);
    }

    // Out of the list now, deleted from the event loop: an event for the card (a press, a
    // repaint) may still be on its way.
    for (TeamListCard *gone : std::as_const(unclaimed)) {
        column_->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    // Only cards out of place move; the stretch stays last.
    for (qsizetype i = 0; i < next.size(); ++i) {
        const QLayoutItem *item = column_->itemAt(int(i));
        if (item && item->widget() == next[i])
            continue;
        column_->removeWidget(next[i]);
        column_->insertWidget(int(i), next[i]);
        reordered = true;
    }
    cards_ = std::move(next);
    // Cards made now would come last in the Tab order, after the tab strip below the list.
    if (reordered)
        keepTabOrder(column_->parentWidget());
}

void TeamsTab::scrollToTop() { scroll_->verticalScrollBar()->setValue(0); }

} // namespace quorvel
