/*
 * Builds the cards and small controls of the match correction page with Qt widgets. State comes in
 * through constructor arguments or setState calls, and the user's actions leave as signals;
 * nothing here stores a report. Signals pass upward in steps: a counter or slider tells its
 * ScoreDistributionCard, which emits its own signal for the page to act on. The score card is
 * updated in place and rebuilds its contents only when its layout changes. The other cards build
 * their rows once, in the constructor, so different rows need a new card.
 */
#include "screens/reports/correction_modal_cards.h"

#include "logic/shown_numbers.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/progress_indicators.h"
#include "widgets/kit/text_style.h"
#include "widgets/kit/wheel_guard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace correctioncolors {
QColor red() { return QColor::fromRgba(0xFFD32F2F); }
QColor blue() { return QColor::fromRgba(0xFF1976D2); }
// Both alliance colours are opaque, so a tint made from them with faded() depends only on the
// alpha passed there.
QColor of(bool isRed) { return isRed ? red() : blue(); }
} // namespace correctioncolors

namespace {

// Sets the alpha outright instead of scaling the one the colour has: 0.15 gives 15% opacity
// whatever the input's was. The alpha is a fraction from 0 to 1.
QColor faded(const QColor &color, double alpha)
{
    QColor c = color;
    c.setAlphaF(float(alpha));
    return c;
}

QLabel *plainIcon(const QString &name, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(name, size, color));
    label->setFixedSize(size, size);
    return label;
}

// Stacks a caption over an empty value label and hands that label back through `value`, so the
// caller can fill it in later. The label is a child of the returned box, so the pointer is good
// only as long as the box lives.
QWidget *statChip(const QString &label, QLabel **value, const QColor &color, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto *caption = styledLabel(label, TextStyle::labelSmall, QFont::DemiBold, color, box);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    *value = styledLabel(QString(), TextStyle::body, QFont::Bold, color, box);
    (*value)->setAlignment(Qt::AlignCenter);
    column->addWidget(*value);
    return box;
}

QString pts(qint64 value) { return QString::number(value) + QStringLiteral(" pts"); }

// A tonal button tinted with the caller's colour.
QPushButton *tintedButton(const QString &text, const QColor &color, const QString &name, QWidget *parent)
{
    // The name serves twice, as the object name and as the style's selector, so the rule matches
    // this button only and does not spill onto other widgets. Name and selector have to stay the
    // same string.
    auto *button = makeButton(text, ButtonVariant::tonal, parent);
    button->setObjectName(name);
    button->setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; color: %3; border: none; }")
                              .arg(name, cssColor(faded(color, 0.15)), cssColor(color)));
    return button;
}

} // namespace

CorrectionSectionHeader::CorrectionSectionHeader(const QString &title, const QColor &color, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("correctionSection"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 12, 4, 2);
    row->setSpacing(8);
    auto *bar = new QFrame(this);
    bar->setFixedSize(4, 16);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(cssColor(color)));
    row->addWidget(bar);
    QLabel *label = styledLabel(title, TextStyle::labelSmall, QFont::Bold, color, this);
    // font() returns a copy, so the spacing takes effect only once the changed font is set back on
    // the label.
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    label->setFont(font);
    label->setObjectName(QStringLiteral("sectionTitle"));
    row->addWidget(label);
    row->addStretch();
}

// The buttons do not change the number themselves. They emit the value they ask for, and the
// display moves only when the owner answers with setValue(), so the owner's number stays the one
// that counts.
FuelCounter::FuelCounter(qint64 value, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fuelCounter"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    minus_ = new QToolButton(this);
    minus_->setObjectName(QStringLiteral("fuelMinus"));
    minus_->setText(QStringLiteral("−"));
    plus_ = new QToolButton(this);
    plus_->setObjectName(QStringLiteral("fuelPlus"));
    plus_->setText(QStringLiteral("+"));
    label_ = styledLabel(QString(), TextStyle::body, QFont::Bold, scheme().primary, this);
    label_->setObjectName(QStringLiteral("fuelValue"));
    label_->setMinimumWidth(32);
    label_->setAlignment(Qt::AlignCenter);
    row->addWidget(minus_);
    row->addWidget(label_);
    row->addWidget(plus_);
    // Repeats the bound that setValue() puts on the button's enabled state, so a value below zero
    // is never asked for: at 1 it emits 0, at 0 it emits nothing.
    connect(minus_, &QToolButton::clicked, this, [this] {
        if (value_ >= 1)
            Q_EMIT changed(value_ - 1);
    });
    connect(plus_, &QToolButton::clicked, this, [this] { Q_EMIT changed(value_ + 1); });
    // Comes last because setValue() writes to the label and the minus button, which must exist by
    // then.
    setValue(value);
}

