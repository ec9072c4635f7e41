/*
 * Shows the teams picked for comparison as a strip of chips, with either a hint or the metric
 * sections and chart below. The tab keeps no selection of its own: it reads it through one
 * callback and asks for changes through another, and a change appears when the owner calls
 * setInputs again. That call stores the statistics and runs refresh, which makes the chips and
 * metrics anew. Chips and metric lines take their colour from a team's position in the same shown
 * list, so both must be built from that list in the same order.
 */
#include "screens/analytics/compare_tab.h"

#include "logic/analytics_colours.h"
#include "logic/analytics_overview.h"
#include "logic/compare_view.h"
#include "screens/analytics/analytics_bar_chart.h"
#include "screens/analytics/analytics_cards.h"
#include "screens/analytics/analytics_widgets.h"
#include "screens/analytics/team_detail_sheet.h"
#include "screens/analytics/team_picker_sheet.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/card.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {


// The corner radius is half the fixed size of 10, which turns the square label into a circle.
QLabel *dot(const QColor &colour, QWidget *parent)
{
    auto *mark = new QLabel(parent);
    mark->setFixedSize(10, 10);
    mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(cssColor(colour)));
    return mark;
}

// Draws one line for each shown team under the row's label. The fills, texts and best marks run
// parallel to the shown teams, so index i must mean the same team in all of them. Reading with
// value(i) makes a list that is too short give an empty bar, an empty text or no mark instead of
// an access out of range.
QWidget *metricRow(const analytics::MetricRow &row, const QList<TeamStats> &shown, QWidget *parent)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("metricRow"));
    box->setProperty("label", row.label);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(3);
    column->addWidget(styledLabel(row.label, TextStyle::bodySmall, row.bold ? QFont::DemiBold : QFont::Normal,
                                  QColor(), box));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QColor colour = argb(analytics::compareTeamColour(i));
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(dot(colour, box));
        line->addWidget(new FillBar(row.fills.value(i), faded(colour, 0.75), faded(colour, 0.1), box), 1);
        const bool best = row.best.value(i);
        QLabel *value = styledLabel(row.texts.value(i), TextStyle::bodySmall, best ? QFont::Bold : QFont::Normal,
                                    best ? colour : scheme.onSurfaceVariant, box);
        value->setObjectName(best ? QStringLiteral("bestValue") : QStringLiteral("metricValue"));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setFixedWidth(48);
        line->addWidget(value);
        // The star's label is made for losing teams too, with its width fixed, so that bars and
        // values stay aligned between lines with and without a star. Several teams may be marked
        // best, and then each gets one.
        auto *star = new QLabel(box);
        star->setFixedWidth(14);
        if (best) {
            star->setObjectName(QStringLiteral("bestStar"));
            star->setPixmap(Icons::pixmap(QStringLiteral("star"), 13, colour));
        }
        line->addWidget(star);
        column->addLayout(line);
    }
    return box;
}

} // namespace

