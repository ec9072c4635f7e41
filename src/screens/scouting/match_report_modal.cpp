/*
 * Shows a match report as a read-only view and wraps it in a sheet that can edit, share and delete
 * it. MatchReportModal supplies the parts that differ per report to ReportSheetBase: a builder for
 * the view, the editor, the edits to store, the step after storing and the delete question.
 * `report_` is the source for all of them. `shown_` holds the inputs as the editor last received
 * them and tells whether anything was changed, while `stored_` carries the edited report from
 * edits() to afterStored().
 */
#include "screens/scouting/match_report_modal.h"

#include "app/app_scope.h"
#include "app/navigator.h"
#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "logic/scouting_forms.h"
#include "screens/scouting/report_sheet_parts.h"
#include "theme/app_theme.h"
#include "widgets/kit/card.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/match_inputs_editor.h"
#include "widgets/scouting/report_pieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The row joins `layout` while still empty, so it takes its place there at once and the caller
// fills it afterwards.
QHBoxLayout *statRow(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    layout->addLayout(row);
    return row;
}

// `color` tints the icon only; the text is given no colour of its own.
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

} // namespace

// Reads the report while building and does not follow it later, so a changed report needs a new
// view.
QWidget *matchReportView(const ScoutingReport &report, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("matchReportView"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(6);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->addWidget(
        reportMetaChip(QStringLiteral("person"), report.scoutName.value_or(QStringLiteral("—")), view, true));
    chips->addWidget(
        reportMetaChip(QStringLiteral("calendar_today"), shortUsDate(report.timestamp.toQDateTime()), view));
    if (!report.alliance.isEmpty())
        chips->addWidget(allianceChip(report.alliance, view));
    chips->addStretch(1);
    layout->addLayout(chips);

    auto *panel = new QFrame(view);
    panel->setObjectName(QStringLiteral("scorePanel"));
    // The rule names the panel because QLabel is itself a QFrame: a plain "QFrame" rule would also
    // give the labels inside a background and rounded corners.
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
    // Scales the title style by half again, so 22 points become 33. This relies on styledLabel
    // setting a point size, since pointSizeF() is -1 for a font sized in pixels.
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
    // Only "Yes" gets a colour. A QColor made from a plain number ignores the alpha bits, so this
    // green is opaque.
    autoRow->addWidget(statCard(QStringLiteral("Successful"),
                                report.autoSuccessful ? QStringLiteral("Yes") : QStringLiteral("No"), view,
                                report.autoSuccessful ? QColor(0x2E7D32) : QColor()),
                       1);
    layout->addWidget(reportSectionLabel(QStringLiteral("Teleop"), view));
    QHBoxLayout *teleRow = statRow(layout);
    teleRow->addWidget(statCard(QStringLiteral("Fuel Scored"), QString::number(report.teleopFuelScored), view), 1);
    teleRow->addWidget(statCard(QStringLiteral("Tower Level"), QString::number(report.teleopTowerLevel), view), 1);
    // Stands in for a third card, so the two cards here keep the same widths as those in the
    // autonomous row.
    teleRow->addStretch(1);

    layout->addWidget(reportSectionLabel(QStringLiteral("Ratings"), view));
    layout->addWidget(new RatingDots(QStringLiteral("Defense"), report.defenseRating, view));
    layout->addWidget(new RatingDots(QStringLiteral("Support"), report.supportRating, view));
    layout->addWidget(new RatingDots(QStringLiteral("Agility"), report.agilityRating, view));
    layout->addWidget(new RatingDots(QStringLiteral("Driver Skill"), report.driverSkillRating, view));
    layout->addWidget(new RatingDots(QStringLiteral("Human Player"), report.humanPlayerRating, view));

    // The section appears for either reason. A disabled robot without broken parts gets the
    // heading and one warning row; with two broken parts it gets three rows; a report with neither
    // has no section.
    if (!report.brokenParts.isEmpty() || report.disabled) {
        layout->addWidget(reportSectionLabel(QStringLiteral("Deficiencies"), view));
        for (const QString &part : report.brokenParts)
            layout->addWidget(iconRow(QStringLiteral("build"), part, scheme().error, view));
        if (report.disabled)
            layout->addWidget(iconRow(QStringLiteral("warning"), QStringLiteral("Disabled"), scheme().error, view));
    }
    if (!report.notes.isEmpty()) {
        layout->addWidget(reportSectionLabel(QStringLiteral("Notes"), view));
        layout->addWidget(noteBox(report.notes, scheme().surfaceContainerHigh, QStringLiteral("shadedText"), view));
    }
    // Takes up spare height, so the rows stay together at the top.
    layout->addStretch(1);
    return view;
}

// `report` and `onSaved` are moved into the members, so the body has to read `report_`; the
// parameter no longer holds the report.
MatchReportModal::MatchReportModal(ScoutingReport report, AppController &controller, bool isNew,
                                   std::function<void(const ScoutingReport &)> onSaved, QWidget *parent)
    : ReportSheetBase(controller,
                      {QStringLiteral("Saving Match Report"), QStringLiteral("Failed to save report: "),
                       QStringLiteral("[MatchReportModal]")},
                      parent)
    , report_(std::move(report))
    , isNew_(isNew)
    , onSaved_(std::move(onSaved))
{
    setObjectName(QStringLiteral("matchReportModal"));
    // Made before buildSheet, which takes the button in its list of header actions.
    share_ = headerIconButton(QStringLiteral("share"), QStringLiteral("Share to Chat"), QStringLiteral("shareReport"),
                              this);
    // The builder reads `report_` each time it is called, not a copy taken here. A new report is
    // not looked up for a refused reason.
    buildSheet(QStringLiteral("Match ") + report_.matchNumber + QStringLiteral(" — Team ") + report_.teamNumber,
               [this](QWidget *parent) { return matchReportView(report_, parent); }, {share_},
               isNew_ ? std::nullopt : controller.refusedReason(ReportKind::match, report_.id));
    connect(share_, &QToolButton::clicked, this, &MatchReportModal::share);
    // A new report opens in the editor, an existing one in the read-only view.
    setEditing(isNew_);
}

// The editor has to exist before resetInputs(), which writes to it and reads it back.
QWidget *MatchReportModal::buildEditor(QWidget *parent)
{
    editor_ = new MatchInputsEditor(true, parent);
    resetInputs();
    return editor_;
}

// Puts the editor back to the report. `shown_` is read back from the editor and not taken from the
// report, so if the editor adjusts a value on the way in, that does not count as an edit by the
// member.
void MatchReportModal::resetInputs()
{
    editor_->setInputs(matchInputsOf(report_));
    shown_ = editor_->inputs();
}

// False until buildEditor has run: without an editor nothing can have been typed.
bool MatchReportModal::hasUnsavedEdits() const { return editor_ && editor_->inputs() != shown_; }

// Shares `report_`, so edits still open in the editor are not part of the message.
void MatchReportModal::share()
{
    // The embed and the navigator are fetched before closeSheet(), as closing may take this modal
    // with it; after that only locals are used. Without a scope the sheet closes and nothing is
    // shared.
    const ChatEmbed embed = matchReportEmbed(report_);
    AppScope *scope = AppScope::find(this);
    QPointer<Navigator> navigator = scope ? &scope->navigator() : nullptr;
    closeSheet();
    if (navigator)
        navigator->navigateToChatWithEmbed(embed);
}

// Lays the editor's inputs over `report_` and keeps the result in `stored_`, because afterStored()
// hands that same report to the callback. It therefore has to run first.
ReportSheetBase::Edits MatchReportModal::edits()
{
    stored_ = savedMatchReport(report_, editor()->inputs());
    return {stored_, std::nullopt, isNew_};
}

// Returns nullopt when the callback succeeds or there is nothing to call, and the failure's text
// when it throws.
std::optional<QString> MatchReportModal::afterStored()
{
    if (!onSaved_ || !stored_)
        return std::nullopt;
    // The local copy keeps the function object alive for the length of the call, even if the
    // member goes meanwhile.
    const auto onSaved = onSaved_;
    // The report is already stored at this point, so an exception of any type is logged and
    // returned as text instead of reaching the caller.
    try {
        onSaved(*stored_);
    } catch (...) {
        const QString failure = exceptionText(std::current_exception(), QStringLiteral("unknown error"));
        qCWarning(lcApp).noquote() << "[MatchReportModal] after saving:" << failure;
        return failure;
    }
    return std::nullopt;
}

// Names the match and team from `report_`, so numbers changed in the editor but not saved do not
// appear in the question.
QString MatchReportModal::deleteQuestion() const
{
    return QStringLiteral("Delete match ") + report_.matchNumber + QStringLiteral(" report for team ")
        + report_.teamNumber + QStringLiteral("? This cannot be undone.");
}

} // namespace quorvel
