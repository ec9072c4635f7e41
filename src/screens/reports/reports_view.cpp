#include "screens/reports/reports_view.h"

#include "app/app_scope.h"
#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "screens/reports/correction_modal.h"
#include "screens/reports/reports_cards.h"
#include "screens/scouting/report_sheets.h"
#include "services/loading_task_controller.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace quorvel {

namespace {

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    return styledLabel(text, TextStyle::titleMedium, QFont::Bold, QColor(), parent);
}

} // namespace

ReportsView::ReportsView(AppScope &scope, const QString &teamId, QWidget *parent)
    : QWidget(parent), controller_(&scope.controller()), tasks_(&scope.services().loadingTasks), teamId_(teamId)
{
    setObjectName(QStringLiteral("reportsView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll_);
    connect(controller_, &AppController::changed, this, &ReportsView::scheduleRebuild);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= scroll_->verticalScrollBar()->maximum() - scroll_->viewport()->height())
            addMoreCards();
    });
    rebuild();
}

void ReportsView::scheduleRebuild()
{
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
    rebuild();
}

QList<MatchGroupCard *> ReportsView::cards() const
{
    return column_ ? column_->findChildren<MatchGroupCard *>() : QList<MatchGroupCard *>();
}

void ReportsView::rebuild()
{
    pending_ = false;
    if (!controller_)
        return;
    ++rebuilds_;
    data_ = deriveReportsView(controller_->scoutingReports(), controller_->pitReports(), teamId_, filter_);
    filter_ = data_.eventFilter;

    const int scrollY = column_ ? scroll_->verticalScrollBar()->value() : 0;
    const qsizetype wanted = std::max<qsizetype>(kCardBatch, builtCards_ + builtPits_);
    cards_ = nullptr;
    pits_ = nullptr;
    builtCards_ = 0;
    builtPits_ = 0;
    column_ = new QWidget;
    column_->setObjectName(QStringLiteral("reportsColumn"));
    auto *column = new QVBoxLayout(column_);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    if (data_.isEmpty()) {
        auto *empty = styledLabel(QStringLiteral("No reports yet"), TextStyle::body, QFont::Normal,
                                  scheme().onSurfaceVariant, column_);
        empty->setObjectName(QStringLiteral("noReports"));
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty, 1);
    } else {
        if (data_.outdatedCount() > 0)
            column->addWidget(makeBanner());
        if (data_.hasMatchReports)
            addMatchSection(column);
        if (!data_.pitReports.isEmpty())
            addPitSection(column);
        column->addStretch();
        // As many cards and rows as were made before, the first batch at least.
        for (qsizetype made = -1; builtCards_ + builtPits_ < wanted && made != builtCards_ + builtPits_;) {
            made = builtCards_ + builtPits_;
            addMoreCards();
        }
    }
    scroll_->setWidget(column_); // deletes the former column
    // Once the new column is laid out, back to where the member was.
    QTimer::singleShot(0, this, [this, scrollY] { scroll_->verticalScrollBar()->setValue(scrollY); });
}

QWidget *ReportsView::makeBanner()
{
    auto *banner = new QFrame(column_);
    banner->setObjectName(QStringLiteral("outdatedBanner"));
    banner->setStyleSheet(QStringLiteral("QFrame#outdatedBanner { background: %1; border-radius: 12px; }")
                              .arg(cssColor(scheme().errorContainer)));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 8, 8, 8);
    auto *icon = new QLabel(banner);
    icon->setPixmap(Icons::pixmap(QStringLiteral("history"), 20, scheme().onErrorContainer));
    row->addWidget(icon);
    auto *text = styledLabel(outdatedBannerText(data_.outdatedCount()), TextStyle::body, QFont::DemiBold,
                             scheme().onErrorContainer, banner);
    text->setObjectName(QStringLiteral("outdatedText"));
    row->addWidget(text, 1);
    auto *update = makeButton(QStringLiteral("Update All"), ButtonVariant::filled, banner);
    update->setObjectName(QStringLiteral("updateAll"));
    connect(update, &QPushButton::clicked, this, [this] { updateAll(); });
    row->addWidget(update);
    return banner;
}

void ReportsView::addMatchSection(QVBoxLayout *column)
{
    auto *header = new QHBoxLayout;
    auto *title = sectionTitle(QStringLiteral("Match Reports (%1)").arg(data_.listedCount), column_);
    title->setObjectName(QStringLiteral("matchReportsTitle"));
    header->addWidget(title, 1);
    if (!data_.eventCodes.isEmpty()) {
        auto *filter = new DropDown(column_);
        filter->setObjectName(QStringLiteral("eventFilter"));
        filter->addItem(QStringLiteral("All events"));
        for (const QString &code : data_.eventCodes)
            filter->addItem(code, code);
        filter->setCurrentIndex(filter_ ? int(data_.eventCodes.indexOf(*filter_)) + 1 : 0);
        connect(filter, &QComboBox::activated, this, [this, filter](int index) {
            const QVariant code = filter->itemData(index);
            // Later: the change rebuilds the list that holds this drop-down.
            QTimer::singleShot(0, this, [this, code] {
                setEventFilter(code.isValid() ? std::optional<QString>(code.toString()) : std::nullopt);
            });
        });
        header->addWidget(filter);
    }
    column->addLayout(header);

    cards_ = new QVBoxLayout;
    cards_->setSpacing(8);
    column->addLayout(cards_);
}

