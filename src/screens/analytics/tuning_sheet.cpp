/*
 * Lets a user replace a team's scoring, driver skill, climb level and auto program with chosen
 * values, in one section of controls per team. A control writes into the sheet's own copy of the
 * overrides through get(), then the section reports that team's override to the owner through
 * notify() and redraws itself. A field without a value stands for the team's own statistics, so a
 * reset empties the field instead of storing the average in it.
 */
#include "screens/analytics/tuning_sheet.h"

#include "logic/prediction_view.h"
#include "logic/shown_numbers.h"
#include "screens/analytics/hue_parts.h"
#include "theme/color_scheme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"
#include "widgets/kit/wheel_guard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <optional>

namespace quorvel {

namespace {

QColor side(bool red) { return hueColor(red ? Hue::allianceRed : Hue::allianceBlue); }

// Marks something as overridden. Made once per field and once per section head; refresh() only
// shows or hides it.
QLabel *dot(QWidget *parent)
{
    auto *d = new QLabel(parent);
    d->setObjectName(QStringLiteral("setDot"));
    d->setFixedSize(7, 7);
    d->setStyleSheet(QStringLiteral("QLabel#setDot { background: %1; border-radius: 3px; }")
                         .arg(cssColor(analyticsScheme().primary)));
    return d;
}

QToolButton *resetIcon(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("resetField"));
    b->setAutoRaise(true);
    b->setIcon(Icons::icon(QStringLiteral("restart_alt"), analyticsScheme().primary));
    b->setFixedSize(24, 24);
    return b;
}

// A small curved chip: primary tint, border and text when highlighted, muted otherwise.
QPushButton *tuneChip(const QString &label, QWidget *parent)
{
    auto *chip = new QPushButton(literalButtonText(label), parent);
    chip->setObjectName(QStringLiteral("tuneChip"));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setProperty("label", label);
    chip->setMinimumHeight(28); // a row of chips never squeezes them below their text
    return chip;
}

// Records the look in the "highlighted" property as well as painting it; paintChipOnce compares
// against that property, so a chip painted in some other way would leave the two out of step.
void paintChip(QPushButton *chip, bool highlighted)
{
    const ColorScheme &cs = analyticsScheme();
    const QColor ink = highlighted ? cs.primary : cs.onSurfaceVariant;
    chip->setProperty("highlighted", highlighted);
    chip->setStyleSheet(QStringLiteral("QPushButton#tuneChip { background: %1; border: 1px solid %2; color: %3;"
                                       " border-radius: 8px; padding: 3px 10px; min-height: 18px; }")
                            .arg(cssColor(highlighted ? withOpacity(cs.primary, 0.14) : cs.surfaceContainerHigh),
                                 cssColor(highlighted ? cs.primary : cs.outlineVariant), cssColor(ink)));
}

// The handle's negative margin lets it stand out of the groove: 4 px of groove plus 6 px above and
// below gives 16 px, equal to its width, so the radius of 8 makes it a circle.
void paintSlider(QSlider *slider, bool set)
{
    const ColorScheme &cs = analyticsScheme();
    const QColor active = set ? cs.primary : cs.outline;
    slider->setStyleSheet(QStringLiteral("QSlider::groove:horizontal { height: 4px; background: %2; border-radius: 2px; }"
                                         "QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }"
                                         "QSlider::handle:horizontal { background: %1; border-radius: 8px; width: 16px;"
                                         " margin: -6px 0; }")
                              .arg(cssColor(active), cssColor(cs.surfaceContainerHighest)));
}

// The label of a set field in the primary colour; style sheets are applied only on a change.
void markLabel(QLabel *label, bool set)
{
    // A label that was never marked has no such property, so the first call sets a colour even
    // when the field is not set.
    const QVariant was = label->property("marked");
    if (was.isValid() && was.toBool() == set)
        return;
    label->setProperty("marked", set);
    const ColorScheme &cs = analyticsScheme();
    setTextColor(label, set ? cs.primary : cs.onSurface);
}

// The widgets of one slider row and the scale behind it. The slider itself holds whole positions
// from 0; the value shown is min + position * step.
struct SliderParts {
    QLabel *dot = nullptr;
    QLabel *label = nullptr;
    QLabel *value = nullptr;
    QToolButton *reset = nullptr;
    QSlider *slider = nullptr;
    double min = 0;
    double step = 1;
};

} // namespace