// The chip only reports clicks on itself and on its close mark; the tab decides what they do, so
// removing a team does not touch the chip directly.
TeamChip::TeamChip(const TeamStats &stats, const QColor &colour, QWidget *parent)
    : QFrame(parent)
    , teamNumber_(stats.teamNumber)
{
    setObjectName(QStringLiteral("teamChip"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    pressableByKeys(this, [this] { Q_EMIT clicked(); });
    // Selecting by object name keeps the border and background off the labels and the button
    // inside.
    setStyleSheet(QStringLiteral("#teamChip { background: %1; border: 1px solid %2; border-radius: 16px; }")
                      .arg(cssColor(faded(colour, 0.1)), cssColor(faded(colour, 0.35))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 6, 4);
    row->setSpacing(6);
    row->addWidget(dot(colour, this));
    QLabel *number = styledLabel(stats.teamNumber, TextStyle::body, QFont::Bold, colour, this);
    number->setObjectName(QStringLiteral("chipNumber"));
    row->addWidget(number);
    if (!stats.preferredRole.isEmpty()) {
        QLabel *role = styledLabel(analytics::capitalised(stats.preferredRole), TextStyle::labelSmall, QFont::Normal,
                                   AppTheme::current().scheme.onSurfaceVariant, this);
        role->setObjectName(QStringLiteral("chipRole"));
        row->addWidget(role);
    }
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("chipClose"));
    close->setIcon(Icons::icon(QStringLiteral("close"), colour));
    close->setIconSize(QSize(14, 14));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, &TeamChip::closeClicked);
    row->addWidget(close);
    removableByKeys(this, close);
    // Kept so that refresh can tell whether the focus was on the close mark and put it on the new
    // chip's mark.
    close_ = close;
}

// QWidget ignores a press by default, which would pass it to the parent; accepting it makes sure
// the matching release comes to this chip.
void TeamChip::mousePressEvent(QMouseEvent *event) { event->accept(); }

void TeamChip::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the chip cancels the click, as on an ordinary button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

// Takes a snapshot of the shown teams: one card for each section, one metricRow for each of its
// rows. There is no update method, so refresh replaces the whole widget when the data change.
CompareMetrics::CompareMetrics(const QList<TeamStats> &shown, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("compareMetrics"));
    const QColor primary = AppTheme::current().scheme.primary;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const analytics::MetricSection &section : analytics::compareSections(shown)) {
        auto *card = new Card(this);
        card->setObjectName(QStringLiteral("metricSection"));
        auto *head = new QHBoxLayout;
        head->setSpacing(6);
        auto *icon = new QLabel(card);
        icon->setPixmap(Icons::pixmap(section.icon, 16, primary));
        head->addWidget(icon);
        head->addWidget(styledLabel(section.title, TextStyle::bodySmall, QFont::Bold, primary, card), 1);
        card->body()->addLayout(head);
        for (const analytics::MetricRow &row : section.rows)
            card->body()->addWidget(metricRow(row, shown, card));
        column->addWidget(card);
    }
}

// Builds the fixed frame, with no chips and no metrics yet; those come with the first setInputs.
// Either callback may be empty, which is why they are tested before being called in refresh.
CompareTab::CompareTab(CompareSelection selection, CompareToggle toggle, QWidget *parent)
    : AnalyticsTab(parent)
    , selection_(std::move(selection))
    , toggle_(std::move(toggle))
{
    setObjectName(QStringLiteral("compareTab"));
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *strip = new QScrollArea(this);
    strip->setObjectName(QStringLiteral("compareChipStrip"));
    strip->setWidgetResizable(true);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFixedHeight(64); // room for the chips and a scroll bar under them
    auto *chips = new QWidget(strip);
    chipRow_ = new QHBoxLayout(chips);
    chipRow_->setContentsMargins(12, 8, 12, 8);
    chipRow_->setSpacing(8);
    auto *add = new QPushButton(Icons::icon(QStringLiteral("add"), scheme.primary), QStringLiteral("Add"), chips);
    add->setObjectName(QStringLiteral("compareAdd"));
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QPushButton::clicked, this, &CompareTab::showTeamPicker);
    add_ = add;
    chipRow_->addWidget(add_);
    // The stretch stays last and holds the chips and "Add" to the left. Refresh inserts chips at
    // positions 0, 1, 2 and so on, which pushes "Add" along behind them.
    chipRow_->addStretch(1);
    strip->setWidget(chips);
    outer->addWidget(strip);
    outer->addWidget(new Divider(this));

    body_ = new QStackedWidget(this);
    auto *hintBox = new QWidget(body_);
    auto *hintColumn = new QVBoxLayout(hintBox);
    hintColumn->addStretch(1);
    auto *hintIcon = new QLabel(hintBox);
    hintIcon->setPixmap(Icons::pixmap(QStringLiteral("compare_arrows"), 56, faded(scheme.onSurfaceVariant, 0.4)));
    hintIcon->setAlignment(Qt::AlignCenter);
    hintColumn->addWidget(hintIcon);
    hint_ = styledLabel(QStringLiteral("Select at least 2 teams to compare"), TextStyle::body, QFont::Medium,
                        scheme.onSurfaceVariant, hintBox);
    hint_->setObjectName(QStringLiteral("compareHint"));
    hint_->setAlignment(Qt::AlignCenter);
    hintColumn->addWidget(hint_);
    hintMore_ = styledLabel(QStringLiteral("1 team selected — add one more"), TextStyle::bodySmall, QFont::Normal,
                            scheme.onSurfaceVariant, hintBox);
    hintMore_->setObjectName(QStringLiteral("compareHintMore"));
    hintMore_->setAlignment(Qt::AlignCenter);
    hintColumn->addWidget(hintMore_);
    hintColumn->addStretch(1);
    // The order of adding matters: this hint becomes page 0 and the scroll area below page 1, and
    // refresh switches between them by those numbers.
    body_->addWidget(hintBox);

    auto *scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    column_ = new QVBoxLayout(inner);
    column_->setContentsMargins(0, 8, 0, 12);
    column_->setSpacing(0);
    chart_ = new CompareChart;
    chartCard_ = new analytics::ChartCard(QStringLiteral("Score Breakdown"), 240, chart_, inner);
    column_->addWidget(chartCard_);
    // Takes up spare height so that the cards stay at the top of a tall window. The metrics are
    // later inserted at position 0, above the chart.
    column_->addStretch(1);
    scroll->setWidget(inner);
    body_->addWidget(scroll);
    comparison_ = scroll;
    outer->addWidget(body_, 1);
}