// Shows a value without emitting changed(), so an owner can call it from its own changed() handler
// without starting a loop. Negative input is shown as 0, for example -3 becomes 0 and switches the
// minus button off.
void FuelCounter::setValue(qint64 value)
{
    value_ = std::max<qint64>(0, value);
    label_->setText(QString::number(value_));
    minus_->setEnabled(value_ >= 1);
}

// Lays out the team number, the slider with its value text above, and the percentage at the right.
// The texts stay empty until the first setState(), which has to follow construction.
RobotSlider::RobotSlider(const QString &teamNumber, const QColor &color, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("robotSlider"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    auto *team = styledLabel(QStringLiteral("Team\n") + teamNumber, TextStyle::labelSmall, QFont::Bold, QColor(), this);
    team->setObjectName(QStringLiteral("sliderTeam"));
    team->setAlignment(Qt::AlignCenter);
    team->setMinimumWidth(48);
    row->addWidget(team);
    auto *middle = new QVBoxLayout;
    // Room for the slider's focus ring below the value it shows.
    middle->setSpacing(4);
    value_ = styledLabel(QString(), TextStyle::labelSmall, QFont::DemiBold, color, this);
    value_->setObjectName(QStringLiteral("sliderValueLabel"));
    middle->addWidget(value_);
    slider_ = new QSlider(Qt::Horizontal, this);
    guardWheel(slider_);
    // QSlider holds whole numbers only, so the percentage is kept in tenths: 12.5% is position 125
    // and 100% is 1000. setState() and the valueChanged handler below must use the same factor of
    // ten.
    slider_->setRange(0, 1000);
    // Tenths of a percent by the pointer; by the keys a whole percent, and ten by the page keys.
    slider_->setSingleStep(10);
    slider_->setPageStep(100);
    slider_->setStyleSheet(QStringLiteral("QSlider::handle:horizontal { background: %1; border-radius: 7px; width: 14px; margin: -5px 0; }"
                                          "QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }"
                                          "QSlider::groove:horizontal { height: 4px; background: %2; border-radius: 2px; }")
                               .arg(cssColor(color), cssColor(faded(color, 0.25))));
    middle->addWidget(slider_);
    row->addLayout(middle, 1);
    pct_ = styledLabel(QString(), TextStyle::body, QFont::Bold, QColor(), this);
    pct_->setObjectName(QStringLiteral("sliderPct"));
    pct_->setMinimumWidth(52);
    pct_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(pct_);
    // Dividing by 10.0 rather than 10 keeps the decimal, so position 125 is reported as 12.5 and
    // not 12. The labels are not touched here; they follow when the owner calls setState().
    connect(slider_, &QSlider::valueChanged, this, [this](int v) { Q_EMIT moved(v / 10.0); });
}

// Puts the handle and both texts in line with the owner's numbers. The points are worked out by
// the caller, so this widget never needs to know the fuel total.
void RobotSlider::setState(double pct, qint64 points)
{
    // Without the block, setting the position would emit moved() as if the user had dragged the
    // handle, and the owner's update would feed back into itself. The block ends with the
    // function.
    const QSignalBlocker block(slider_);
    // Only the handle's position is clamped; the two texts below show the percentage as it was
    // passed in.
    const double shown = std::clamp(pct, 0.0, 100.0);
    slider_->setValue(int(wholeNumber(shown * 10)));
    value_->setText(fixedText(pct, 1) + QStringLiteral("% — ") + pts(points));
    pct_->setText(fixedText(pct, 1) + QStringLiteral("%"));
}

QString RobotSlider::valueLabel() const
{
    return value_->text();
}

// Starts with no contents at all. Until the first setState() there are no sliders, counter() is
// null and notice() is empty.
ScoreDistributionCard::ScoreDistributionCard(bool red, QWidget *parent) : Card(parent), red_(red)
{
    setObjectName(red ? QStringLiteral("redScoreCard") : QStringLiteral("blueScoreCard"));
}

// An empty result means either that the sliders are on show or that setState() has not run yet.
QString ScoreDistributionCard::notice() const
{
    return notice_ ? notice_->text() : QString();
}

// Replaces the card's contents with one of two layouts: a lone notice label when `teams` is empty,
// otherwise the stat chips, the counter and one slider per team. It creates the widgets without
// their numbers, so setState() must fill them in straight after.
void ScoreDistributionCard::rebuild(const QStringList &teams)
{
    // The old contents are hidden and detached at once, which also takes them out of the layout,
    // but deleted only when control returns to the event loop. A slider or counter whose signal is
    // still being delivered therefore outlives the call.
    if (inner_) {
        inner_->hide();
        inner_->setParent(nullptr);
        inner_->deleteLater();
    }
    // These point into the contents just discarded. notice_ also tells setState() which layout is
    // present, so it must be null whenever the sliders are built.
    notice_ = nullptr;
    counter_ = nullptr;
    sliders_.clear();
    inner_ = new QWidget(this);
    body()->addWidget(inner_);
    auto *column = new QVBoxLayout(inner_);
    column->setContentsMargins(12, 10, 12, 10);
    if (teams.isEmpty()) {
        notice_ = styledLabel(QString(), TextStyle::bodySmall, QFont::Normal, QColor(), inner_);
        notice_->setObjectName(QStringLiteral("scoreNotice"));
        notice_->setWordWrap(true);
        column->addWidget(notice_);
        return;
    }
    auto *chips = new QHBoxLayout;
    // The three stat labels are set only on this path. They belong to the slider layout, so they
    // may be used only while notice_ is null.
    chips->addWidget(statChip(QStringLiteral("Official"), &official_, correctioncolors::of(red_), inner_), 1);
    chips->addWidget(statChip(QStringLiteral("Tower"), &tower_, scheme().secondary, inner_), 1);
    chips->addWidget(statChip(QStringLiteral("Robot Fuel"), &robotFuel_, scheme().primary, inner_), 1);
    column->addLayout(chips);
    auto *hp = new QHBoxLayout;
    hp->addWidget(styledLabel(QStringLiteral("Human Player Fuel:"), TextStyle::body, QFont::Normal, QColor(), inner_), 1);
    // The 0 is a placeholder that setState() overwrites. Building the counter emits nothing, so it
    // cannot be taken for a change by the user.
    counter_ = new FuelCounter(0, inner_);
    connect(counter_, &FuelCounter::changed, this, &ScoreDistributionCard::humanPlayerFuelChanged);
    hp->addWidget(counter_);
    column->addLayout(hp);
    column->addWidget(new Divider(inner_));
    for (int i = 0; i < teams.size(); ++i) {
        auto *slider = new RobotSlider(teams[i], correctioncolors::of(red_), inner_);
        // The index is the robot's place in the report list given to setState() and is fixed when
        // the slider is built. That holds because a different order of teams changes the layout
        // key and forces a rebuild.
        connect(slider, &RobotSlider::moved, this, [this, i](double pct) { Q_EMIT sliderMoved(i, pct); });
        sliders_.append(slider);
        column->addWidget(slider);
    }
}

// Chooses the layout from the score and the number of reports, rebuilds only if that choice or the
// teams changed, and then writes the current numbers. The entries of `pct` go by position: the
// first belongs to the first report in `allianceReports`, and so on.
void ScoreDistributionCard::setState(const QList<ScoutingReport> &allianceReports, const FrcMatch &match,
                                     const Percentages &pct, qint64 humanPlayerFuel)
{
    const std::optional<qint64> score = red_ ? match.redScore : match.blueScore;
    // A missing score and a score of zero are treated alike from here on: both lead to the notice
    // that no official score is available.
    const qint64 official = score.value_or(0);
    QStringList teams;
    QString key;
    // The score is checked before the number of reports, so with no score and only two reports the
    // notice is about the score. The notice text further down tests in the same order and has to
    // agree.
    if (official <= 0) {
        key = QStringLiteral("none");
    } else if (allianceReports.size() != 3) {
        key = QStringLiteral("count");
    } else {
        for (const ScoutingReport &r : allianceReports)
            teams.append(r.teamNumber);
        // The teams are part of the key in their order, so "full:11,22,33" and "full:22,11,33" are
        // different layouts. Percentages and points are left out, which is why moving a slider
        // does not replace it in the middle of a drag.
        key = QStringLiteral("full:") + teams.join(QLatin1Char(','));
    }
    // The key for a wrong number of reports does not hold the number itself. Going from two
    // reports to four keeps the same label, and the text below is written anew on each call.
    if (key != layoutKey_ || !inner_) {
        layoutKey_ = key;
        rebuild(teams);
    }
    if (notice_) {
        if (official <= 0) {
            notice_->setText(QStringLiteral("No official score available for this alliance yet."));
            setTextColor(notice_, scheme().onSurfaceVariant);
        } else {
            notice_->setText(QStringLiteral("Score distribution requires exactly 3 alliance reports (currently ") +
                             QString::number(allianceReports.size()) +
                             QStringLiteral("). Resolve missing/duplicate reports first."));
            setTextColor(notice_, scheme().error);
        }
        // The sliders, the counter and the stat labels are not there in this layout, so nothing
        // after this point may run.
        return;
    }
    // The tower points come first because the robots' fuel is worked out from them, together with
    // the official score and the human player's fuel. Each slider then gets its share of that one
    // fuel figure, so a change to any input reaches all three rows.
    const qint64 tower = allianceTowerPoints(allianceReports);
    const qint64 fuel = robotFuel(score, tower, humanPlayerFuel);
    official_->setText(pts(official));
    tower_->setText(pts(tower));
    robotFuel_->setText(pts(fuel));
    counter_->setValue(humanPlayerFuel);
    for (int i = 0; i < sliders_.size(); ++i)
        sliders_[i]->setState(pct[size_t(i)], robotShare(pct[size_t(i)], fuel));
}

// Adds a row for each team through one shared lambda, red before blue. An empty list adds no rows
// for its side.
AddMissingCard::AddMissingCard(const QStringList &missingRed, const QStringList &missingBlue, QWidget *parent)
    : Card(parent)
{
    setObjectName(QStringLiteral("addMissingCard"));
    const auto addRows = [this](const QStringList &teams, bool red) {
        const QColor color = correctioncolors::of(red);
        for (const QString &team : teams) {
            auto *row = new QWidget(this);
            row->setObjectName(QStringLiteral("missingRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(12, 6, 12, 6);
            line->setSpacing(10);
            auto *badge = styledLabel(team, TextStyle::labelSmall, QFont::Bold, color, row);
            badge->setObjectName(QStringLiteral("missingBadge"));
            badge->setAlignment(Qt::AlignCenter);
            // The corner radius in the style is half this side, 22 of 44, which makes the badge a
            // circle. Change the two together.
            badge->setFixedSize(44, 44);
            badge->setStyleSheet(QStringLiteral("QLabel#missingBadge { background: %1; border-radius: 22px; }")
                                     .arg(cssColor(faded(color, 0.15))));
            line->addWidget(badge);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(1);
            texts->addWidget(styledLabel(QStringLiteral("Team ") + team, TextStyle::body, QFont::DemiBold, QColor(), row));
            auto *sub = styledLabel(red ? QStringLiteral("Missing Red Alliance report")
                                        : QStringLiteral("Missing Blue Alliance report"),
                                    TextStyle::bodySmall, QFont::Normal, scheme().onSurfaceVariant, row);
            sub->setObjectName(QStringLiteral("missingSubtitle"));
            texts->addWidget(sub);
            line->addLayout(texts, 1);
            QPushButton *add = tintedButton(QStringLiteral("Add Report"), color, QStringLiteral("addReport"), row);
            const QString alliance = red ? QStringLiteral("red") : QStringLiteral("blue");
            // Alliance and team are captured by value, since the loop's variables and the caller's
            // lists may be gone by the time the button is pressed.
            connect(add, &QPushButton::clicked, this, [this, alliance, team] { Q_EMIT addRequested(alliance, team); });
            line->addWidget(add);
            body()->addWidget(row);
        }
    };
    addRows(missingRed, true);
    addRows(missingBlue, false);
}

// Works on its own copies of the reports and choices, so a card built anew from the caller's
// stored choices and busy flag carries on where the last one stood. The group must hold at least
// one report, because the heading reads the first one.
DuplicateCard::DuplicateCard(const DuplicateGroup &group, const MergeChoices &choices, bool busy, QWidget *parent)
    : Card(parent), reports_(group.reports), choices_(choices)
{
    setObjectName(QStringLiteral("duplicateCard"));
    auto *column = new QVBoxLayout;
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    body()->addLayout(column);
    const ScoutingReport &first = reports_.first();
    auto *heading = new QHBoxLayout;
    auto *dot = new QFrame(this);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                           .arg(cssColor(correctioncolors::of(first.alliance == QLatin1String("red")))));
    heading->addWidget(dot);
    auto *title = styledLabel(QStringLiteral("Team ") + first.teamNumber + QStringLiteral(" — ") +
                                  QString::number(reports_.size()) + QStringLiteral(" duplicate reports"),
                              TextStyle::body, QFont::DemiBold, QColor(), this);
    title->setObjectName(QStringLiteral("duplicateTitle"));
    heading->addWidget(title, 1);
    column->addLayout(heading);

    for (int r = 0; r < kMergeRowCount; ++r) {
        const auto row = MergeRow(r);
        // Fields on which the reports agree get no row. Their entry in choices_ stays as it was
        // passed in and still goes to the merge.
        if (!mergeRowDiffers(reports_, row))
            continue;
        auto *label = styledLabel(mergeRowLabel(row), TextStyle::labelSmall, QFont::DemiBold, scheme().onSurfaceVariant,
                                  this);
        label->setObjectName(QStringLiteral("mergeRowLabel"));
        column->addWidget(label);
        auto *chips = new QHBoxLayout;
        chips->setSpacing(6);
        QList<Chip *> rowChips;
        for (int i = 0; i < reports_.size(); ++i) {
            auto *chip = new Chip(QStringLiteral("Report %1: ").arg(i + 1) + mergeRowValue(reports_[i], row),
                                  QString(), this);
            chip->setObjectName(QStringLiteral("mergeChip"));
            // All the merge chips share one object name, so this property is what tells which row
            // a chip belongs to.
            chip->setProperty("row", r);
            rowChips.append(chip);
            chips->addWidget(chip);
        }
        // The average chip is added after the report chips, and the code below recognises it by
        // being last. With two reports the chips are 0 and 1 for the reports and 2 for the
        // average.
        if (mergeRowCanAverage(row)) {
            auto *average = new Chip(QStringLiteral("Average"), QString(), this);
            average->setObjectName(QStringLiteral("mergeChip"));
            average->setProperty("row", r);
            rowChips.append(average);
            chips->addWidget(average);
        }
        chips->addStretch();
        column->addLayout(chips);
        const bool canAverage = mergeRowCanAverage(row);
        // Sets each chip in the row from choices_, so at most one is selected. An empty choice
        // selects the average chip; in a row that has none it selects nothing, because an empty
        // optional equals no index.
        const auto sync = [this, rowChips, r, canAverage] {
            const std::optional<int> chosen = choices_[size_t(r)];
            for (int i = 0; i < rowChips.size(); ++i) {
                const bool isAverage = canAverage && i == rowChips.size() - 1;
                rowChips[i]->setSelected(isAverage ? !chosen : chosen == i);
            }
        };
        for (int i = 0; i < rowChips.size(); ++i) {
            const bool isAverage = canAverage && i == rowChips.size() - 1;
            connect(rowChips[i], &Chip::clicked, this, [this, r, i, isAverage, sync] {
                // The average is stored as an empty choice and never as its chip index, which
                // would lie past the end of the reports. With two reports, chip 1 stores 1 and
                // chip 2 stores an empty value.
                choices_[size_t(r)] = isAverage ? std::nullopt : std::optional<int>(i);
                sync();
                // Passes on the whole set of choices, not just this row, after every click. The
                // owner can keep it and hand it to the constructor of a later card.
                Q_EMIT choicesChanged(choices_);
            });
        }
        // Shows the choices passed in before any click, without emitting choicesChanged().
        sync();
    }

    auto *footer = new QHBoxLayout;
    footer->addStretch();
    apply_ = makeButton(QStringLiteral("Apply Resolution"), ButtonVariant::filled, this);
    apply_->setObjectName(QStringLiteral("applyResolution"));
    auto *spinner = new ProgressSpinner(14, apply_);
    spinner->setColor(scheme().onPrimary);
    spinner_ = spinner;
    footer->addWidget(apply_);
    column->addLayout(footer);
    connect(apply_, &QPushButton::clicked, this, [this] {
        // Goes busy before the signal is sent, so a second click cannot ask for the same merge
        // again. Nothing in this class ends the busy state after that: the owner calls
        // setBusy(false) or puts another card in its place.
        setBusy(true);
        // The merge is worked out at the click, from the choices as they stand then. The signal
        // carries the combined report and the ids of those to delete; the card itself deletes
        // nothing.
        const MergePlan plan = mergeDuplicates(reports_, choices_);
        Q_EMIT applyRequested(plan.merged, plan.deleteIds);
    });
    // Has to wait until apply_ and spinner_ are both set, since setBusy() uses them without a
    // check.
    setBusy(busy);
}

void DuplicateCard::setBusy(bool busy)
{
    apply_->setEnabled(!busy);
    apply_->setText(busy ? QString() : QStringLiteral("Apply Resolution"));
    // With its text gone the button would shrink around the spinner, so a minimum width holds it
    // open while busy. 0 lifts that minimum again.
    apply_->setMinimumWidth(busy ? 140 : 0);
    spinner_->setVisible(busy);
    spinner_->move((apply_->sizeHint().width() - 14) / 2, (apply_->sizeHint().height() - 14) / 2);
}

// Lists the wrong-alliance reports first and then those for teams outside the match. Both kinds of
// row come from addRow, which returns the row's layout so that each loop can append its own
// buttons at the right end.
TeamOrgCard::TeamOrgCard(const QList<ScoutingReport> &wrong, const QList<ScoutingReport> &outside,
                         const FrcMatch &match, QWidget *parent)
    : Card(parent)
{
    setObjectName(QStringLiteral("teamOrgCard"));
    bool first = true;
    const auto addRow = [&](const QString &icon, const QString &title, const QString &subtitle, QWidget **row) {
        // `first` is shared by both loops, so a divider also falls between the last wrong-alliance
        // row and the first outside row, and none stands above the very first row.
        if (!first)
            body()->addWidget(new Divider(this));
        first = false;
        *row = new QWidget(this);
        (*row)->setObjectName(QStringLiteral("teamOrgRow"));
        auto *line = new QHBoxLayout(*row);
        line->setContentsMargins(12, 6, 8, 6);
        line->setSpacing(10);
        line->addWidget(plainIcon(icon, 22, scheme().error, *row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *t = styledLabel(title, TextStyle::body, QFont::DemiBold, QColor(), *row);
        t->setObjectName(QStringLiteral("teamOrgTitle"));
        texts->addWidget(t);
        auto *s = styledLabel(subtitle, TextStyle::bodySmall, QFont::Normal, scheme().onSurfaceVariant, *row);
        s->setObjectName(QStringLiteral("teamOrgSubtitle"));
        s->setWordWrap(true);
        texts->addWidget(s);
        line->addLayout(texts, 1);
        body()->addWidget(*row);
        return line;
    };
    for (const ScoutingReport &r : wrong) {
        QWidget *row = nullptr;
        QHBoxLayout *line = addRow(QStringLiteral("compare_arrows"), QStringLiteral("Team ") + r.teamNumber +
                                                                     QStringLiteral(" in wrong alliance"),
                                   QStringLiteral("Reported as ") + r.alliance + QStringLiteral(" but participates in ") +
                                       correctAlliance(match, r.teamNumber),
                                   &row);
        auto *fix = makeButton(QStringLiteral("Fix Alliance"), ButtonVariant::tonal, row);
        fix->setObjectName(QStringLiteral("fixAlliance"));
        // The lambda keeps a copy of the whole report, as `r` refers into a list owned by the
        // caller. The signal therefore carries the report as it was when the card was built.
        connect(fix, &QPushButton::clicked, this, [this, r] { Q_EMIT fixAlliance(r); });
        line->addWidget(fix);
    }
    for (const ScoutingReport &r : outside) {
        const std::optional<QString> suggestion = similarTeam(match, r.teamNumber);
        QWidget *row = nullptr;
        QHBoxLayout *line = addRow(QStringLiteral("person_remove"),
                                   QStringLiteral("Team ") + r.teamNumber + QStringLiteral(" not in this match"),
                                   suggestion ? QStringLiteral("Did you mean Team ") + *suggestion + QStringLiteral("?")
                                              : QStringLiteral("No similar team found"),
                                   &row);
        // The fix button appears only when a similar team was found. Without one the row still
        // offers removal, so each outside report has at least one action.
        if (suggestion) {
            auto *fix = makeButton(QStringLiteral("Fix → ") + *suggestion, ButtonVariant::text, row);
            fix->setObjectName(QStringLiteral("fixTeam"));
            const QString team = *suggestion;
            connect(fix, &QPushButton::clicked, this, [this, r, team] { Q_EMIT fixTeam(r, team); });
            line->addWidget(fix);
        }
        auto *bin = new QToolButton(row);
        bin->setObjectName(QStringLiteral("removeReport"));
        bin->setIcon(Icons::icon(QStringLiteral("delete"), scheme().error));
        bin->setToolTip(QStringLiteral("Remove report"));
        bin->setAutoRaise(true);
        // Emits at once without asking; any confirmation is up to the receiver.
        connect(bin, &QToolButton::clicked, this, [this, r] { Q_EMIT remove(r); });
        line->addWidget(bin);
    }
}

} // namespace quorvel
