/*
 * Builds the quick view sheets that open from a shared chat embed, and fills in the one for match
 * and pit reports. Each show function makes a sheet, and openSheet gives it its first content with
 * rebuild() before handing it to BottomSheet. From then on the controller's changed signal runs
 * rebuild() again, which makes a fresh frame and calls the virtual build() to fill the header,
 * content and footer. Since all widgets are replaced each time, whatever must outlive a rebuild
 * belongs in the sheet object and not in its widgets.
 */
#include "widgets/chat/chat_quick_views.h"

#include "core/app_controller.h"
#include "logic/chat_quick_views.h"
#include "theme/app_theme.h"
#include "widgets/chat/chat_sheet_parts.h"
#include "widgets/chat/quick_view_parts.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/scouting/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The frame of the quick views, how they open, and the report quick view.
namespace quorvel {

// Leaves the sheet empty: build() is pure virtual here and the derived part does not exist yet, so
// the first rebuild() has to come from outside, once construction is done. Without a controller
// the sheet is never refreshed by itself and keeps what that first call built. The connection ends
// with whichever of the two objects goes first.
QuickViewSheet::QuickViewSheet(QuickViewContext context, ChatEmbed embed, QWidget *parent)
    : QWidget(parent)
    , context_(std::move(context))
    , embed_(std::move(embed))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (context_.controller)
        connect(context_.controller, &AppController::changed, this, &QuickViewSheet::rebuild);
}

// Null when no controller was given or when it has since been destroyed, because the context holds
// it in a QPointer; callers check before use.
AppController *QuickViewSheet::controller() const { return context_.controller.data(); }

