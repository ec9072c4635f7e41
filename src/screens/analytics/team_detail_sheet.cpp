/*
 * Turns one team's statistics into a scrollable column of widgets and opens it in a bottom sheet.
 * showTeamDetail calls makeTeamDetailContent, which stacks the header, the figure grids and the
 * rating bars, then adds programs, traits and the pit note where the statistics call for them. The
 * helpers in the unnamed namespace each build one piece from values passed in and share no state
 * beyond the current theme. Figures and colours are read once while building, so an open sheet
 * keeps the numbers it was opened with.
 */
#include "screens/analytics/team_detail_sheet.h"

#include "logic/analytics_colours.h"
#include "logic/analytics_overview.h"
#include "logic/shown_numbers.h"
#include "models/robot_trait_templates.h"
#include "screens/analytics/analytics_widgets.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// One column of a detailGrid. The value arrives as finished text, so rounding and units are
// settled where the cell is listed and the grid can mix averages, levels and percentages.
struct StatCell {
    QString label;
    QString value;
    QColor colour;
};


// Returns the row without placing it: the caller adds it to its own layout. The icon is drawn in
// the primary colour at this moment, so a theme change later does not reach it.
QWidget *sectionHeader(const QString &title, const QString &icon, QWidget *parent)
{
    const QColor primary = AppTheme::current().scheme.primary;
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 14, 0, 4);
    layout->setSpacing(8);
    auto *mark = new QLabel(row);
    mark->setPixmap(Icons::pixmap(icon, 18, primary));
    layout->addWidget(mark);
    QLabel *text = styledLabel(title, TextStyle::titleMedium, QFont::Bold, primary, row);
    text->setObjectName(QStringLiteral("sectionTitle"));
    // The title takes all the spare width, which keeps the icon beside it at the left edge.
    layout->addWidget(text, 1);
    return row;
}

// Lays the cells side by side in list order, the value above its label. Nothing here limits their
// number; a further cell just makes each column narrower.
QWidget *detailGrid(const QList<StatCell> &cells, QWidget *parent)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("detailGrid"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The rule names the box by its object name because a style sheet also reaches child widgets:
    // without the selector each label inside would get the background and round corners too.
    box->setStyleSheet(QStringLiteral("#detailGrid { background: %1; border-radius: 12px; }")
                           .arg(cssColor(faded(scheme.surfaceContainerHighest, 0.4))));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 12, 8, 12);
    for (const StatCell &cell : cells) {
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        QLabel *value = styledLabel(cell.value, TextStyle::titleLarge, QFont::Bold, cell.colour, box);
        value->setObjectName(QStringLiteral("statValue"));
        value->setAlignment(Qt::AlignCenter);
        column->addWidget(value);
        QLabel *label = styledLabel(cell.label, TextStyle::labelSmall, QFont::Normal, scheme.onSurfaceVariant, box);
        label->setObjectName(QStringLiteral("statLabel"));
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        // Equal stretch shares out the spare width evenly, so a long value in one column does not
        // claim it all.
        row->addLayout(column, 1);
    }
    return box;
}