// One team's controls; refresh() redraws them from the team's override without rebuilding, so a
// slider being dragged stays under the pointer.
class TuningSection : public QFrame {
public:
    // The section keeps a way to fetch the override, not a reference to it, so it does not depend
    // on an entry staying in place while the sheet inserts others. Both callbacks must be
    // callable, as they are called without a check.
    TuningSection(TuningSheet *sheet, const TunedTeam &team, std::function<TeamOverride &()> get,
                  std::function<void()> notify)
        : QFrame(sheet)
        , team_(team)
        , get_(std::move(get))
        , notify_(std::move(notify))
    {
        const ColorScheme &cs = analyticsScheme();
        const QColor color = side(team.red);
        setObjectName(QStringLiteral("tuningSection"));
        setProperty("teamNumber", team.stats.teamNumber);
        tintFrame(this, withOpacity(color, 0.04), withOpacity(color, 0.35), 12);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 12);
        column->setSpacing(10);

        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        auto *bar = new QFrame(this);
        bar->setFixedSize(4, 18);
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(cssColor(color)));
        head->addWidget(bar);
        head->addWidget(styledLabel(QStringLiteral("Team ") + team.stats.teamNumber, TextStyle::body, QFont::Bold,
                                    QColor(), this));
        QLabel *tag = styledLabel(team.red ? QStringLiteral("RED") : QStringLiteral("BLUE"), TextStyle::labelSmall,
                                  QFont::Bold, color, this);
        tag->setObjectName(QStringLiteral("sideTag"));
        tag->setStyleSheet(QStringLiteral("QLabel#sideTag { background: %1; border-radius: 6px; padding: 1px 6px; }")
                               .arg(cssColor(withOpacity(color, 0.14))));
        head->addWidget(tag);
        headDot_ = dot(this);
        head->addWidget(headDot_);
        head->addStretch();
        resetTeam_ = makeButton(QStringLiteral("Reset"), ButtonVariant::text, this);
        resetTeam_->setObjectName(QStringLiteral("resetTeam"));
        connect(resetTeam_, &QPushButton::clicked, this, [this] {
            get_().clearAll();
            changed();
        });
        head->addWidget(resetTeam_);
        column->addLayout(head);

        const TeamStats &t = team.stats;
        // The order counts: places 0, 1 and 2 are auto, teleop and driver skill here, in
        // addSlider's index and in the arrays of refresh(). The first two move in steps of 1, the
        // last in steps of (5 - 1) / 8 = 0.5.
        sliders_[0] = addSlider(column, QStringLiteral("Auto scoring"), 0, 50, 50);
        sliders_[1] = addSlider(column, QStringLiteral("Teleop scoring"), 0, 120, 120);
        sliders_[2] = addSlider(column, QStringLiteral("Driver skill"), 1, 5, 8);
        Q_UNUSED(t);

        // Climb level.
        auto *climbHead = new QHBoxLayout;
        climbHead->setSpacing(6);
        climbDot_ = dot(this);
        climbHead->addWidget(climbDot_);
        climbLabel_ = styledLabel(QStringLiteral("Climb level"), TextStyle::bodySmall, QFont::DemiBold, QColor(), this);
        climbHead->addWidget(climbLabel_);
        climbHint_ = styledLabel(QString(), TextStyle::labelSmall, QFont::Normal, cs.onSurfaceVariant, this);
        climbHint_->setObjectName(QStringLiteral("climbHint"));
        climbHead->addWidget(climbHint_);
        climbHead->addStretch();
        climbReset_ = resetIcon(this);
        connect(climbReset_, &QToolButton::clicked, this, [this] {
            get_().climbLevel.reset();
            changed();
        });
        climbHead->addWidget(climbReset_);
        const QStringList levels{QStringLiteral("None"), QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3")};
        for (int level = 0; level < 4; ++level) {
            QPushButton *chip = tuneChip(levels[level], this);
            // The level is captured by value because the loop variable is gone by the time of a
            // click. It doubles as the chip's place in climbChips_, which refresh() compares with
            // the stored level.
            connect(chip, &QPushButton::clicked, this, [this, level] {
                tapClimbLevel(get_(), level);
                changed();
            });
            climbHead->addWidget(chip);
            climbChips_.append(chip);
        }
        column->addLayout(climbHead);

        // Autonomous program, only for a team that has programs.
        if (!t.autoPrograms.isEmpty()) {
            auto *progHead = new QHBoxLayout;
            progHead->setSpacing(6);
            programDot_ = dot(this);
            progHead->addWidget(programDot_);
            programLabel_ =
                styledLabel(QStringLiteral("Auto program"), TextStyle::bodySmall, QFont::DemiBold, QColor(), this);
            progHead->addWidget(programLabel_);
            progHead->addStretch();
            programReset_ = resetIcon(this);
            connect(programReset_, &QToolButton::clicked, this, [this] {
                get_().autoProgramIndex.reset();
                changed();
            });
            progHead->addWidget(programReset_);
            column->addLayout(progHead);
            auto *scroll = new QScrollArea(this);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            // The chips scroll sideways in a strip of fixed height, so a team with many programs
            // makes the section neither taller nor wider.
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setFixedHeight(40);
            auto *strip = new QWidget(scroll);
            auto *chips = new QHBoxLayout(strip);
            chips->setContentsMargins(0, 0, 0, 0);
            chips->setSpacing(6);
            bestAuto_ = tuneChip(QStringLiteral("Best auto"), strip);
            // "Best auto" is not a stored choice but the absence of one, so this does the same as
            // the reset icon.
            connect(bestAuto_, &QPushButton::clicked, this, [this] {
                get_().autoProgramIndex.reset();
                changed();
            });
            chips->addWidget(bestAuto_);
            for (qsizetype i = 0; i < t.autoPrograms.size(); ++i) {
                QPushButton *chip = tuneChip(programChipLabel(t.autoPrograms.at(i)), strip);
                // The place in the team's program list is what identifies a program in the
                // override. The section holds its own copy of the team, so that order cannot
                // change under the chips.
                connect(chip, &QPushButton::clicked, this, [this, i] {
                    tapAutoProgram(get_(), i);
                    changed();
                });
                chips->addWidget(chip);
                programChips_.append(chip);
            }
            chips->addStretch();
            scroll->setWidget(strip);
            column->addWidget(scroll);
        }
        // Comes last because it touches the widgets made above, and fills in the value labels and
        // climb hint that were created empty. It reports nothing, so opening the sheet does not
        // count as a change.
        refresh();
    }

    // Brings the widgets into line with the override, or with the team's statistics where a field
    // is unset. Safe to repeat: costly style sheets are applied only when a look changes, and the
    // owner is not notified.
    void refresh()
    {
        const TeamOverride &o = get_();
        const TeamStats &t = team_.stats;
        headDot_->setVisible(!o.isEmpty());
        resetTeam_->setVisible(!o.isEmpty());
        const std::array<std::optional<double>, 3> fields{o.autoFuel, o.teleopFuel, o.driverSkill};
        // Driver skill is held to the slider's range of 1 to 5, so an average of 0 is shown as
        // 1.0.
        const std::array<double, 3> actual{t.avgAutoFuel, t.avgTeleopFuel, std::clamp(t.avgDriverSkill, 1.0, 5.0)};
        for (int i = 0; i < 3; ++i) {
            SliderParts &p = sliders_[i];
            const bool set = fields[i].has_value();
            double v = set ? *fields[i] : actual[i];
            // An override outside the range is limited too, but only for display; the stored value
            // stays as it is.
            if (i == 2)
                v = std::clamp(v, 1.0, 5.0);
            p.dot->setVisible(set);
            markLabel(p.label, set);
            p.value->setText(fixedText(v, 1));
            p.reset->setVisible(set);
            paintSliderOnce(p.slider, set);
            // Without the blocker, setValue would emit valueChanged, whose handler stores the
            // position as an override: merely showing an average would turn it into a set field.
            const QSignalBlocker block(p.slider);
            // The inverse of the slider's handler: a skill of 3.5 gives (3.5 - 1) / 0.5 = position
            // 5. The slider can rest only on whole positions, while the label above shows the
            // value to one decimal, also when it lies beyond the slider's end.
            p.slider->setValue(int(wholeNumber((v - p.min) / p.step)));
        }
        const bool climbSet = o.climbLevel.has_value();
        climbDot_->setVisible(climbSet);
        markLabel(climbLabel_, climbSet);
        climbHint_->setText(climbSet ? QStringLiteral("override")
                                     : QStringLiteral("actual: L") + QString::number(t.maxClimbLevel));
        climbReset_->setVisible(climbSet);
        // With no override no level is highlighted; the team's actual level appears only in the
        // hint, as in "actual: L2".
        for (int level = 0; level < climbChips_.size(); ++level)
            paintChipOnce(climbChips_[level], climbSet && *o.climbLevel == level);
        if (bestAuto_) {
            const bool programSet = o.autoProgramIndex.has_value();
            programDot_->setVisible(programSet);
            markLabel(programLabel_, programSet);
            programReset_->setVisible(programSet);
            // Unlike the climb chips, this row has a chip for the unset state, so "Best auto"
            // lights up when no program is chosen.
            paintChipOnce(bestAuto_, !programSet);
            for (int i = 0; i < programChips_.size(); ++i)
                paintChipOnce(programChips_[i], programSet && *o.autoProgramIndex == i);
        }
    }