void QuickViewSheet::rebuild()
{
    // Later, not now: the rebuild may come from a click inside the old content.
    if (body_) {
        // The old body stays a child of the sheet until the event loop deletes it, so it has to
        // leave the layout and be hidden now, or both bodies would share the space until then.
        layout()->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    layout()->addWidget(body_);
    auto *column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header and footer are bare layouts hung in the column, so the widgets that build() adds to
    // them become children of body_ and go away with it at the next rebuild.
    auto *header = new QVBoxLayout();
    header->setContentsMargins(20, 4, 16, 12);
    column->addLayout(header);
    column->addWidget(quickViewDivider(body_));

    auto *scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content gets a widget of its own inside the scroll area. That area is new each time too,
    // so a rebuild puts the reader back at the top.
    auto *inner = new QWidget(scroll);
    auto *content = new QVBoxLayout(inner);
    content->setContentsMargins(20, 16, 20, 8);
    content->setSpacing(0);
    scroll->setWidget(inner);
    // The stretch of 1 gives the scroll area the height left over, so the header and footer stay
    // in place while the content moves.
    column->addWidget(scroll, 1);

    auto *footer = new QVBoxLayout();
    footer->setContentsMargins(16, 0, 16, 16);
    column->addLayout(footer);

    build(header, content, footer);
    // Added after build() so that it lands below the last row and pushes short content to the top.
    content->addStretch(1);
    // A child made while its parent is already on screen stays hidden until it is shown, which is
    // the case on each rebuild of an open sheet.
    body_->show();
}

// The sheet closes before the form is asked for. Either half may be absent: outside a BottomSheet
// there is nothing to close, and an unset callback is skipped, since calling an empty
// std::function throws.
void QuickViewSheet::closeAndOpenScouting(std::optional<QString> teamNumber, std::optional<QString> matchNumber,
                                          bool isPit)
{
    if (BottomSheet *sheet = BottomSheet::of(this))
        sheet->closeWith();
    if (context_.openScoutingForm)
        context_.openScoutingForm(std::move(teamNumber), std::move(matchNumber), isPit);
}

namespace {

BottomSheet *openSheet(QWidget *context, QuickViewSheet *sheet, double initial, double min, double max)
{
    sheet->rebuild();
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.initialSize = initial;
    options.minSize = min;
    options.maxSize = max;
    options.cornerRadius = 20;
    return BottomSheet::open(context, sheet, options);
}

// Closes both kinds of report. Empty notes drop their heading as well, and a scout name that is
// absent or empty adds neither line nor gap.
void addNotesAndScout(QVBoxLayout *content, QWidget *parent, const QString &notes,
                      const std::optional<QString> &scoutName)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    if (!notes.isEmpty()) {
        content->addWidget(new SectionLabel(QStringLiteral("Notes"), parent));
        content->addWidget(quickViewOutsideText(notes, 13, QFont::Normal, scheme.onSurface, ElidedLabel::kAllLines, parent));
    }
    if (scoutName && !scoutName->isEmpty()) {
        content->addSpacing(12);
        content->addWidget(
            quickViewOutsideText(QStringLiteral("Scouted by ") + *scoutName, 11, QFont::Normal, scheme.onSurfaceVariant, 1,
                                 parent));
    }
}

// The match label and score come from the view itself and show in either case; the sections below
// need the full report. Without one, a status row takes their place and the function returns
// before anything reads the report.
void buildMatchContent(QVBoxLayout *content, QWidget *parent, const ReportQuickView &view)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    content->addWidget(infoRow(QStringLiteral("Match"), view.matchLabel, parent));
    if (view.score)
        content->addWidget(infoRow(QStringLiteral("Score"), *view.score, parent));
    if (!view.matchReport) {
        content->addWidget(infoRow(QStringLiteral("Status"), QStringLiteral("Full data not synced locally"), parent));
        content->addSpacing(8);
        return;
    }
    const ScoutingReport &r = *view.matchReport;
    content->addWidget(new SectionLabel(QStringLiteral("Auto"), parent));
    content->addWidget(infoRow(QStringLiteral("Fuel Scored"), QString::number(r.autoFuelScored), parent));
    content->addWidget(infoRow(QStringLiteral("Tower Level"), QString::number(r.autoTowerLevel), parent));
    content->addWidget(infoRow(QStringLiteral("Auto Success"), r.autoSuccessful ? QStringLiteral("Yes") : QStringLiteral("No"), parent));
    content->addWidget(new SectionLabel(QStringLiteral("Teleop"), parent));
    content->addWidget(infoRow(QStringLiteral("Fuel Scored"), QString::number(r.teleopFuelScored), parent));
    content->addWidget(infoRow(QStringLiteral("Tower Level"), QString::number(r.teleopTowerLevel), parent));
    content->addWidget(new SectionLabel(QStringLiteral("Ratings"), parent));
    content->addWidget(starRow(QStringLiteral("Defense"), r.defenseRating, parent));
    content->addWidget(starRow(QStringLiteral("Driver Skill"), r.driverSkillRating, parent));
    if (r.disabled) {
        content->addSpacing(8);
        auto *box = new QWidget(parent);
        // The style rule is tied to this name so that the background and rounding stay on the box
        // and do not pass to the icon and text inside it.
        box->setObjectName(QStringLiteral("disabledBox"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#disabledBox { background: %1; border-radius: 8px; }")
                               .arg(scheme.errorContainer.name()));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(10, 8, 10, 8);
        auto *icon = new QLabel(box);
        icon->setPixmap(Icons::pixmap(QStringLiteral("warning"), 16, scheme.onErrorContainer));
        row->addWidget(icon);
        row->addWidget(quickViewText(QStringLiteral("Robot was disabled"), 12, QFont::Normal, scheme.onErrorContainer, box), 1);
        content->addWidget(box);
    }
    addNotesAndScout(content, parent, r.notes, r.scoutName);
    content->addSpacing(8);
}

// Drivetrain and role come from the view, so they show even when the full pit report is absent;
// then a status row ends the content early. Empty text fields leave out their row instead of
// showing a label with no value.
void buildPitContent(QVBoxLayout *content, QWidget *parent, const ReportQuickView &view)
{
    if (!view.drivetrain.isEmpty())
        content->addWidget(infoRow(QStringLiteral("Drivetrain"), view.drivetrain, parent));
    if (!view.role.isEmpty())
        content->addWidget(infoRow(QStringLiteral("Role"), view.role, parent));
    if (!view.pitReport) {
        content->addWidget(infoRow(QStringLiteral("Status"), QStringLiteral("Full data not synced locally"), parent));
        content->addSpacing(8);
        return;
    }
    const PitScoutingReport &r = *view.pitReport;
    if (!r.intakeMechanism.isEmpty())
        content->addWidget(infoRow(QStringLiteral("Intake"), r.intakeMechanism, parent));
    content->addWidget(new SectionLabel(QStringLiteral("Climb"), parent));
    auto *chips = new QWidget(parent);
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    // All three levels are always listed, and the flag only changes how a chip looks, so a level
    // the robot cannot climb is still visible as such.
    chipRow->addWidget(climbChip(1, r.canClimbLevel1, chips));
    chipRow->addWidget(climbChip(2, r.canClimbLevel2, chips));
    chipRow->addWidget(climbChip(3, r.canClimbLevel3, chips));
    chipRow->addStretch(1);
    content->addWidget(chips);
    content->addWidget(new SectionLabel(QStringLiteral("Capabilities"), parent));
    // Shown out of five: a capability of 4 reads "4/5".
    content->addWidget(infoRow(QStringLiteral("Auto Capability"), QStringLiteral("%1/5").arg(r.autoCapability), parent));
    content->addWidget(infoRow(QStringLiteral("Est. Auto Fuel"), QString::number(r.estimatedAutoFuel), parent));
    content->addWidget(infoRow(QStringLiteral("Est. Teleop Fuel"), QString::number(r.estimatedTeleopFuel), parent));
    if (!r.traits.isEmpty()) {
        const ColorScheme &scheme = AppTheme::current().scheme;
        content->addWidget(new SectionLabel(QStringLiteral("Traits"), parent));
        auto *traits = new QWidget(parent);
        auto *flow = new FlowLayout(traits, 6, 4);
        for (const RobotTrait &trait : r.traits) {
            // A trait the catalogue does not know shows as the server named it: cut to the sheet.
            auto *chip = new QFrame(traits);
            // The same name on every chip is fine, since each chip carries its own style sheet;
            // the name keeps the fill on the frame and off the label within.
            chip->setObjectName(QStringLiteral("traitChipBox"));
            chip->setStyleSheet(QStringLiteral("#traitChipBox { background: %1; border-radius: 8px; }")
                                    .arg(scheme.secondaryContainer.name()));
            auto *inside = new QHBoxLayout(chip);
            inside->setContentsMargins(8, 3, 8, 3);
            ElidedLabel *text =
                quickViewOutsideText(traitChipText(trait), 11, QFont::Normal, scheme.onSecondaryContainer, 1, chip);
            text->setObjectName(QStringLiteral("traitChip"));
            inside->addWidget(text);
            flow->addWidget(chip);
        }
        content->addWidget(traits);
    }
    addNotesAndScout(content, parent, r.notes, r.scoutName);
    content->addSpacing(8);
}

} // namespace

