/*
 * Shows one team's reports as a recycled list of rows and carries out the actions started from
 * them. Data runs one way: rebuild() derives data_ and rows_ from the controller, hands the list
 * its row kinds and keys, and the list calls back makeRow() for a widget and bindRow() to fill it.
 * Controller notifications reach rebuild() through a zero timer, while a filter change calls it
 * directly. Row indexes given to bindRow() refer to rows_, so data_ and rows_ must be replaced
 * together before the list is told. updateAll() is a coroutine that may outlive the view, so it
 * works on copies and guarded pointers.
 */
#include "screens/reports/reports_view.h"

#include "app/app_scope.h"
#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "platform/timings.h"
#include "screens/reports/correction_modal.h"
#include "screens/reports/reports_cards.h"
#include "screens/reports/reports_headers.h"
#include "screens/scouting/report_sheets.h"
#include "services/auth_service.h"
#include "services/loading_task_controller.h"
#include "theme/app_theme.h"
#include "widgets/kit/row_stops_list.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"

#include <QLabel>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

namespace quorvel {

namespace {

constexpr int kind(ReportsRowKind k) { return int(k); }

} // namespace

ReportsView::ReportsView(AppScope &scope, const QString &teamId, QWidget *parent)
    : QWidget(parent)
    , controller_(&scope.controller())
    , tasks_(&scope.services().loadingTasks)
    , auth_(&scope.services().auth)
    , teamId_(teamId)
{
    setObjectName(QStringLiteral("reportsView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    list_ = new RowStopsList(this);
    list_->setObjectName(QStringLiteral("reportsList"));
    list_->setRowMargins(QMargins(12, 12, 12, 12));
    // Making and filling are separate because a widget serves several rows in its life: makeRow()
    // may use only the kind, and whatever depends on the row belongs in bindRow().
    list_->setDelegate([this](int k) { return makeRow(k); },
                       [this](QWidget *widget, qsizetype index) { bindRow(widget, index); });
    outer->addWidget(list_);
    connect(controller_, &AppController::changed, this, &ReportsView::scheduleRebuild);
    rebuild();
}

void ReportsView::scheduleRebuild()
{
    // The first notification starts the timer and later ones in the same turn find pending_ set. A
    // direct rebuild() in between clears the flag, so the timer then fires without doing the work
    // twice.
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (pending_)
            rebuild();
    });
}

void ReportsView::setEventFilter(std::optional<QString> eventCode)
{
    filter_ = std::move(eventCode);
    // The revision tracks the report lists, not the filter. Without this reset rebuild() would
    // find the revision unchanged, refill the old rows and never apply the new filter.
    derivedRevision_.reset();
    rebuild();
}

QList<MatchGroupCard *> ReportsView::cards() const
{
    QList<MatchGroupCard *> out;
    for (QWidget *widget : list_->shownWidgets())
        if (auto *card = qobject_cast<MatchGroupCard *>(widget))
            out.append(card);
    return out;
}

MatchGroupCard *ReportsView::showCard(const QString &matchNumber)
{
    const QString key = QStringLiteral("m:") + matchNumber;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i).key == key) {
            // The list makes widgets only near what is on screen, so the scroll has to come before
            // widgetOf() is asked for the card.
            list_->scrollToRow(i);
            return qobject_cast<MatchGroupCard *>(list_->widgetOf(i));
        }
    }
    return nullptr;
}