// The bar and the text at its right are separate inputs: value is on a scale of 5 and only sets
// the fill, while rightText is shown as given. That lets the reliability row print a percentage
// beside the same kind of bar.
QWidget *ratingBar(const QString &label, const QColor &colour, double value, const QString &rightText, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("ratingBar"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(10);
    QLabel *name = styledLabel(label, TextStyle::body, QFont::Normal, QColor(), row);
    // This fixed width and the one of the right-hand text make the bars in successive rows start
    // and end at the same x, so their lengths can be compared by eye.
    name->setFixedWidth(96);
    layout->addWidget(name);
    // The division turns the 5-point scale into a fraction: 3.5 fills 3.5 / 5 = 0.7 of the bar.
    // The track behind it is the same colour, much fainter.
    layout->addWidget(new FillBar(value / 5.0, colour, faded(colour, 0.12), row), 1);
    QLabel *text = styledLabel(rightText, TextStyle::bodySmall, QFont::DemiBold, QColor(), row);
    text->setObjectName(QStringLiteral("ratingText"));
    text->setFixedWidth(56);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(text);
    return row;
}

QString outOfFive(double value) { return fixedText(value, 1) + QStringLiteral(" / ") + QStringLiteral("5"); }

// Title, pills and score square. The rank is printed exactly as passed, so the caller must count
// from 1 for the first team to read "Ranked #1".
QWidget *header(const TeamStats &stats, qsizetype rank, bool isMine, QWidget *parent)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout;
    left->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    QLabel *title = styledLabel(QStringLiteral("Team ") + stats.teamNumber, TextStyle::titleLarge, QFont::Bold,
                                QColor(), box);
    title->setObjectName(QStringLiteral("teamDetailTitle"));
    titleRow->addWidget(title);
    if (isMine) {
        QLabel *you = smallPill(QStringLiteral("You"), faded(scheme.primary, 0.15), scheme.primary, box);
        you->setObjectName(QStringLiteral("youPill"));
        titleRow->addWidget(you);
    }
    // The stretch swallows the rest of the row, so the "You" pill stays next to the title instead
    // of drifting to the right.
    titleRow->addStretch(1);
    left->addLayout(titleRow);
    auto *pills = new QHBoxLayout;
    pills->setSpacing(6);
    QLabel *ranked = smallPill(QStringLiteral("Ranked #") + QString::number(rank), scheme.surfaceContainerHigh,
                               scheme.onSurface, box);
    ranked->setObjectName(QStringLiteral("rankedChip"));
    pills->addWidget(ranked);
    // A role or drivetrain that was not reported leaves no pill at all, rather than an empty
    // coloured one.
    if (!stats.preferredRole.isEmpty())
        pills->addWidget(cutPill(analytics::capitalised(stats.preferredRole), scheme.secondaryContainer,
                                 scheme.onSecondaryContainer, box));
    if (!stats.drivetrainType.isEmpty())
        pills->addWidget(cutPill(stats.drivetrainType, scheme.tertiaryContainer, scheme.onTertiaryContainer, box));
    pills->addStretch(1);
    left->addLayout(pills);
    row->addLayout(left, 1);

    auto *score = new QFrame(box);
    score->setObjectName(QStringLiteral("scoreSquare"));
    score->setAttribute(Qt::WA_StyledBackground);
    score->setStyleSheet(QStringLiteral("#scoreSquare { background: %1; border-radius: 12px; }")
                             .arg(cssColor(faded(scheme.primaryContainer, 0.5))));
    // The square keeps its size whatever the score is, and the left column, the only part with
    // stretch, gets the remaining width.
    score->setFixedSize(72, 64);
    auto *scoreColumn = new QVBoxLayout(score);
    scoreColumn->setSpacing(0);
    // The square shows the expected score without decimals; the Scoring grid shows the same figure
    // with one.
    QLabel *points = styledLabel(fixedText(stats.expectedScore, 0), TextStyle::titleLarge, QFont::Bold,
                                 scheme.primary, score);
    points->setAlignment(Qt::AlignCenter);
    scoreColumn->addWidget(points);
    QLabel *unit = styledLabel(QStringLiteral("pts"), TextStyle::labelSmall, QFont::Normal, scheme.primary, score);
    unit->setAlignment(Qt::AlignCenter);
    scoreColumn->addWidget(unit);
    row->addWidget(score, 0, Qt::AlignTop);
    return box;
}

// Goes through the programs twice, first for red and then for blue, so they come out grouped
// whatever order the list has, and in list order within a group. With programs blue, red, blue the
// red group gets number 1 and the blue group 1 and 2. The section title is added before any
// program is looked at, so the caller checks for an empty list.
void addAutoPrograms(const TeamStats &stats, QVBoxLayout *layout, QWidget *parent)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    layout->addWidget(sectionHeader(QStringLiteral("Autonomous Programs"), QStringLiteral("route"), parent));
    for (const QString &colourName : {QStringLiteral("red"), QStringLiteral("blue")}) {
        const QColor colour = argb(colourName == QLatin1String("red") ? analytics::kAllianceRed : analytics::kAllianceBlue);
        // Starts again for each alliance. It is both the number on the badge and the sign that the
        // heading has not been made yet.
        int number = 0;
        for (const AutoProgram &program : stats.autoPrograms) {
            if (program.alliance != colourName)
                continue;
            // The heading waits for the first program of its alliance, so an alliance without
            // programs leaves no bare heading behind.
            if (number == 0) {
                auto *heading = new QHBoxLayout;
                auto *mark = new QFrame(parent);
                mark->setFixedSize(4, 16);
                mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(cssColor(colour)));
                heading->addWidget(mark);
                QLabel *name = styledLabel(analytics::capitalised(colourName) + QStringLiteral(" Alliance"),
                                           TextStyle::body, QFont::Bold, colour, parent);
                name->setObjectName(QStringLiteral("allianceHeading"));
                heading->addWidget(name, 1);
                layout->addLayout(heading);
            }
            ++number;
            auto *row = new QHBoxLayout;
            row->setSpacing(10);
            QLabel *badge = styledLabel(QString::number(number), TextStyle::labelSmall, QFont::Bold, colour, parent);
            badge->setAlignment(Qt::AlignCenter);
            badge->setFixedSize(22, 22);
            badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(cssColor(faded(colour, 0.12))));
            row->addWidget(badge);
            // The second argument is the fallback: a target without an entry in the label table
            // shows its stored name instead of a blank.
            const QString target = autoProgramTargetLabels().value(program.target, program.target);
            QLabel *targetLabel = styledLabel(target, TextStyle::body, QFont::Normal, QColor(), parent);
            targetLabel->setObjectName(QStringLiteral("programTarget"));
            row->addWidget(targetLabel, 1);
            row->addWidget(styledLabel(QStringLiteral("Pos ") + QString::number(program.startingPosition),
                                       TextStyle::bodySmall, QFont::Normal, scheme.onSurfaceVariant, parent));
            layout->addLayout(row);
        }
    }
}