ReportQuickViewSheet::ReportQuickViewSheet(QuickViewContext context, ChatEmbed embed, QWidget *parent)
    : QuickViewSheet(std::move(context), std::move(embed), parent)
{}

// Looks the embed up afresh in the controller's current reports, which is how a rebuild picks up a
// report that arrived meanwhile. With no controller it works from empty lists.
void ReportQuickViewSheet::build(QVBoxLayout *header, QVBoxLayout *content, QVBoxLayout *footer)
{
    AppController *app = controller();
    const ReportQuickView view = reportQuickView(embed(), app ? app->scoutingReports() : QList<ScoutingReport>(),
                                                 app ? app->pitReports() : QList<PitScoutingReport>());
    const ColorScheme &scheme = AppTheme::current().scheme;
    // The widget inside the scroll area. Rows are created as its children, while the header and
    // footer widgets start without a parent and get one when their layout is attached.
    QWidget *parent = content->parentWidget();
    auto *row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(quickViewIconBox(view.isMatch ? QStringLiteral("bar_chart") : QStringLiteral("build")));
    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(quickViewText(view.isMatch ? QStringLiteral("Match Report") : QStringLiteral("Pit Report"), 18,
                                    QFont::Bold, scheme.onSurface));
    titles->addWidget(quickViewText(QStringLiteral("Team ") + view.teamNumber, 13, QFont::DemiBold, scheme.primary));
    row->addLayout(titles, 1);
    header->addLayout(row);

    if (view.isMatch)
        buildMatchContent(content, parent, view);
    else
        buildPitContent(content, parent, view);

    QPushButton *open = makeButton(QStringLiteral("Open in Scouting"), ButtonVariant::filled);
    open->setObjectName(QStringLiteral("openInScouting"));
    open->setIcon(Icons::icon(QStringLiteral("open_in_new"), scheme.onPrimary));
    open->setMinimumHeight(44);
    // The view is captured by copy because the local one is gone by the time of a click. A rebuild
    // makes a new button with a newer copy. A match passes its snapshot number; a pit report has
    // no match, so it passes nullopt and true for isPit.
    connect(open, &QPushButton::clicked, this, [this, view] {
        if (view.isMatch)
            closeAndOpenScouting(view.teamNumber, view.snapshotMatchNumber, false);
        else
            closeAndOpenScouting(view.teamNumber, std::nullopt, true);
    });
    footer->addWidget(open);
}

// The new sheet has no parent until it is opened. It keeps its own copy of the embed, so the
// caller's may go away after the call.
BottomSheet *showReportQuickView(QWidget *context, QuickViewContext quickView, const ChatEmbed &embed)
{
    return openSheet(context, new ReportQuickViewSheet(std::move(quickView), embed), 0.60, 0.35, 0.92);
}

BottomSheet *showEventQuickView(QWidget *context, QuickViewContext quickView, const ChatEmbed &embed)
{
    return openSheet(context, new EventQuickViewSheet(std::move(quickView), embed), 0.55, 0.35, 0.85);
}

BottomSheet *showTeamRefQuickView(QWidget *context, QuickViewContext quickView, const ChatEmbed &embed)
{
    return openSheet(context, new TeamRefQuickViewSheet(std::move(quickView), embed), 0.50, 0.30, 0.85);
}

} // namespace quorvel