void ReportsView::rebuild()
{
    pending_ = false;
    if (!controller_)
        return;
    ++rebuilds_;
    // Read before the revision check because both paths bind rows with it: a match can be marked
    // while the report lists, and so the revision, stay the same.
    corrections_ = controller_->corrections();
    // Most notifications leave the report lists as they were: deriving the rows again would walk
    // the whole season for the same rows. The shown ones are filled again (a mark, a refusal).
    const quint64 revision = controller_->reportsRevision();
    // On this path rows_ and data_ are untouched, so the indexes remembered in boundRows_ still
    // point at the right rows.
    if (derivedRevision_ == revision) {
        for (QWidget *widget : list_->shownWidgets())
            bindRow(widget, boundRows_.value(widget));
        return;
    }
    derivedRevision_ = revision;
    data_ = deriveReportsView(controller_->scoutingReports(), controller_->pitReports(), teamId_, filter_);
    // The derivation settles which filter applies, and its answer is taken back so that the header
    // and the next rebuild use the filter the rows were made with.
    filter_ = data_.eventFilter;
    rows_ = reportsRows(data_);

    // The label is made the first time there is nothing to show, then kept and only shown or
    // hidden, in turn with the list.
    if (data_.isEmpty() && !empty_) {
        empty_ = styledLabel(QStringLiteral("No reports yet"), TextStyle::body, QFont::Normal, scheme().onSurfaceVariant,
                             this);
        empty_->setObjectName(QStringLiteral("noReports"));
        empty_->setAlignment(Qt::AlignCenter);
        layout()->addWidget(empty_);
    }
    if (empty_)
        empty_->setVisible(data_.isEmpty());
    list_->setVisible(!data_.isEmpty());

    // Asked before setRows(), which may take the banner away and its focus with it; afterwards
    // there would be no telling where the focus had been.
    const bool onBanner = bannerHoldsFocus();
    QList<RecyclingList::Row> rows;
    rows.reserve(rows_.size());
    for (const ReportsRow &row : rows_) {
        // Pit rows sit close together; everything else apart.
        const bool pit = row.kind == ReportsRowKind::pitReport;
        // Pit rows with index 0, 1 and 2 get 8, 2 and 2: the first keeps the wide gap that sets it
        // off from its title.
        rows.append({kind(row.kind), row.key, pit && row.index > 0 ? 2 : 8});
    }
    list_->setRows(std::move(rows));
    // "Update All" went with the banner, nothing being outdated now: the member goes on to the
    // reports just updated, not to the event filter below it, where the next arrow key would
    // change what is listed.
    if (onBanner && !bannerHoldsFocus())
        focusFirstReport();
}

bool ReportsView::bannerHoldsFocus() const
{
    // The window's focus widget is remembered even while another window is active, so an update
    // that ends in the background still moves the focus on.
    const QWidget *focused = window()->focusWidget();
    if (!focused)
        return false;
    for (QWidget *widget : list_->shownWidgets())
        if (qobject_cast<OutdatedBanner *>(widget) && widget->isVisible()
            && (widget == focused || widget->isAncestorOf(focused)))
            return true;
    return false;
}

void ReportsView::focusFirstReport()
{
    // All rows are searched for a match group before any pit report is considered. A row without a
    // visible, enabled tab stop is passed over, and if none has one the focus is left where it is.
    for (const ReportsRowKind wanted : {ReportsRowKind::matchGroup, ReportsRowKind::pitReport}) {
        for (qsizetype i = 0; i < rows_.size(); ++i) {
            if (rows_.at(i).kind != wanted)
                continue;
            list_->scrollToRow(i);
            QWidget *widget = list_->widgetOf(i);
            for (QWidget *stop : widget ? tabStopsInLayoutOrder(widget) : QList<QWidget *>())
                if (stop->isVisible() && stop->isEnabled()) {
                    stop->setFocus(Qt::OtherFocusReason);
                    return;
                }
        }
    }
}

QWidget *ReportsView::makeRow(int k)
{
    switch (ReportsRowKind(k)) {
    case ReportsRowKind::banner: {
        auto *banner = new OutdatedBanner;
        connect(banner, &OutdatedBanner::updateAllClicked, this, [this] { updateAll(); });
        return banner;
    }
    case ReportsRowKind::matchHeader: {
        auto *header = new MatchReportsHeader;
        connect(header, &MatchReportsHeader::filterChosen, this,
                [this](const std::optional<QString> &code) { setEventFilter(code); });
        return header;
    }
    case ReportsRowKind::matchGroup: return makeCard();
    case ReportsRowKind::pitHeader: {
        QLabel *title = reportsSectionTitle(QString(), nullptr);
        title->setObjectName(QStringLiteral("pitReportsTitle"));
        return title;
    }
    case ReportsRowKind::pitReport: {
        auto *row = new PitReportRow;
        // The report is read from the row at the moment of the click, since the widget may have
        // been bound to another report after it was made.
        connect(row, &PitReportRow::clicked, this, [this, row] { showPitReportSheet(this, row->report(), controller_); });
        return row;
    }
    }
    // Reached only by a number that is no ReportsRowKind; the list still gets a widget.
    return new QWidget;
}