private:
    // Builds one slider row and wires it to its field. The ends and the number of divisions fix
    // the step, so divisions must not be 0. The caller has to store the returned parts in the
    // place that matches the index worked out below.
    SliderParts addSlider(QVBoxLayout *column, const QString &label, double min, double max, int divisions)
    {
        SliderParts p;
        p.min = min;
        p.step = (max - min) / divisions;
        auto *head = new QHBoxLayout;
        head->setSpacing(6);
        p.dot = dot(this);
        head->addWidget(p.dot);
        p.label = styledLabel(label, TextStyle::bodySmall, QFont::DemiBold, QColor(), this);
        head->addWidget(p.label);
        head->addStretch();
        p.value = styledLabel(QString(), TextStyle::bodySmall, QFont::Bold, QColor(), this);
        p.value->setObjectName(QStringLiteral("sliderValue"));
        head->addWidget(p.value);
        p.reset = resetIcon(this);
        head->addWidget(p.reset);
        column->addLayout(head);
        p.slider = new QSlider(Qt::Horizontal, this);
        p.slider->setObjectName(QStringLiteral("tuneSlider"));
        p.slider->setProperty("label", label);
        p.slider->setRange(0, divisions);
        // Neither 0 nor 1, so the first paintSliderOnce paints whichever state it is given.
        p.slider->setProperty("painted", -1);
        guardWheel(p.slider);
        column->addWidget(p.slider);

        // The label text decides which field the row edits. Any text other than the two named here
        // falls through to driver skill, so a reworded label must be changed here as well.
        const int index = label == QLatin1String("Auto scoring") ? 0 : label == QLatin1String("Teleop scoring") ? 1 : 2;
        const double step = p.step;
        // Runs for moves by the user, since refresh() blocks the signal. Position 5 of the skill
        // slider stores 1 + 5 * 0.5 = 3.5. The refresh that follows sets the same position again,
        // which leaves a drag undisturbed.
        connect(p.slider, &QSlider::valueChanged, this, [this, index, min, step](int position) {
            const double v = min + position * step;
            TeamOverride &o = get_();
            (index == 0 ? o.autoFuel : index == 1 ? o.teleopFuel : o.driverSkill) = v;
            changed();
        });
        // Empties the field; the refresh then moves the slider back to the team's average with
        // signals blocked, so the field stays empty.
        connect(p.reset, &QToolButton::clicked, this, [this, index] {
            TeamOverride &o = get_();
            (index == 0 ? o.autoFuel : index == 1 ? o.teleopFuel : o.driverSkill).reset();
            changed();
        });
        return p;
    }

    // Style sheets are costly to apply: only when the look changes.
    static void paintSliderOnce(QSlider *slider, bool set)
    {
        if (slider->property("painted").toInt() == int(set))
            return;
        slider->setProperty("painted", int(set));
        paintSlider(slider, set);
    }
    static void paintChipOnce(QPushButton *chip, bool highlighted)
    {
        // A new chip lacks the property, which counts as a change, so it gets its first paint even
        // when not highlighted.
        const QVariant was = chip->property("highlighted");
        if (was.isValid() && was.toBool() == highlighted)
            return;
        paintChip(chip, highlighted);
    }

    // Call after each edit of the override. The owner hears of it first and the redraw follows, so
    // the owner's callback must leave this section alive.
    void changed()
    {
        notify_();
        refresh();
    }

    // A copy taken when the sheet opens; the averages shown for unset fields come from it and do
    // not follow later statistics.
    TunedTeam team_;
    std::function<TeamOverride &()> get_;
    std::function<void()> notify_;
    QLabel *headDot_ = nullptr;
    QPushButton *resetTeam_ = nullptr;
    std::array<SliderParts, 3> sliders_;
    QLabel *climbDot_ = nullptr;
    QLabel *climbLabel_ = nullptr;
    QLabel *climbHint_ = nullptr;
    QToolButton *climbReset_ = nullptr;
    QList<QPushButton *> climbChips_;
    QLabel *programDot_ = nullptr;
    QLabel *programLabel_ = nullptr;
    QToolButton *programReset_ = nullptr;
    // Null for a team without programs, and refresh() relies on that to skip the program row.
    QPushButton *bestAuto_ = nullptr;
    QList<QPushButton *> programChips_;
};