// One chip per trait, in the order of the list. As with the programs, the title is added
// unconditionally and the caller skips the call when there are no traits.
void addTraits(const TeamStats &stats, QVBoxLayout *layout, QWidget *parent)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    layout->addWidget(sectionHeader(QStringLiteral("Traits"), QStringLiteral("label"), parent));
    auto *chips = new QWidget(parent);
    auto *flow = new FlowLayout(chips, 6, 6);
    for (const RobotTrait &trait : stats.traits) {
        const std::optional<RobotTraitTemplate> entry = findRobotTraitTemplate(trait.templateId);
        auto *chip = new QFrame(chips);
        chip->setObjectName(QStringLiteral("traitChip"));
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(QStringLiteral("#traitChip { background: %1; border-radius: 8px; }")
                                .arg(cssColor(scheme.surfaceContainerHigh)));
        auto *chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(8, 4, 8, 4);
        // No layout spacing here, because the two blanks appended to the label below make the gap
        // between name and value.
        chipRow->setSpacing(0);
        // A trait the catalogue does not know shows as a report named it: cut to the sheet.
        ElidedLabel *label = cutLabel((entry ? entry->label : trait.templateId) + QStringLiteral("  "),
                                      TextStyle::bodySmall, QFont::Normal, scheme.onSurfaceVariant, chip);
        label->setObjectName(QStringLiteral("traitLabel"));
        chipRow->addWidget(label);
        ElidedLabel *value = cutLabel(trait.value, TextStyle::bodySmall, QFont::DemiBold, scheme.primary, chip);
        value->setObjectName(QStringLiteral("traitValue"));
        chipRow->addWidget(value);
        flow->addWidget(chip);
    }
    layout->addWidget(chips);
}

} // namespace