MatchGroupCard *ReportsView::makeCard()
{
    // A card shows whichever match the list gives it: its signals name the match it shows now.
    auto *card = new MatchGroupCard;
    connect(card, &MatchGroupCard::markRequested, this, [this, card] { markMatchForCorrection(card->matchNumber()); });
    connect(card, &MatchGroupCard::resolveRequested, this, [this, card] { openCorrectionModal(card->matchNumber()); });
    // The open state is kept by match number and not by card, so it survives the card being reused
    // for another match.
    connect(card, &MatchGroupCard::expandedChanged, this, [this, card](bool open) {
        if (open)
            expanded_.insert(card->matchNumber());
        else
            expanded_.remove(card->matchNumber());
    });
    connect(card, &MatchGroupCard::openRequested, this,
            [this](const ScoutingReport &report) { showMatchReportSheet(this, report, controller_); });
    return card;
}

// The casts rely on the widget having been made by makeRow() for this row's kind. row.index counts
// within its own section, into data_.groups or data_.pitReports, while index counts over all rows.
void ReportsView::bindRow(QWidget *widget, qsizetype index)
{
    boundRows_.insert(widget, index);
    const ReportsRow &row = rows_.at(index);
    switch (row.kind) {
    case ReportsRowKind::banner: static_cast<OutdatedBanner *>(widget)->setCount(data_.outdatedCount()); break;
    case ReportsRowKind::matchHeader:
        static_cast<MatchReportsHeader *>(widget)->setContent(data_.listedCount, data_.eventCodes, filter_);
        break;
    case ReportsRowKind::matchGroup: {
        auto *card = static_cast<MatchGroupCard *>(widget);
        const MatchGroup &group = data_.groups.at(row.index);
        // The card keeps this callback, so it holds a guarded pointer by value: once the
        // controller is gone it answers that nothing was refused.
        QPointer<AppController> controller = controller_;
        card->setMatch(group.matchNumber, data_.reportsOf(group), correctionFor(corrections_, group.matchNumber),
                       [controller](const QString &id) -> std::optional<QString> {
                           return controller ? controller->refusedReason(ReportKind::match, id) : std::nullopt;
                       });
        // Comes after setMatch(), because the expandedChanged handler files the state under the
        // match number the card has at that moment.
        card->setExpanded(expanded_.contains(group.matchNumber));
        break;
    }
    case ReportsRowKind::pitHeader:
        static_cast<QLabel *>(widget)->setText(QStringLiteral("Pit Reports (%1)").arg(data_.pitReports.size()));
        break;
    case ReportsRowKind::pitReport: {
        const PitScoutingReport &report = data_.pitReports.at(row.index);
        std::optional<QString> refused = controller_ ? controller_->refusedReason(ReportKind::pit, report.id) : std::nullopt;
        static_cast<PitReportRow *>(widget)->setReport(report, refused);
        break;
    }
    }
}

void ReportsView::showMessage(const QString &text, bool error, int ms)
{
    SnackBarOptions options;
    options.error = error;
    // Zero, the default argument, leaves the snack bar's own duration in force.
    if (ms > 0)
        options.duration = std::chrono::milliseconds(ms);
    SnackBarHost::ensure(this)->show(text, options);
}

void ReportsView::markMatchForCorrection(const QString &matchNumber)
{
    if (!controller_)
        return;
    const MarkResult result = markForCorrection(controller_->corrections(), controller_->eventMatches(), matchNumber);
    // Corrections are stored only when the marking produced a new list; the message is shown
    // either way.
    if (result.corrections)
        controller_->setCorrections(controller_->sessionWork(), *result.corrections);
    showMessage(result.message);
}

void ReportsView::openCorrectionModal(const QString &matchNumber)
{
    if (!controller_)
        return;
    const std::optional<FrcMatch> match =
        correctionMatch(controller_->corrections(), controller_->eventMatches(), matchNumber);
    if (!match) {
        showMessage(QStringLiteral("Match data not available — refresh event matches first."), false, 4000);
        return;
    }
    CorrectionResolveModal::open(this, matchNumber, *match, controller_);
}