void CompareTab::setInputs(const AnalyticsInputs &inputs)
{
    // Stored before the refresh, which reads it; the team picker and the rank in a team's details
    // use it later too.
    stats_ = inputs.stats;
    refresh();
}

// Leaves out chips that have been destroyed, so a position in the result need not match one in
// chipWidgets_.
QList<TeamChip *> CompareTab::chips() const
{
    QList<TeamChip *> list;
    for (const QPointer<TeamChip> &chip : chipWidgets_)
        if (chip)
            list.append(chip);
    return list;
}

// Rebuilds what depends on the statistics or the selection. The order matters: the focus is noted
// while the old chips still exist, the new chips and the visibility of "Add" are settled next, and
// only then can the focus be given back.
void CompareTab::refresh()
{
    const QStringList selected = selection_ ? selection_() : QStringList();
    const QList<TeamStats> shown = analytics::shownCompareTeams(stats_, selected);

    // The chips are made anew: the focus on one, or on its close mark, goes on to the same team's
    // new chip, or to the chip now in its place when the team went.
    int focusedAt = -1;
    QString focusedTeam;
    bool onClose = false;
    // Has to come before the chips are hidden, since Qt moves the focus away from a widget that is
    // being hidden.
    if (QWidget *focus = QApplication::focusWidget()) {
        for (qsizetype i = 0; i < chipWidgets_.size(); ++i) {
            TeamChip *chip = chipWidgets_.at(i);
            if (chip && (chip == focus || chip->isAncestorOf(focus))) {
                focusedAt = int(i);
                focusedTeam = chip->teamNumber();
                onClose = focus == chip->closeMark();
            }
        }
    }
    // Taking a chip out of the layout leaves it a visible child of the strip, so it is hidden as
    // well. Deletion waits for the event loop, which keeps a chip alive if one of its own handlers
    // is still running.
    for (const QPointer<TeamChip> &chip : chipWidgets_) {
        if (chip) {
            chipRow_->removeWidget(chip);
            chip->hide();
            chip->deleteLater();
        }
    }
    chipWidgets_.clear();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const TeamStats &team = shown[i];
        // The colour goes with the position, not the team: when the first team leaves, the second
        // moves to index 0 and takes the colour of that place.
        auto *chip = new TeamChip(team, argb(analytics::compareTeamColour(i)), add_->parentWidget());
        chipRow_->insertWidget(int(i), chip);
        chip->show(); // now, not on the layout's next turn: it may take the focus below
        chipWidgets_.append(chip);
        // Copied for the handler, because team refers into a list that is gone once refresh
        // returns.
        const QString number = team.teamNumber;
        connect(chip, &TeamChip::closeClicked, this, [this, number] {
            if (toggle_)
                toggle_(number);
        });
        // Capturing team copies the statistics, so the sheet shows them as they were when the chip
        // was made; the rank is looked up in stats_ at the moment of the click.
        connect(chip, &TeamChip::clicked, this, [this, team] {
            showTeamDetail(this, team, analytics::rankOf(stats_, team.teamNumber), false);
        });
    }
    // Must be settled before the focus is passed on below, where isVisible decides whether "Add"
    // can take it.
    add_->setVisible(shown.size() < analytics::kMaxCompared);
    keepTabOrder(this);
    if (focusedAt >= 0) {
        TeamChip *same = nullptr;
        for (const QPointer<TeamChip> &chip : chipWidgets_)
            if (chip && chip->teamNumber() == focusedTeam)
                same = chip;
        // "Add" is the fallback for when no chips remain. If the focused team went, its old
        // position is used, held to the last chip: with three chips and the focus on index 2,
        // removing that team gives min(2, 1) = 1, the new last chip; removing the middle one gives
        // index 1, the chip that followed it.
        QWidget *next = add_->isVisible() ? add_ : nullptr;
        if (same)
            next = onClose ? same->closeMark() : same;
        else if (!chipWidgets_.isEmpty())
            next = chipWidgets_.value(std::min<qsizetype>(focusedAt, chipWidgets_.size() - 1));
        if (next)
            next->setFocus(Qt::OtherFocusReason);
    }

    // Counts the teams shown, not the numbers selected. Below two, the old metrics and chart are
    // left as they are on the page out of view, and are brought up to date the next time two teams
    // are shown.
    if (shown.size() >= 2) {
        if (metrics_) {
            column_->removeWidget(metrics_);
            metrics_->hide();
            metrics_->deleteLater();
        }
        metrics_ = new CompareMetrics(shown, column_->parentWidget());
        column_->insertWidget(0, metrics_);
        // Unlike the metrics, the chart is kept and given the new teams.
        chart_->setTeams(shown);
        body_->setCurrentIndex(1);
    } else {
        // The line says that one team is selected, so it appears for exactly one; with an empty
        // selection the general hint stands alone.
        hintMore_->setVisible(selected.size() == 1);
        body_->setCurrentIndex(0);
    }
}

