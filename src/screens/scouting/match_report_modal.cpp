#include "screens/scouting/match_report_modal.h"

#include "app/app_scope.h"
#include "app/navigator.h"
#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "logic/scouting_forms.h"
#include "screens/scouting/report_sheet_parts.h"
#include "services/loading_task_controller.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/card.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/match_inputs_editor.h"
#include "widgets/scouting/report_pieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

const ColorScheme &scheme() { return AppTheme::current().scheme; }

QHBoxLayout *statRow(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    layout->addLayout(row);
    return row;
}

QWidget *iconRow(const QString &iconName, const QString &text, const QColor &color, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    auto *icon = new QLabel(row);
    icon->setPixmap(Icons::pixmap(iconName, 18, color));
    h->addWidget(icon);
    h->addWidget(styledLabel(text, TextStyle::body, QFont::Normal, QColor(), row), 1);
    return row;
}

QWidget *shadedText(const QString &text, QWidget *parent)
{
    QLabel *box = styledLabel(text, TextStyle::body, QFont::Normal, QColor(), parent);
    box->setObjectName(QStringLiteral("shadedText"));
    box->setWordWrap(true);
    box->setStyleSheet(QStringLiteral("QLabel#shadedText { background: %1; border-radius: 10px; padding: 10px; }")
                           .arg(scheme().surfaceContainerHigh.name()));
    return box;
}

} // namespace