// Makes one section per team, in the order given. With no teams it stops after a message, leaving
// the section list empty, so the loops over sections and teams then do nothing.
TuningSheet::TuningSheet(QList<TunedTeam> teams, const TeamOverrides &overrides, Changed onChanged, QWidget *parent)
    : QWidget(parent)
    , teams_(std::move(teams))
    , local_(overrides) // copies: the sheet edits its own until it hands them back
    , onChanged_(std::move(onChanged))
{
    setObjectName(QStringLiteral("tuningSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(16, 0, 12, 6);
    head->addWidget(styledLabel(QStringLiteral("Advanced Tuning"), TextStyle::titleMedium, QFont::Bold, QColor(), this));
    head->addStretch();
    QPushButton *resetAllButton = makeButton(QStringLiteral("Reset all"), ButtonVariant::text, this);
    resetAllButton->setObjectName(QStringLiteral("resetAll"));
    connect(resetAllButton, &QPushButton::clicked, this, &TuningSheet::resetAll);
    head->addWidget(resetAllButton);
    column->addLayout(head);

    if (teams_.isEmpty()) {
        QLabel *none = styledLabel(QStringLiteral("Add teams to tune"), TextStyle::body, QFont::Normal,
                                   analyticsScheme().onSurfaceVariant, this);
        none->setObjectName(QStringLiteral("noTeamsToTune"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none, 1);
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    list_ = new QWidget(scroll);
    sections_ = new QVBoxLayout(list_);
    sections_->setContentsMargins(12, 4, 12, 16);
    sections_->setSpacing(12);
    for (const TunedTeam &team : teams_) {
        const QString number = team.stats.teamNumber;
        // The number is captured by value, as the loop's reference does not last until a click.
        // The section reads its override while being constructed, which works because the sheet's
        // copy is already filled in by then.
        auto *section = new TuningSection(
            this, team, [this, number]() -> TeamOverride & { return get(number); }, [this, number] { notify(number); });
        sectionList_.append(section);
        sections_->addWidget(section);
    }
    // Takes up spare height, so a few sections stay at the top instead of spreading out.
    sections_->addStretch();
    scroll->setWidget(list_);
    column->addWidget(scroll, 1);
}

// Adds an empty override on first use, so a caller always gets something to write into. Even
// reading through it therefore creates an entry, and an entry's presence does not mean the team is
// tuned; isEmpty() tells that.
TeamOverride &TuningSheet::get(const QString &teamNumber)
{
    auto found = local_.find(teamNumber);
    if (found == local_.end())
        found = local_.insert(teamNumber, TeamOverride());
    return *found;
}

// Hands over the whole current override, also when it is empty, which is how the owner learns that
// a team was reset. Without a callback the edits stay in the sheet's copy.
void TuningSheet::notify(const QString &teamNumber)
{
    if (onChanged_)
        onChanged_(teamNumber, get(teamNumber));
}

// Clears the entries in place before the first report, then calls the owner once per team on the
// sheet, whether or not that team had anything set. The sections are redrawn last.
void TuningSheet::resetAll()
{
    for (TeamOverride &o : local_)
        o.clearAll();
    for (const TunedTeam &team : teams_)
        notify(team.stats.teamNumber);
    rebuild();
}

// Redraws the existing sections rather than making new ones, so scroll position and widgets
// survive. It is needed after edits made outside a section, which do not pass through the
// section's own changed().
void TuningSheet::rebuild()
{
    for (TuningSection *section : sectionList_)
        section->refresh();
}

} // namespace quorvel