// Opens the picker on the current statistics and selection and hands it the same toggle the chips
// use, so a choice made there takes the same path through the owner.
void CompareTab::showTeamPicker()
{
    // Noted before the sheet opens, as the sheet may take the focus for itself.
    const bool fromAdd = QApplication::focusWidget() == add_;
    BottomSheet *sheet = showTeamPickerSheet(this, stats_, selection_ ? selection_() : QStringList(), toggle_);
    // "Add" goes at the limit, and the stop before it is the last chip's close mark, where the
    // next Space would take a team out again. The member goes on to the comparison instead.
    connect(sheet, &BottomSheet::finished, this, [this, fromAdd] {
        // Nothing to do when the sheet was not opened from a focused "Add", when "Add" is still
        // there to hold the focus, or when the tab is out of sight.
        if (!fromAdd || add_->isVisible() || !isVisible())
            return;
        // A focus that has already settled on a widget outside this tab is left alone. None at
        // all, or one on the tab or inside it, is moved on.
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus != this && !isAncestorOf(focus))
            return;
        // The scroll area is chosen when the comparison is showing; otherwise the last chip
        // itself, not its close mark, gets the focus.
        QWidget *next = body_->currentWidget() == comparison_ ? comparison_ : nullptr;
        if (!next && !chipWidgets_.isEmpty())
            next = chipWidgets_.last();
        if (next)
            next->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace quorvel