QWidget *matchReportView(const ScoutingReport &report, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("matchReportView"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(6);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->addWidget(reportMetaChip(QStringLiteral("person"), report.scoutName.value_or(QStringLiteral("—")), view));
    chips->addWidget(
        reportMetaChip(QStringLiteral("calendar_today"), shortUsDate(report.timestamp.toQDateTime()), view));
    if (!report.alliance.isEmpty())
        chips->addWidget(allianceChip(report.alliance, view));
    chips->addStretch(1);
    layout->addLayout(chips);

    auto *panel = new QFrame(view);
    panel->setObjectName(QStringLiteral("scorePanel"));
    panel->setStyleSheet(QStringLiteral("QFrame#scorePanel { background: %1; border-radius: 14px; }")
                             .arg(scheme().primaryContainer.name()));
    auto *panelRow = new QHBoxLayout(panel);
    panelRow->setContentsMargins(16, 10, 16, 10);
    auto *scoreColumn = new QVBoxLayout;
    scoreColumn->setSpacing(0);
    scoreColumn->addWidget(styledLabel(QStringLiteral("Estimated Score"), TextStyle::bodySmall, QFont::Medium,
                                       scheme().onPrimaryContainer, panel));
    QLabel *score = styledLabel(QString::number(estimatedScore(report)) + QStringLiteral(" pts"), TextStyle::titleLarge,
                                QFont::Bold, scheme().primary, panel);
    score->setObjectName(QStringLiteral("estimatedScore"));
    QFont big = score->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    score->setFont(big);
    scoreColumn->addWidget(score);
    panelRow->addLayout(scoreColumn, 1);
    if (report.disabled) {
        auto *badge = iconRow(QStringLiteral("warning"), QStringLiteral("Disabled"), scheme().error, panel);
        badge->setObjectName(QStringLiteral("disabledBadge"));
        panelRow->addWidget(badge);
    }
    layout->addWidget(panel);

    layout->addWidget(reportSectionLabel(QStringLiteral("Autonomous"), view));
    QHBoxLayout *autoRow = statRow(layout);
    autoRow->addWidget(statCard(QStringLiteral("Fuel Scored"), QString::number(report.autoFuelScored), view), 1);
    autoRow->addWidget(statCard(QStringLiteral("Tower Level"), QString::number(report.autoTowerLevel), view), 1);
    autoRow->addWidget(statCard(QStringLiteral("Successful"),
                                report.autoSuccessful ? QStringLiteral("Yes") : QStringLiteral("No"), view,
                                report.autoSuccessful ? QColor(0x2E7D32) : QColor()),
                       1);
    layout->addWidget(reportSectionLabel(QStringLiteral("Teleop"), view));
    QHBoxLayout *teleRow = statRow(layout);
    teleRow->addWidget(statCard(QStringLiteral("Fuel Scored"), QString::number(report.teleopFuelScored), view), 1);
    teleRow->addWidget(statCard(QStringLiteral("Tower Level"), QString::number(report.teleopTowerLevel), view), 1);
    teleRow->addStretch(1);

    layout->addWidget(reportSectionLabel(QStringLiteral("Ratings"), view));
    layout->addWidget(new RatingDots(QStringLiteral("Defense"), report.defenseRating, view));
    layout->addWidget(new RatingDots(QStringLiteral("Support"), report.supportRating, view));
    layout->addWidget(new RatingDots(QStringLiteral("Agility"), report.agilityRating, view));
    layout->addWidget(new RatingDots(QStringLiteral("Driver Skill"), report.driverSkillRating, view));
    layout->addWidget(new RatingDots(QStringLiteral("Human Player"), report.humanPlayerRating, view));

    if (!report.brokenParts.isEmpty() || report.disabled) {
        layout->addWidget(reportSectionLabel(QStringLiteral("Deficiencies"), view));
        for (const QString &part : report.brokenParts)
            layout->addWidget(iconRow(QStringLiteral("build"), part, scheme().error, view));
        if (report.disabled)
            layout->addWidget(iconRow(QStringLiteral("warning"), QStringLiteral("Disabled"), scheme().error, view));
    }
    if (!report.notes.isEmpty()) {
        layout->addWidget(reportSectionLabel(QStringLiteral("Notes"), view));
        layout->addWidget(shadedText(report.notes, view));
    }
    layout->addStretch(1);
    return view;
}

MatchReportModal::MatchReportModal(ScoutingReport report, AppController &controller, bool isNew,
                                   std::function<void(const ScoutingReport &)> onSaved, QWidget *parent)
    : QWidget(parent)
    , report_(std::move(report))
    , controller_(&controller)
    , isNew_(isNew)
    , onSaved_(std::move(onSaved))
{
    setObjectName(QStringLiteral("matchReportModal"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    SheetHeader header = sheetHeader(
        QStringLiteral("Match ") + report_.matchNumber + QStringLiteral(" — Team ") + report_.teamNumber, this);
    share_ = headerIconButton(QStringLiteral("share"), QStringLiteral("Share to Chat"), QStringLiteral("shareReport"),
                              header.viewActions);
    edit_ = headerIconButton(QStringLiteral("edit"), QStringLiteral("Edit"), QStringLiteral("editReport"),
                             header.viewActions);
    delete_ = headerIconButton(QStringLiteral("delete"), QStringLiteral("Delete"), QStringLiteral("deleteReport"),
                               header.viewActions);
    for (QToolButton *b : {share_, edit_, delete_})
        header.viewActions->layout()->addWidget(b);
    cancel_ = header.cancel;
    save_ = header.save;
    layout->addLayout(header.row);
    layout->addWidget(new Divider(this));

    pages_ = new QStackedWidget(this);
    view_ = matchReportView(report_, nullptr);
    pages_->addWidget(sheetScroll(view_, pages_));
    auto *editHolder = new QWidget;
    auto *editLayout = new QVBoxLayout(editHolder);
    editLayout->setContentsMargins(16, 8, 16, 16);
    editor_ = new MatchInputsEditor(true, editHolder);
    editLayout->addWidget(editor_);
    editLayout->addStretch(1);
    pages_->addWidget(sheetScroll(editHolder, pages_));
    layout->addWidget(pages_, 1);

    viewActions_ = header.viewActions;
    editActions_ = header.editActions;
    connect(header.close, &QToolButton::clicked, this, &MatchReportModal::closeSheet);
    connect(edit_, &QToolButton::clicked, this, [this] { setEditing(true); });
    connect(cancel_, &QPushButton::clicked, this, &MatchReportModal::cancelEdit);
    connect(save_, &QPushButton::clicked, this, [this] { runSave(this); });
    connect(share_, &QToolButton::clicked, this, &MatchReportModal::share);
    connect(delete_, &QToolButton::clicked, this, [this] { runDelete(this); });
    editor_->setInputs(matchInputsOf(report_));
    setEditing(isNew_);
}

void MatchReportModal::setEditing(bool editing)
{
    editing_ = editing;
    viewActions_->setVisible(!editing_);
    editActions_->setVisible(editing_);
    pages_->setCurrentIndex(editing_ ? 1 : 0);
}

void MatchReportModal::cancelEdit()
{
    editor_->setInputs(matchInputsOf(report_));
    setEditing(false);
}

void MatchReportModal::closeSheet()
{
    if (BottomSheet *sheet = BottomSheet::of(this))
        sheet->closeWith();
}

void MatchReportModal::share()
{
    const ChatEmbed embed = matchReportEmbed(report_);
    AppScope *scope = AppScope::find(this);
    QPointer<Navigator> navigator = scope ? &scope->navigator() : nullptr;
    closeSheet();
    if (navigator)
        navigator->navigateToChatWithEmbed(embed);
}

QCoro::Task<void> MatchReportModal::runSave(QPointer<MatchReportModal> self)
{
    if (!self || !self->controller_ || self->saving_)
        co_return;
    QPointer<AppController> controller = self->controller_;
    self->saving_ = true;
    self->save_->setBusy(true);
    self->save_->setEnabled(false);
    AppScope *scope = AppScope::find(self);
    QPointer<LoadingTaskController> tasks = scope ? &scope->services().loadingTasks : nullptr;
    const QString taskId = tasks ? tasks->startTask(QStringLiteral("Saving Match Report")) : QString();
    const ScoutingReport saved = savedMatchReport(self->report_, self->editor_->inputs());
    const bool isNew = self->isNew_;
    std::optional<QString> failure;
    try {
        if (isNew) {
            co_await controller->addScoutingReport(saved);
        } else if (!co_await controller->updateScoutingReport(saved)) {
            failure = QStringLiteral("the report no longer exists on this device");
        }
    } catch (...) {
        failure = exceptionText(std::current_exception(), QStringLiteral("unknown error"));
        qCWarning(lcApp).noquote() << "[MatchReportModal] saving the report failed:" << *failure;
    }
    if (!failure && self && self->onSaved_) {
        const auto onSaved = self->onSaved_;
        try {
            onSaved(saved);
        } catch (...) {
            failure = exceptionText(std::current_exception(), QStringLiteral("unknown error"));
            qCWarning(lcApp).noquote() << "[MatchReportModal] after saving:" << *failure;
        }
    }
    if (tasks)
        tasks->completeTask(taskId);
    if (!self)
        co_return;
    self->saving_ = false;
    self->save_->setBusy(false);
    self->save_->setEnabled(true);
    if (failure)
        showSaveFailure(self, QStringLiteral("Failed to save report: ") + *failure);
    else
        self->closeSheet();
}

QCoro::Task<void> MatchReportModal::runDelete(QPointer<MatchReportModal> self)
{
    if (!self)
        co_return;
    const ScoutingReport &r = self->report_;
    const QString text = QStringLiteral("Delete match ") + r.matchNumber + QStringLiteral(" report for team ")
        + r.teamNumber + QStringLiteral("? This cannot be undone.");
    const bool yes = co_await confirmDialog(self, QStringLiteral("Delete Report?"), text, QStringLiteral("Delete"),
                                            QStringLiteral("Cancel"), true);
    if (!yes || !self || !self->controller_)
        co_return;
    deleteInBackground(self->controller_, self->report_.id);
    self->closeSheet();
}

} // namespace quorvel
