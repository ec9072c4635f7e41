/*
 * Shows one of three states (no stats for the own team, no other teams, or ranked cards below a
 * recommended pair) and replaces content_ only when the state changes. setInputs stores the
 * inputs, computes rankings and recommendation, then hands over to showEmpty or showRankings. A
 * tap on a pick row runs openSwap, whose result goes through chooseBackup into swaps_ and rebuilds
 * just the recommendation card. Cards and inner layouts belong to content_, so the raw pointers to
 * them must be cleared or set anew with it.
 */
#include "screens/analytics/alliance_tab.h"

#include "app/app_scope.h"
#include "core/app_controller.h"
#include "screens/analytics/alliance_cards.h"
#include "screens/analytics/alliance_swap_sheet.h"
#include "screens/scouting/report_sheets.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/empty_state.h"
#include "widgets/kit/tab_order.h"

#include <QApplication>
#include <QScrollArea>
#include <QSet>
#include <algorithm>
#include <QVBoxLayout>

namespace quorvel {

AnalyticsTab *makeAllianceTab(AppScope &scope, QWidget *parent)
{
    return new AllianceTab(scope.controller(), parent);
}

AllianceTab::AllianceTab(AppController &controller, QWidget *parent)
    : AnalyticsTab(parent)
    , controller_(&controller)
{
    setObjectName(QStringLiteral("allianceTab"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    pitOpener_ = [this](QWidget *context, const PitScoutingReport &report) {
        showPitReportSheet(context, report, controller_);
    };
}

void AllianceTab::showEmpty(Mode mode, const QString &title, const QString &message)
{
    // Done before the early return, so openSwap and chooseBackup find no recommendation even when
    // the same empty state is shown again.
    recommendation_.reset();
    swaps_ = PickSwaps();
    if (mode_ == mode)
        return;
    mode_ = mode;
    if (content_) {
        // Hidden at once because deleteLater waits for the event loop, and the old content would
        // otherwise stay visible beside the new.
        content_->hide();
        content_->deleteLater();
    }
    recommendationHost_ = nullptr;
    cards_ = nullptr;
    cardByTeam_.clear();
    content_ = new EmptyState(QStringLiteral("handshake"), title, message, QString(), this);
    column_->addWidget(content_);
}

void AllianceTab::setInputs(const AnalyticsInputs &inputs)
{
    inputs_ = inputs;
    const QString &own = inputs.ownTeamNumber;
    const auto mine = std::find_if(inputs.stats.cbegin(), inputs.stats.cend(),
                                   [&own](const TeamStats &t) { return t.teamNumber == own; });
    if (own.isEmpty() || mine == inputs.stats.cend())
        return showEmpty(Mode::unavailable, QStringLiteral("Alliance rankings unavailable"),
                         QStringLiteral("Your team needs at least one scouting report to unlock alliance rankings"));
    mine_ = *mine;
    QList<TeamStats> candidates;
    for (const TeamStats &t : inputs.stats)
        if (t.teamNumber != own)
            candidates.append(t);
    if (candidates.isEmpty())
        return showEmpty(Mode::noCandidates, QStringLiteral("No alliance candidates yet"),
                         QStringLiteral("Scout other teams to see alliance rankings"));

    const QList<RankingEntry> rankings = buildRankings(mine_, candidates, inputs.stats);
    recommendation_ = computeRecommended(mine_, rankings, inputs.stats);
    // Settled before showRankings, which draws the recommendation card from swaps_. Earlier
    // choices survive new inputs as far as dropClashes leaves them.
    if (recommendation_)
        swaps_.dropClashes(*recommendation_);
    else
        swaps_ = PickSwaps(); // the card goes, and its choices with it
    showRankings(rankings);
}

void AllianceTab::showRankings(const QList<RankingEntry> &rankings)
{
    // Built once on entering this mode; later inputs reuse the scroll area and only its cards
    // change. The recommendation sits outside it and so does not scroll away.
    if (mode_ != Mode::rankings) {
        mode_ = Mode::rankings;
        if (content_) {
            content_->hide();
            content_->deleteLater();
        }
        cardByTeam_.clear();
        content_ = new QWidget(this);
        auto *column = new QVBoxLayout(content_);
        column->setContentsMargins(0, 0, 0, 0);
        recommendationHost_ = new QVBoxLayout;
        recommendationHost_->setContentsMargins(12, 12, 12, 0);
        column->addLayout(recommendationHost_);
        auto *scroll = new QScrollArea(content_);
        scroll->setObjectName(QStringLiteral("allianceRankings"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *list = new QWidget(scroll);
        cards_ = new QVBoxLayout(list);
        cards_->setContentsMargins(12, 8, 12, 12);
        cards_->setSpacing(8);
        cards_->addStretch();
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
        column_->addWidget(content_);
    }
    // Runs before the focus is read below, since it deletes the old recommendation card at once
    // and a pointer read earlier could dangle.
    showRecommendation();

    // Cards that already show their entry stay as they are (and stay open); the rest are made anew.
    QSet<QString> pitScouted;
    for (const PitScoutingReport &pit : inputs_.pitReports)
        pitScouted.insert(pit.teamNumber);
    QWidget *list = cards_->parentWidget();
    QHash<QString, AllianceCard *> kept;
    QList<AllianceCard *> ordered;
    // The focus in a card made anew goes on to the same part of the new card.
    QWidget *focus = QApplication::focusWidget();
    QString focusedPart;
    QString focusedTeam;
    bool made = false;
    for (qsizetype i = 0; i < rankings.size(); ++i) {
        const RankingEntry &entry = rankings.at(i);
        const QString number = entry.stats.teamNumber;
        const bool pit = pitScouted.contains(number);
        // Taking the card out of the map leaves behind just the teams that are no longer ranked,
        // which the loop after this one removes. The rank passed on is index plus one, so the
        // entry at index 2 is checked and shown as 3.
        AllianceCard *card = cardByTeam_.take(number);
        if (!card || !card->shows(entry, int(i) + 1, pit)) {
            made = true;
            // Noted before hide(), which moves the focus away; the old widget still exists here
            // because its deletion is deferred.
            if (card && focus && card->isAncestorOf(focus)) {
                focusedTeam = number;
                focusedPart = focus->objectName();
            }
            if (card) {
                card->hide();
                card->deleteLater();
            }
            card = new AllianceCard(entry, int(i) + 1, pit, list);
            connect(card, &AllianceCard::pitReportRequested, this, [this, number] { openPitReport(number); });
        }
        kept.insert(number, card);
        ordered.append(card);
    }
    for (AllianceCard *gone : std::as_const(cardByTeam_)) {
        gone->hide();
        gone->deleteLater();
    }
    cardByTeam_ = kept;
    // Deletes the layout items, not the cards, which stay children of list; the final stretch goes
    // too and is added again below.
    while (cards_->count() > 0)
        delete cards_->takeAt(0);
    for (AllianceCard *card : ordered) {
        cards_->addWidget(card);
        card->show(); // now, not on the layout's next turn: a new card may take the focus below
    }
    cards_->addStretch();
    if (!made)
        return;
    keepTabOrder(content_);
    if (AllianceCard *card = cardByTeam_.value(focusedTeam))
        if (QWidget *part = card->findChild<QWidget *>(focusedPart))
            part->setFocus(Qt::OtherFocusReason);
}

void AllianceTab::showRecommendation()
{
    if (!recommendationHost_)
        return;
    // A pick row that holds the focus keeps it in the card made anew.
    QWidget *focus = QApplication::focusWidget();
    const QString focusedRow =
        recommendationCard_ && focus && recommendationCard_->isAncestorOf(focus) ? focus->objectName() : QString();
    // Never called from the card's own handlers, so it can go at once.
    delete recommendationCard_.data();
    if (!recommendation_)
        return;
    recommendationCard_ = new RecommendationCard(mine_, *recommendation_, swaps_, content_);
    connect(recommendationCard_, &RecommendationCard::swapRequested, this, &AllianceTab::openSwap);
    recommendationHost_->addWidget(recommendationCard_);
    recommendationCard_->show(); // now, not on the layout's next turn: a row may take the focus
    // Its rows go before the ranked cards' stops, where the old card's were.
    keepTabOrder(content_);
    if (QWidget *row = focusedRow.isEmpty() ? nullptr : recommendationCard_->findChild<QWidget *>(focusedRow))
        row->setFocus(Qt::OtherFocusReason);
}

void AllianceTab::openSwap(int slot)
{
    // Slots are 0 and 1, so 1 - slot below names the other pick: for slot 0 the backups are worked
    // out against the team now in slot 1.
    if (!recommendation_)
        return;
    // Fixed while the sheet is open.
    const QList<PickEntry> backups =
        backupCandidates(mine_, inputs_.stats, swaps_.effective(1 - slot, *recommendation_).stats.teamNumber);
    const QString current = swaps_.effective(slot, *recommendation_).stats.teamNumber;
    const QString recommended =
        (slot == 0 ? recommendation_->pick1 : recommendation_->pick2).stats.teamNumber;
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.initialSize = 0.5;
    options.minSize = 0.3;
    options.maxSize = 0.85;
    BottomSheet *sheet =
        BottomSheet::open(this, makeBackupList(slot, backups, current, recommended, swaps_.isOverridden(slot)), options);
    // The handler holds its own copy of backups, so the row index still fits the list the sheet
    // showed even if setInputs has run since. An invalid value, from a sheet closed without a
    // choice, changes nothing; -1 reverts, and an index past the end is ignored.
    connect(sheet, &BottomSheet::finished, this, [this, slot, backups](const QVariant &value) {
        if (!value.isValid())
            return;
        const int index = value.toInt();
        if (index < 0)
            chooseBackup(slot, std::nullopt);
        else if (index < backups.size())
            chooseBackup(slot, backups.at(index));
    });
}

void AllianceTab::chooseBackup(int slot, const std::optional<PickEntry> &backup)
{
    // New inputs may have removed the recommendation while the sheet was open.
    if (!recommendation_)
        return;
    if (backup)
        swaps_.tap(slot, *backup, *recommendation_);
    else
        swaps_.revert(slot);
    // Needed after a revert as well as a tap, since both change the pair. showRecommendation then
    // deletes the old card, so this method must not be called directly from one of that card's
    // signals.
    swaps_.dropClashes(*recommendation_);
    showRecommendation();
}

void AllianceTab::openPitReport(const QString &teamNumber)
{
    // Opens the first report with this number and does nothing when there is none; the opener is
    // tested because setPitReportOpener accepts an empty function.
    for (const PitScoutingReport &pit : inputs_.pitReports) {
        if (pit.teamNumber == teamNumber) {
            if (pitOpener_)
                pitOpener_(this, pit);
            return;
        }
    }
}

} // namespace quorvel
