/*
 * Shows one stored pit report as a read-only page and supplies the editor with which it can be
 * changed. The page is assembled from top to bottom out of small cards, with headings for optional
 * texts left out when those are empty. The modal class plugs into the shared sheet: the base asks
 * it for a view at once, for an editor when editing is first needed, and for the edited report
 * when saving. The stored report stays unchanged here, so it serves as the source for the view,
 * for resetting the editor and for building the saved version.
 */
#include "screens/scouting/pit_report_modal.h"

#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "logic/pit_forms.h"
#include "screens/scouting/report_sheet_parts.h"
#include "theme/app_theme.h"
#include "widgets/kit/card.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/pit_inputs_editor.h"
#include "widgets/scouting/report_pieces.h"
#include "widgets/scouting/scouting_controls.h"
#include "widgets/scouting/traits_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QString orDash(const QString &text) { return text.isEmpty() ? QStringLiteral("—") : text; }

// Plain name() drops the alpha, so the HexArgb form is needed to carry a translucent colour into a
// style sheet.
QString argb(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c.name(QColor::HexArgb);
}

// An invalid colour, such as a default QColor(), selects the neutral surface. A valid one is used
// at 12 percent opacity, which leaves the text readable on a light wash of the tint.
QWidget *tintedText(const QString &text, const QColor &tint, QWidget *parent)
{
    QColor background = scheme().surfaceContainerHigh;
    if (tint.isValid()) {
        background = tint;
        background.setAlphaF(0.12);
    }
    return noteBox(text, background, QStringLiteral("tintedText"), parent);
}

// Anything other than exactly "red" is drawn as blue, in both the colour and the flag, so an empty
// alliance also appears as Blue. The index counts from zero and is shown from one: index 0 becomes
// "Program 1".
QWidget *programView(const AutoProgram &program, int index, QWidget *parent)
{
    const QColor color = program.alliance == QLatin1String("red") ? redAllianceColor() : blueAllianceColor();
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("programView"));
    // The selector names this object because QLabel derives from QFrame: a bare QFrame rule would
    // also give the labels inside the card a background and a left border.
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
    // At most one flag appears, and staying in the zone wins: a program that does not leave shows
    // "Stays in zone" even if crossesMidline is set. One that leaves without crossing gets no
    // flag.
    if (!program.leavesStartZone)
        column->addWidget(autoFlag(QStringLiteral("Stays in zone"), QColor(0x757575), card));
    else if (program.crossesMidline)
        column->addWidget(autoFlag(QStringLiteral("Crosses midline"), QColor(0xEF6C00), card));
    if (!program.notes.isEmpty()) {
        auto *notes = new ElidedLabel(program.notes, ElidedLabel::kAllLines, card);
        QFont italic = textFont(TextStyle::bodySmall);
        italic.setItalic(true);
        notes->setFont(italic);
        notes->setColor(scheme().onSurfaceVariant);
        column->addWidget(notes);
    }
    return card;
}

} // namespace

// Builds a snapshot: the widgets get their values now and do not follow later changes of the
// report. The caller owns the page through the parent.
QWidget *pitReportView(const PitScoutingReport &report, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("pitReportView"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(6);
    auto *chips = new QHBoxLayout;
    chips->addWidget(
        reportMetaChip(QStringLiteral("person"), report.scoutName.value_or(QStringLiteral("—")), view, true));
    chips->addWidget(
        reportMetaChip(QStringLiteral("calendar_today"), shortUsDate(report.timestamp.toQDateTime()), view));
    chips->addStretch(1);
    layout->addLayout(chips);

    // Puts two cards side by side with equal stretch, so they share the width evenly. The pointers
    // are captured by value, and the cards must already have the view as parent.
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
    // Works on a copy, so the stored role keeps its spelling: "defense" is shown as "Defense". The
    // empty check is needed because there is no first character to replace, and an empty role then
    // falls through to the dash.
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
    // The heading above is added even when the list is empty; the loop then adds no cards below
    // it.
    for (int i = 0; i < report.autoPrograms.size(); ++i)
        layout->addWidget(programView(report.autoPrograms.at(i), i, view));
    if (!report.traits.isEmpty()) {
        layout->addWidget(reportSectionLabel(QStringLiteral("Traits"), view));
        layout->addWidget(new TraitsReadView(report.traits, view));
    }
    // The optional is tested before it is dereferenced, and an empty string is treated like a
    // missing one, so no heading stands above an empty box.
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
    // Takes up spare height, so a short report stays at the top instead of having its rows spread
    // apart.
    layout->addStretch(1);
    return view;
}

PitReportModal::PitReportModal(PitScoutingReport report, AppController &controller, QWidget *parent)
    : ReportSheetBase(controller,
                      {QStringLiteral("Saving Pit Report"), QStringLiteral("Failed to save pit report: "),
                       QStringLiteral("[PitReportModal]")},
                      parent)
    , report_(std::move(report))
{
    setObjectName(QStringLiteral("pitReportModal"));
    // Reads report_ and not the parameter, which has been moved from by now. The sheet has to be
    // built before setEditing, which works on the pages and action rows created here.
    buildSheet(QStringLiteral("Pit — Team ") + report_.teamNumber, [this](QWidget *parent) { return pitReportView(report_, parent); }, {},
               controller.refusedReason(ReportKind::pit, report_.id));
    setEditing(false);
}

// The pointer is stored before resetInputs, which fills the editor through it. The base class
// calls this once, when the edit page is first needed.
QWidget *PitReportModal::buildEditor(QWidget *parent)
{
    editor_ = new PitInputsEditor(true, parent);
    resetInputs();
    return editor_;
}

void PitReportModal::resetInputs()
{
    editor_->setInputs(pitInputsOf(report_));
    // Read back from the editor instead of kept from pitInputsOf, so any adjustment the editor
    // makes while showing the values does not count as an edit.
    shown_ = editor_->inputs();
}

// A null editor means that the edit page was never opened, so there can be nothing unsaved.
bool PitReportModal::hasUnsavedEdits() const { return editor_ && editor_->inputs() != shown_; }

// Goes through editor(), which builds the edit page if needed, so the inputs can be read in view
// mode too. The empty first member says that no match report is involved, and false marks the
// report as an existing one to be updated.
ReportSheetBase::Edits PitReportModal::edits()
{
    return {std::nullopt, savedPitReport(report_, editor()->inputs()), false};
}

QString PitReportModal::deleteQuestion() const
{
    return QStringLiteral("Delete pit report for team ") + report_.teamNumber
        + QStringLiteral("? This cannot be undone.");
}

} // namespace quorvel
