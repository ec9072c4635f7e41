#include "screens/scouting/pit_report_modal.h"

#include "app/app_scope.h"
#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "logic/pit_forms.h"
#include "screens/scouting/report_sheet_parts.h"
#include "services/loading_task_controller.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/card.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/pit_inputs_editor.h"
#include "widgets/scouting/report_pieces.h"
#include "widgets/scouting/scouting_controls.h"
#include "widgets/scouting/traits_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

const ColorScheme &scheme() { return AppTheme::current().scheme; }

QString orDash(const QString &text) { return text.isEmpty() ? QStringLiteral("—") : text; }

QString argb(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c.name(QColor::HexArgb);
}

QWidget *tintedText(const QString &text, const QColor &tint, QWidget *parent)
{
    QLabel *box = styledLabel(text, TextStyle::body, QFont::Normal, QColor(), parent);
    box->setObjectName(QStringLiteral("tintedText"));
    box->setWordWrap(true);
    box->setStyleSheet(QStringLiteral("QLabel#tintedText { background: %1; border-radius: 10px; padding: 10px; }")
                           .arg(tint.isValid() ? argb(tint, 0.12) : scheme().surfaceContainerHigh.name()));
    return box;
}

QWidget *programView(const AutoProgram &program, int index, QWidget *parent)
{
    const QColor color = program.alliance == QLatin1String("red") ? redAllianceColor() : blueAllianceColor();
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("programView"));
    card->setStyleSheet(
        QStringLiteral("QFrame#programView { background: %1; border-left: 4px solid %2; border-radius: 8px; }")
            .arg(argb(color, 0.07), color.name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->addWidget(styledLabel(QStringLiteral("Program ") + QString::number(index + 1), TextStyle::body, QFont::Bold,
                                 QColor(), card));
    first->addWidget(autoFlag(program.alliance == QLatin1String("red") ? QStringLiteral("Red") : QStringLiteral("Blue"),
                              color, card));
    first->addStretch(1);
    column->addLayout(first);
    QLabel *summary = styledLabel(programSummary(program), TextStyle::bodySmall, QFont::Normal, QColor(), card);
    summary->setObjectName(QStringLiteral("programSummary"));
    column->addWidget(summary);
    if (!program.leavesStartZone)
        column->addWidget(autoFlag(QStringLiteral("Stays in zone"), QColor(0x757575), card));
    else if (program.crossesMidline)
        column->addWidget(autoFlag(QStringLiteral("Crosses midline"), QColor(0xEF6C00), card));
    if (!program.notes.isEmpty()) {
        QLabel *notes =
            styledLabel(program.notes, TextStyle::bodySmall, QFont::Normal, scheme().onSurfaceVariant, card);
        QFont italic = notes->font();
        italic.setItalic(true);
        notes->setFont(italic);
        notes->setWordWrap(true);
        column->addWidget(notes);
    }
    return card;
}

} // namespace

QWidget *pitReportView(const PitScoutingReport &report, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("pitReportView"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(6);
    auto *chips = new QHBoxLayout;
    chips->addWidget(reportMetaChip(QStringLiteral("person"), report.scoutName.value_or(QStringLiteral("—")), view));
    chips->addWidget(
        reportMetaChip(QStringLiteral("calendar_today"), shortUsDate(report.timestamp.toQDateTime()), view));
    chips->addStretch(1);
    layout->addLayout(chips);

    auto pair = [layout, view](QWidget *a, QWidget *b) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(a, 1);
        row->addWidget(b, 1);
        layout->addLayout(row);
    };
    layout->addWidget(reportSectionLabel(QStringLiteral("Robot Specs"), view));
    pair(statCard(QStringLiteral("Drivetrain"), orDash(report.drivetrainType), view),
         statCard(QStringLiteral("Intake"), orDash(report.intakeMechanism), view));
    QString role = report.preferredRole;
    if (!role.isEmpty())
        role[0] = role.at(0).toUpper();
    pair(statCard(QStringLiteral("Role"), orDash(role), view),
         statCard(QStringLiteral("Climb Level"), QString::number(climbLevelOf(report)) + QStringLiteral(" / 3"), view));

    layout->addWidget(reportSectionLabel(QStringLiteral("Capabilities"), view));
    auto *capBox = new QFrame(view);
    capBox->setObjectName(QStringLiteral("capabilityBox"));
    capBox->setStyleSheet(QStringLiteral("QFrame#capabilityBox { background: %1; border-radius: 10px; }")
                              .arg(scheme().surfaceContainerHigh.name()));
    auto *capLayout = new QVBoxLayout(capBox);
    capLayout->setContentsMargins(10, 6, 10, 6);
    capLayout->addWidget(new RatingDots(QStringLiteral("Auto Capability"), double(report.autoCapability), capBox));
    layout->addWidget(capBox);
    pair(statCard(QStringLiteral("Est. Auto Fuel"), QString::number(report.estimatedAutoFuel), view),
         statCard(QStringLiteral("Est. Teleop Fuel"), QString::number(report.estimatedTeleopFuel), view));

    layout->addWidget(reportSectionLabel(QStringLiteral("Autonomous Programs"), view));
    for (int i = 0; i < report.autoPrograms.size(); ++i)
        layout->addWidget(programView(report.autoPrograms.at(i), i, view));
    if (!report.traits.isEmpty()) {
        layout->addWidget(reportSectionLabel(QStringLiteral("Traits"), view));
        layout->addWidget(new TraitsReadView(report.traits, view));
    }
    if (report.strengths && !report.strengths->isEmpty()) {
        layout->addWidget(reportSectionLabel(QStringLiteral("Strengths (legacy)"), view));
        layout->addWidget(tintedText(*report.strengths, QColor(0x2E7D32), view));
    }
    if (report.weaknesses && !report.weaknesses->isEmpty()) {
        layout->addWidget(reportSectionLabel(QStringLiteral("Weaknesses (legacy)"), view));
        layout->addWidget(tintedText(*report.weaknesses, QColor(0xEF6C00), view));
    }
    if (!report.notes.isEmpty()) {
        layout->addWidget(reportSectionLabel(QStringLiteral("Notes"), view));
        layout->addWidget(tintedText(report.notes, QColor(), view));
    }
    layout->addStretch(1);
    return view;
}