// The returned scroll area has no parent, so whoever calls this must give it one or delete it. The
// widgets below it hang on inner and go with it.
QWidget *makeTeamDetailContent(const TeamStats &stats, qsizetype rank, bool isMine)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("analyticsTeamDetail"));
    // Makes the inner widget follow the width of the scroll area, so the grids and bars stretch
    // with the sheet and the note has a width to wrap at.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(20, 4, 20, 32);
    layout->setSpacing(6);

    layout->addWidget(header(stats, rank, isMine, inner));

    // A scheme may carry no valid tertiary colour. Its secondary then steps in, and "Teleop Avg"
    // and "Fuel Total" share one colour.
    const QColor tertiary = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
    layout->addWidget(sectionHeader(QStringLiteral("Scoring"), QStringLiteral("bar_chart"), inner));
    layout->addWidget(detailGrid({{QStringLiteral("Auto Avg"), fixedText(stats.avgAutoFuel, 1), scheme.primary},
                                  {QStringLiteral("Teleop Avg"), fixedText(stats.avgTeleopFuel, 1), scheme.secondary},
                                  {QStringLiteral("Fuel Total"), fixedText(stats.avgTotalFuel, 1), tertiary},
                                  {QStringLiteral("Total Score"), fixedText(stats.expectedScore, 1), scheme.error}},
                                 inner));

    layout->addWidget(sectionHeader(QStringLiteral("Endgame / Climb"), QStringLiteral("vertical_align_top"), inner));
    // The average level is shown with two decimals, but its colour is picked by whole level, hence
    // the conversion by wholeNumber. The success rate is a fraction, and the percent sign is added
    // here.
    layout->addWidget(detailGrid(
        {{QStringLiteral("Max Level"), QStringLiteral("L") + QString::number(stats.maxClimbLevel),
          argb(analytics::climbLevelColour(stats.maxClimbLevel))},
         {QStringLiteral("Avg Level"), fixedText(stats.avgClimbLevel, 2),
          argb(analytics::climbLevelColour(wholeNumber(stats.avgClimbLevel)))},
         {QStringLiteral("Success Rate"), percentText(stats.climbRate) + QStringLiteral("%"),
          argb(analytics::qualityColour(stats.climbRate))},
         {QStringLiteral("Matches"), QString::number(stats.matchCount), scheme.onSurfaceVariant}},
        inner));

    layout->addWidget(sectionHeader(QStringLiteral("Performance Ratings"), QStringLiteral("speed"), inner));
    layout->addWidget(ratingBar(QStringLiteral("Defense"), argb(analytics::kBlue), stats.avgDefense,
                                outOfFive(stats.avgDefense), inner));
    layout->addWidget(ratingBar(QStringLiteral("Driver Skill"), argb(analytics::kPurple), stats.avgDriverSkill,
                                outOfFive(stats.avgDriverSkill), inner));
    // Reliability is the share of matches without being disabled, brought to the bars' scale of 5.
    // A disable rate of 0.1 gives 5 * 0.9 = 4.5, which ratingBar divides back to a fill of 0.9,
    // next to 90%. The colour is chosen from the disable rate itself, not from its complement.
    layout->addWidget(ratingBar(QStringLiteral("Reliability"), argb(analytics::reliabilityColour(stats.disableRate)),
                                5 * (1 - stats.disableRate), percentText(1 - stats.disableRate) + QStringLiteral("%"),
                                inner));

    if (!stats.autoPrograms.isEmpty())
        addAutoPrograms(stats, layout, inner);
    if (!stats.traits.isEmpty())
        addTraits(stats, layout, inner);
    // Without a single match the averages above cannot come from play, so the note tells the
    // reader where they do come from.
    if (stats.matchCount == 0) {
        auto *note = new QFrame(inner);
        note->setObjectName(QStringLiteral("pitOnlyNote"));
        note->setAttribute(Qt::WA_StyledBackground);
        note->setStyleSheet(QStringLiteral("#pitOnlyNote { background: %1; border-radius: 10px; }")
                                .arg(cssColor(faded(scheme.tertiaryContainer, 0.6))));
        auto *row = new QHBoxLayout(note);
        row->setContentsMargins(12, 10, 12, 10);
        auto *icon = new QLabel(note);
        icon->setPixmap(Icons::pixmap(QStringLiteral("info_outline"), 18, scheme.onTertiaryContainer));
        row->addWidget(icon, 0, Qt::AlignTop);
        QLabel *text = styledLabel(QStringLiteral("No match data yet — averages estimated from pit report."),
                                   TextStyle::bodySmall, QFont::Normal, scheme.onTertiaryContainer, note);
        text->setObjectName(QStringLiteral("pitOnlyText"));
        // The sentence is longer than a narrow sheet; without wrapping it would force the whole
        // content wider.
        text->setWordWrap(true);
        row->addWidget(text, 1);
        layout->addSpacing(12);
        layout->addWidget(note);
    }
    // When the content is shorter than the sheet, the resizable inner widget is stretched to fill
    // it. This takes up the extra height, so the sections stay packed at the top.
    layout->addStretch(1);
    // Done last, once the layout is in place and filled. The scroll area owns inner from here on.
    scroll->setWidget(inner);
    return scroll;
}

// Builds the content first and hands it, still without a parent, to the sheet. The opening size of
// 0.92 must stay within the minimum and maximum set beside it.
BottomSheet *showTeamDetail(QWidget *context, const TeamStats &stats, qsizetype rank, bool isMine)
{
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.initialSize = 0.92;
    options.minSize = 0.5;
    options.maxSize = 0.95;
    return BottomSheet::open(context, makeTeamDetailContent(stats, rank, isMine), options);
}

} // namespace quorvel