// Each co_await can return to a view, controller or session that is gone. Members are therefore
// read before the first one, and afterwards only through self and the guarded pointers.
QCoro::Task<void> ReportsView::updateAll()
{
    QPointer<ReportsView> self(this);
    QPointer<AppController> controller = controller_;
    QPointer<LoadingTaskController> tasks = tasks_;
    if (!controller)
        co_return;
    // The run is the session's held as the member pressed Update All.
    const SessionWork session = controller->sessionWork();
    // Copies, because storing an upgraded report can bring a rebuild that replaces data_ while
    // these loops are still running.
    const QList<ScoutingReport> matches = data_.outdatedMatch;
    const QList<PitScoutingReport> pits = data_.outdatedPit;
    const QString task = tasks ? tasks->startTask(updatingTaskLabel(data_.outdatedCount())) : QString();
    // The refusals that arrive while the run waits for the server's answers.
    const auto key = [](ReportKind kind, const QString &id) { return reportKindName(kind) + QLatin1Char(':') + id; };
    // Shared with the handler, which is tied to the controller and not to the view: refusals are
    // still collected when the member leaves the tab during the run.
    auto refused = std::make_shared<QSet<QString>>();
    QMetaObject::Connection listening;
    if (controller)
        listening = connect(controller, &AppController::reportRefused, controller,
                            [refused, key](ReportKind kind, const QString &id) { refused->insert(key(kind, id)); });
    QStringList stored; // "kind:id"
    UpdateAllOutcome outcome;
    std::optional<QString> failure;
    // One exception ends the whole run, including the reports not reached yet. It is kept as text
    // so that the clean-up below happens on success and failure alike.
    try {
        for (const ScoutingReport &r : matches) {
            if (!controller)
                break;
            // A report no longer on this device is not updated, and counted so.
            if (co_await controller->updateScoutingReport(session, r.upgraded()))
                stored.append(key(ReportKind::match, r.id));
            else
                ++outcome.vanished;
        }
        for (const PitScoutingReport &r : pits) {
            if (!controller)
                break;
            if (co_await controller->updatePitReport(session, r.upgraded()))
                stored.append(key(ReportKind::pit, r.id));
            else
                ++outcome.vanished;
        }
        // What the server says decides whether a report was updated: a bounded wait for it.
        if (controller && !stored.isEmpty())
            co_await controller->flushOutboxWithin(Timings::current().requestTimeout);
    } catch (...) {
        failure = exceptionText(std::current_exception(), QStringLiteral("unknown error"));
        qCWarning(lcApp).noquote() << QStringLiteral("Updating outdated reports failed: ") + *failure;
    }
    // This and completing the task come before the early returns, so neither the connection nor
    // the loading task is left behind when the view has gone.
    QObject::disconnect(listening);
    if (tasks)
        tasks->completeTask(task);
    // Its session ended on the way: whoever holds the device now is told nothing of it.
    if (!self || !session.current())
        co_return;
    if (failure) {
        self->showMessage(QStringLiteral("Failed to update reports: ") + *failure, true);
        co_return;
    }
    // Operations still pending after the bounded wait: stored on this device, with no answer from
    // the server yet.
    QSet<QString> waiting;
    if (controller)
        for (const PendingReportOp &op : controller->pendingReportOps())
            waiting.insert(key(op.kind, op.id));
    // Waiting reports are a part of the updated ones, and a refusal outweighs both. With 5
    // outdated reports, 1 vanished, 1 refused and 1 still pending, stored holds 4, updated ends at
    // 3 and waiting at 1.
    for (const QString &report : stored) {
        if (refused->contains(report)) {
            ++outcome.refused;
        } else {
            ++outcome.updated;
            outcome.waiting += waiting.contains(report) ? 1 : 0;
        }
    }
    // Under a session the server ended, nothing goes before the member signs in again.
    outcome.waitsForSignIn = self->auth_ && self->auth_->sessionEnded();
    self->showMessage(updateAllMessage(outcome), outcome.failed() > 0);
}

} // namespace quorvel