PitReportModal::PitReportModal(PitScoutingReport report, AppController &controller, QWidget *parent)
    : QWidget(parent)
    , report_(std::move(report))
    , controller_(&controller)
{
    setObjectName(QStringLiteral("pitReportModal"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    SheetHeader header = sheetHeader(QStringLiteral("Pit — Team ") + report_.teamNumber, this);
    edit_ = headerIconButton(QStringLiteral("edit"), QStringLiteral("Edit"), QStringLiteral("editReport"),
                             header.viewActions);
    delete_ = headerIconButton(QStringLiteral("delete"), QStringLiteral("Delete"), QStringLiteral("deleteReport"),
                               header.viewActions);
    header.viewActions->layout()->addWidget(edit_);
    header.viewActions->layout()->addWidget(delete_);
    viewActions_ = header.viewActions;
    editActions_ = header.editActions;
    cancel_ = header.cancel;
    save_ = header.save;
    layout->addLayout(header.row);
    layout->addWidget(new Divider(this));

    pages_ = new QStackedWidget(this);
    view_ = pitReportView(report_, nullptr);
    pages_->addWidget(sheetScroll(view_, pages_));
    auto *editHolder = new QWidget;
    auto *editLayout = new QVBoxLayout(editHolder);
    editLayout->setContentsMargins(16, 8, 16, 16);
    editor_ = new PitInputsEditor(true, editHolder);
    editLayout->addWidget(editor_);
    editLayout->addStretch(1);
    pages_->addWidget(sheetScroll(editHolder, pages_));
    layout->addWidget(pages_, 1);

    connect(header.close, &QToolButton::clicked, this, &PitReportModal::closeSheet);
    connect(edit_, &QToolButton::clicked, this, [this] { setEditing(true); });
    connect(cancel_, &QPushButton::clicked, this, &PitReportModal::cancelEdit);
    connect(save_, &QPushButton::clicked, this, [this] { runSave(this); });
    connect(delete_, &QToolButton::clicked, this, [this] { runDelete(this); });
    editor_->setInputs(pitInputsOf(report_));
    setEditing(false);
}

void PitReportModal::setEditing(bool editing)
{
    editing_ = editing;
    viewActions_->setVisible(!editing_);
    editActions_->setVisible(editing_);
    pages_->setCurrentIndex(editing_ ? 1 : 0);
}

void PitReportModal::cancelEdit()
{
    editor_->setInputs(pitInputsOf(report_));
    setEditing(false);
}

void PitReportModal::closeSheet()
{
    if (BottomSheet *sheet = BottomSheet::of(this))
        sheet->closeWith();
}

QCoro::Task<void> PitReportModal::runSave(QPointer<PitReportModal> self)
{
    if (!self || !self->controller_ || self->saving_)
        co_return;
    QPointer<AppController> controller = self->controller_;
    self->saving_ = true;
    self->save_->setBusy(true);
    self->save_->setEnabled(false);
    AppScope *scope = AppScope::find(self);
    QPointer<LoadingTaskController> tasks = scope ? &scope->services().loadingTasks : nullptr;
    const QString taskId = tasks ? tasks->startTask(QStringLiteral("Saving Pit Report")) : QString();
    const PitScoutingReport saved = savedPitReport(self->report_, self->editor_->inputs());
    std::optional<QString> failure;
    try {
        if (!co_await controller->updatePitReport(saved))
            failure = QStringLiteral("the report no longer exists on this device");
    } catch (...) {
        failure = exceptionText(std::current_exception(), QStringLiteral("unknown error"));
        qCWarning(lcApp).noquote() << "[PitReportModal] saving the pit report failed:" << *failure;
    }
    if (tasks)
        tasks->completeTask(taskId);
    if (!self)
        co_return;
    self->saving_ = false;
    self->save_->setBusy(false);
    self->save_->setEnabled(true);
    if (failure)
        showSaveFailure(self, QStringLiteral("Failed to save pit report: ") + *failure);
    else
        self->closeSheet();
}

QCoro::Task<void> PitReportModal::runDelete(QPointer<PitReportModal> self)
{
    if (!self)
        co_return;
    const QString text = QStringLiteral("Delete pit report for team ") + self->report_.teamNumber
        + QStringLiteral("? This cannot be undone.");
    const bool yes = co_await confirmDialog(self, QStringLiteral("Delete Report?"), text, QStringLiteral("Delete"),
                                            QStringLiteral("Cancel"), true);
    if (!yes || !self || !self->controller_)
        co_return;
    deleteInBackground(self->controller_, self->report_.id);
    self->closeSheet();
}

} // namespace quorvel