void ReportsView::addMoreCards()
{
    if (!controller_)
        return;
    if (!cards_ || builtCards_ >= data_.groups.size()) {
        if (!pits_)
            return;
        const qsizetype end = std::min<qsizetype>(data_.pitReports.size(), builtPits_ + kCardBatch);
        for (; builtPits_ < end; ++builtPits_) {
            const PitScoutingReport &report = data_.pitReports.at(builtPits_);
            auto *row = new PitReportRow(report, controller_->refusedReason(ReportKind::pit, report.id), column_);
            connect(row, &PitReportRow::clicked, this, [this, report] { showPitReportSheet(this, report, controller_); });
            pits_->addWidget(row);
        }
        return;
    }
    const QList<MatchCorrection> corrections = controller_->corrections();
    QPointer<AppController> controller = controller_;
    const auto refused = [controller](const QString &id) -> std::optional<QString> {
        return controller ? controller->refusedReason(ReportKind::match, id) : std::nullopt;
    };
    const qsizetype end = std::min<qsizetype>(data_.groups.size(), builtCards_ + kCardBatch);
    for (; builtCards_ < end; ++builtCards_) {
        const MatchGroup &group = data_.groups.at(builtCards_);
        auto *card = new MatchGroupCard(group.matchNumber, data_.reportsOf(group),
                                        correctionFor(corrections, group.matchNumber), refused, column_);
        const QString number = group.matchNumber;
        connect(card, &MatchGroupCard::markRequested, this, [this, number] { markMatchForCorrection(number); });
        connect(card, &MatchGroupCard::resolveRequested, this, [this, number] { openCorrectionModal(number); });
        if (expanded_.contains(number))
            card->setExpanded(true);
        connect(card, &MatchGroupCard::expandedChanged, this, [this, number](bool open) {
            if (open)
                expanded_.insert(number);
            else
                expanded_.remove(number);
        });
        connect(card, &MatchGroupCard::openRequested, this, [this](const ScoutingReport &report) {
            showMatchReportSheet(this, report, controller_);
        });
        cards_->addWidget(card);
    }
}

void ReportsView::addPitSection(QVBoxLayout *column)
{
    auto *title = sectionTitle(QStringLiteral("Pit Reports (%1)").arg(data_.pitReports.size()), column_);
    title->setObjectName(QStringLiteral("pitReportsTitle"));
    column->addWidget(title);
    pits_ = new QVBoxLayout;
    pits_->setSpacing(2);
    column->addLayout(pits_);
}

void ReportsView::showMessage(const QString &text, bool error, int ms)
{
    SnackBarOptions options;
    options.error = error;
    if (ms > 0)
        options.duration = std::chrono::milliseconds(ms);
    SnackBarHost::ensure(this)->show(text, options);
}

void ReportsView::markMatchForCorrection(const QString &matchNumber)
{
    if (!controller_)
        return;
    const MarkResult result = markForCorrection(controller_->corrections(), controller_->eventMatches(), matchNumber);
    if (result.corrections)
        controller_->setCorrections(*result.corrections);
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

QCoro::Task<void> ReportsView::updateAll()
{
    QPointer<ReportsView> self(this);
    QPointer<AppController> controller = controller_;
    QPointer<LoadingTaskController> tasks = tasks_;
    const QList<ScoutingReport> matches = data_.outdatedMatch;
    const QList<PitScoutingReport> pits = data_.outdatedPit;
    const QString task = tasks ? tasks->startTask(updatingTaskLabel(data_.outdatedCount())) : QString();
    std::optional<QString> failure;
    try {
        for (const ScoutingReport &r : matches) {
            if (!controller)
                break;
            co_await controller->updateScoutingReport(r.upgraded());
        }
        for (const PitScoutingReport &r : pits) {
            if (!controller)
                break;
            co_await controller->updatePitReport(r.upgraded());
        }
    } catch (...) {
        failure = exceptionText(std::current_exception(), QStringLiteral("unknown error"));
        qCWarning(lcApp).noquote() << QStringLiteral("Updating outdated reports failed: ") + *failure;
    }
    if (tasks)
        tasks->completeTask(task);
    if (failure && self)
        self->showMessage(QStringLiteral("Failed to update reports: ") + *failure, true);
}

} // namespace quorvel
