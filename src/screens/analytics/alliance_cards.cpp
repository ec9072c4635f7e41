/*
 * Draws the suggested alliance and the ranked candidates as cards, and turns mouse and keyboard
 * input into signals for the owner. The suggestion card takes both its pick rows and its sums from
 * the swaps, so they describe the same three teams; it changes no pick itself and just asks for a
 * swap. The ranking card keeps a copy of its entry, because the details under its header are built
 * from it later, on first opening. Its mouse handlers and a timer share one press state, and a
 * press ends as a toggle, a long press or nothing.
 */
#include "screens/analytics/alliance_cards.h"

#include "logic/shown_numbers.h"
#include "platform/timings.h"
#include "screens/analytics/hue_parts.h"
#include "theme/color_scheme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/card.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <functional>

namespace quorvel {

namespace {

QLabel *plain(const QString &text, TextStyle style, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    return styledLabel(text, style, weight, color, parent);
}

// "✓ DEF 10.5" in green, or "⚠ SKILL 8.0" in orange.
QWidget *pill(const QString &text, bool good, QWidget *parent)
{
    // One colour serves the fill, the icon and the text; the fill is the same colour at 15%
    // opacity, so the text stays readable on it.
    const QColor color = hueColor(good ? Hue::green : Hue::orange);
    QFrame *box = tintedFrame(withOpacity(color, 0.15), QColor(), 10, parent);
    box->setObjectName(QStringLiteral("pill"));
    tintFrame(box, withOpacity(color, 0.15), QColor(), 10);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    row->addWidget(hueIcon(good ? QStringLiteral("check_circle") : QStringLiteral("warning"), 14, color, box));
    row->addWidget(plain(text, TextStyle::labelSmall, QFont::Bold, color, box));
    return box;
}

// A small two-line cell: the label above, the value below in bold in its colour.
QWidget *gridCell(const QString &label, const QString &value, const QColor &color, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(plain(label, TextStyle::labelSmall, QFont::Normal, analyticsScheme().onSurfaceVariant, cell));
    column->addWidget(plain(value, TextStyle::body, QFont::Bold, color, cell));
    return cell;
}

QString teamTitle(const TeamStats &team) { return QStringLiteral("Team ") + team.teamNumber; }

} // namespace

// ---- Recommendation card ----

RecommendationRow::RecommendationRow(const QString &label, const TeamStats &team, const QString &grade,
                                     bool overridden, bool swappable, QWidget *parent)
    : QFrame(parent)
    , swappable_(swappable)
{
    const ColorScheme &cs = analyticsScheme();
    setObjectName(QStringLiteral("recRow"));
    // A row that cannot be swapped gets neither the hand cursor nor the key handling. For the
    // others the keys raise the same clicked() as the mouse, so the card connects to one signal.
    if (swappable) {
        setCursor(Qt::PointingHandCursor);
        pressableByKeys(this, [this] { Q_EMIT clicked(); });
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    QLabel *labelText = plain(label, TextStyle::bodySmall, QFont::Normal, cs.onSurfaceVariant, this);
    // The fixed width makes the team names start at the same x in each row, whether the label
    // reads "You" or "Pick 1".
    labelText->setFixedWidth(44);
    row->addWidget(labelText);
    QLabel *title = plain(teamTitle(team), TextStyle::body, QFont::DemiBold, QColor(), this);
    title->setObjectName(QStringLiteral("recTeam"));
    row->addWidget(title);
    if (!team.preferredRole.isEmpty()) {
        QLabel *role = plain(team.preferredRole, TextStyle::labelSmall, QFont::Normal, cs.onSurfaceVariant, this);
        role->setObjectName(QStringLiteral("recRole"));
        row->addWidget(role);
    }
    if (overridden) {
        QLabel *pencil = hueIcon(QStringLiteral("edit"), 14, cs.primary, this);
        pencil->setObjectName(QStringLiteral("overriddenMark"));
        row->addWidget(pencil);
    }
    row->addStretch();
    if (swappable)
        row->addWidget(hueIcon(QStringLiteral("swap_horiz"), 18, cs.onSurfaceVariant, this));
    // An empty grade means there is nothing to rate, as for the member's own team. The dash takes
    // the same 34 pixels that the badge is given, so the right-hand column stays aligned.
    if (grade.isEmpty()) {
        QLabel *dash = plain(QStringLiteral("–"), TextStyle::body, QFont::Bold, hueColor(Hue::grey), this);
        dash->setAlignment(Qt::AlignCenter);
        dash->setFixedSize(34, 34);
        row->addWidget(dash);
    } else {
        row->addWidget(gradeBadge(grade, gradeBadgeOpacity(grade, false), 34, this));
    }
}

void RecommendationRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must still lie inside the row: pressing, sliding off and letting go cancels the
    // tap. Buttons other than the left one never raise clicked().
    if (swappable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

RecommendationCard::RecommendationCard(const TeamStats &mine, const Recommendation &recommended,
                                       const PickSwaps &swaps, QWidget *parent)
    : QFrame(parent)
{
    const ColorScheme &cs = analyticsScheme();
    setObjectName(QStringLiteral("recommendationCard"));
    tintFrame(this, withOpacity(cs.primaryContainer, 0.25), withOpacity(cs.primary, 0.2), 14);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(2);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(hueIcon(QStringLiteral("star"), 18, cs.primary, this));
    header->addWidget(plain(QStringLiteral("Recommended Alliance"), TextStyle::titleMedium, QFont::Bold, cs.primary, this));
    header->addStretch();
    column->addLayout(header);

    // The member's own team passes an empty grade and is neither overridden nor swappable, so its
    // row shows a dash, no pencil and no swap icon, and its clicked() needs no connection.
    column->addWidget(new RecommendationRow(QStringLiteral("You"), mine, QString(), false, false, this));
    for (int slot = 0; slot < 2; ++slot) {
        // Gives the swapped-in team when the slot has an override and the recommended one
        // otherwise. Slots count from 0 here and in swapRequested(), while the labels count from
        // 1: slot 0 is "Pick 1".
        const PickEntry &pick = swaps.effective(slot, recommended);
        auto *row = new RecommendationRow(slot == 0 ? QStringLiteral("Pick 1") : QStringLiteral("Pick 2"), pick.stats,
                                          pick.grade, swaps.isOverridden(slot), true, this);
        // Replaces the "recRow" name given by the row's constructor, so the two pick rows can be
        // told apart by name; the member's row keeps "recRow".
        row->setObjectName(slot == 0 ? QStringLiteral("pick1") : QStringLiteral("pick2"));
        // The slot is captured by value, since the loop variable is gone by the time a row is
        // tapped.
        connect(row, &RecommendationRow::clicked, this, [this, slot] { Q_EMIT swapRequested(slot); });
        column->addWidget(row);
    }
    column->addWidget(new Divider(this));

    // Worked out from the effective picks, not the recommended ones, so a swap changes the pills
    // and the roles check along with the rows.
    const AllianceTrio trio =
        allianceTrio(mine, swaps.effective(0, recommended).stats, swaps.effective(1, recommended).stats);
    auto *sums = new QHBoxLayout;
    sums->setSpacing(6);
    // The number is rounded to one decimal for display only. Whether the pill is green or orange
    // comes from the trio's own flag, so a sum shown as 10.5 is not compared with anything here.
    QWidget *def = pill(QStringLiteral("DEF ") + fixedText(trio.defenseSum, 1), trio.defenseGood, this);
    def->setObjectName(QStringLiteral("defPill"));
    sums->addWidget(def);
    QWidget *skill = pill(QStringLiteral("SKILL ") + fixedText(trio.skillSum, 1), trio.skillGood, this);
    skill->setObjectName(QStringLiteral("skillPill"));
    sums->addWidget(skill);
    sums->addStretch();
    // Three states: no value leaves the roles check out altogether, false shows a green tick and
    // true an orange warning. Testing rolesClash alone asks whether there is a value, not whether
    // the roles clash; the answer needs the dereference.
    if (trio.rolesClash) {
        const QColor color = hueColor(*trio.rolesClash ? Hue::orange : Hue::green);
        sums->addWidget(hueIcon(*trio.rolesClash ? QStringLiteral("warning") : QStringLiteral("check_circle"), 14,
                                color, this));
        QLabel *roles = plain(QStringLiteral("Roles"), TextStyle::labelSmall, QFont::Bold, color, this);
        roles->setObjectName(QStringLiteral("rolesCheck"));
        roles->setProperty("clash", *trio.rolesClash);
        sums->addWidget(roles);
    }
    column->addSpacing(6);
    column->addLayout(sums);
}

// ---- Ranking card ----

AllianceCard::AllianceCard(const RankingEntry &entry, int rank, bool pitScouted, QWidget *parent)
    : QFrame(parent)
    , entry_(entry)
    , rank_(rank)
    , pitScouted_(pitScouted)
{
    const ColorScheme &cs = analyticsScheme();
    setObjectName(QStringLiteral("allianceCard"));
    setProperty("teamNumber", entry.stats.teamNumber);
    tintFrame(this, cs.surfaceContainerLow, cs.outlineVariant, 12);
    // One press may raise at most one long press, so the timer must not repeat while the button
    // stays down.
    hold_.setSingleShot(true);
    connect(&hold_, &QTimer::timeout, this, [this] {
        // Set even when the team has no pit report. A long hold on such a card then does nothing
        // at all, instead of toggling the card when the button is released.
        held_ = true;
        if (pitScouted_)
            Q_EMIT pitReportRequested();
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    // The header has no mouse handling of its own: presses on it travel up to the card, whose
    // handlers compare the position with the header's geometry. Only keyboard presses are taken
    // here, and they toggle the card directly without touching the press state.
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("allianceCardHeader"));
    header_->setCursor(Qt::PointingHandCursor);
    pressableByKeys(header_, [this] { setExpanded(!expanded_); });
    auto *row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(gradeBadge(entry.grade, gradeBadgeOpacity(entry.grade, true), 40, header_));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(plain(teamTitle(entry.stats), TextStyle::body, QFont::DemiBold, QColor(), header_));
    if (!entry.stats.preferredRole.isEmpty()) {
        QLabel *role = plain(capitalisedRole(entry.stats.preferredRole), TextStyle::labelSmall, QFont::DemiBold,
                             cs.onSecondaryContainer, header_);
        role->setObjectName(QStringLiteral("rolePill"));
        role->setStyleSheet(QStringLiteral("QLabel#rolePill { background: %1; border-radius: 8px; padding: 1px 6px; }")
                                .arg(cssColor(cs.secondaryContainer)));
        titleRow->addWidget(role);
    }
    titleRow->addStretch();
    texts->addLayout(titleRow);
    QLabel *subtitle = plain(allianceCardSubtitle(entry.score, entry.stats.matchCount, pitScouted),
                             TextStyle::bodySmall, QFont::Normal, cs.onSurfaceVariant, header_);
    subtitle->setObjectName(QStringLiteral("allianceSubtitle"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    if (pitScouted) {
        QLabel *tool = hueIcon(QStringLiteral("build"), 16, cs.onSurfaceVariant, header_);
        tool->setObjectName(QStringLiteral("pitReportMark"));
        tool->setToolTip(QStringLiteral("Long-press to view pit report"));
        // The keyboard's way to the long press: a stop of its own that opens the report on Enter or
        // Space. Only Tab reaches it; a click on it is a click on the header.
        pressableByKeys(tool, [this] { Q_EMIT pitReportRequested(); });
        tool->setFocusPolicy(Qt::TabFocus);
        row->addWidget(tool);
    }
    row->addWidget(plain(QStringLiteral("#") + QString::number(rank), TextStyle::bodySmall, QFont::Bold,
                         cs.onSurfaceVariant, header_));
    arrow_ = hueIcon(QStringLiteral("expand_more"), 20, cs.onSurfaceVariant, header_);
    row->addWidget(arrow_);
    column->addWidget(header_);
}

// Compares everything the card was built from, so a true result means a rebuild would draw the
// same content. Whether the card is open is left out on purpose of the comparison: a card that is
// kept also keeps its open or closed state. The score is compared exactly, so even a change too
// small to alter the shown text counts as different.
bool AllianceCard::shows(const RankingEntry &entry, int rank, bool pitScouted) const
{
    return rank == rank_ && pitScouted == pitScouted_ && entry.score == entry_.score && entry.grade == entry_.grade
           && entry.breakdown == entry_.breakdown && entry.stats == entry_.stats;
}

void AllianceCard::setExpanded(bool expanded)
{
    // Leaving early when nothing changes spares the arrow a needless redraw; a new card starts
    // closed, so closing it before it was ever opened ends here.
    if (expanded_ == expanded)
        return;
    expanded_ = expanded;
    if (expanded && !body_)
        buildBody(); // most cards are never opened
    // Closing merely hides the body. It is built once and shown again on the next opening, which
    // works because entry_ is never changed after construction.
    if (body_)
        body_->setVisible(expanded);
    arrow_->setPixmap(Icons::pixmap(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 20,
                                    analyticsScheme().onSurfaceVariant));
}

void AllianceCard::buildBody()
{
    const ColorScheme &cs = analyticsScheme();
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("allianceCardBody"));
    auto *column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    const QColor quality = hueColor(qualityHue(entry_.score));
    // The score is a fraction: the ring takes it as it is, while the text needs it times 100. A
    // score of 0.8734 is drawn as "87.34%".
    top->addWidget(new ProgressRing(entry_.score, quality, fixedText(entry_.score * 100, 2) + QStringLiteral("%"),
                                    QStringLiteral("match"), body_));
    QFrame *cells = tintedFrame(cs.surfaceContainerHigh, QColor(), 10, body_);
    auto *grid = new QGridLayout(cells);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(12);
    const TeamStats &t = entry_.stats;
    grid->addWidget(gridCell(QStringLiteral("Climb"), QStringLiteral("L") + QString::number(t.maxClimbLevel),
                             hueColor(climbHue(t.maxClimbLevel)), cells),
                    0, 0);
    grid->addWidget(gridCell(QStringLiteral("Defense"), fixedText(t.avgDefense, 1) + QStringLiteral("/5"),
                             hueColor(Hue::blue), cells),
                    0, 1);
    grid->addWidget(gridCell(QStringLiteral("Teleop"), fixedText(t.avgTeleopFuel, 1), cs.secondary, cells), 1, 0);
    grid->addWidget(gridCell(QStringLiteral("Driver Skill"), fixedText(t.avgDriverSkill, 1) + QStringLiteral("/5"),
                             hueColor(Hue::purple), cells),
                    1, 1);
    top->addWidget(cells, 1);
    column->addLayout(top);
    column->addWidget(plain(QStringLiteral("Factor Breakdown"), TextStyle::bodySmall, QFont::Bold, QColor(), body_));
    for (const AllianceFactor &factor : entry_.breakdown) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        QLabel *name = plain(factor.name, TextStyle::labelSmall, QFont::Normal, cs.onSurfaceVariant, body_);
        // A common name width lets all the bars start at the same x and share the same length, so
        // they can be compared by eye.
        name->setFixedWidth(92);
        line->addWidget(name);
        auto *bar = new FactorBar(factor.value, hueColor(qualityHue(factor.value)), body_);
        bar->setObjectName(QStringLiteral("factorBar"));
        line->addWidget(bar, 1);
        column->addLayout(line);
    }
    // The cast holds because the constructor installed a QVBoxLayout on the card. The header is
    // already in it, so the body lands underneath.
    static_cast<QVBoxLayout *>(layout())->addWidget(body_);
}

void AllianceCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QFrame::mousePressEvent(event);
    // A left press is not passed to QFrame, whose default would ignore the event and let it go to
    // the parent. Keeping it accepted makes Qt send the following moves and the release to this
    // card.
    pressing_ = true;
    held_ = false;
    pressPos_ = event->position().toPoint();
    // The hold time is read at each press, not at construction, so replaced timings apply from the
    // next press on.
    hold_.start(Timings::current().pitReportHold);
}

void AllianceCard::mouseMoveEvent(QMouseEvent *event)
{
    // A drag (a scroll) is no long press.
    if (pressing_ && (event->position().toPoint() - pressPos_).manhattanLength() > 12)
        hold_.stop();
    QFrame::mouseMoveEvent(event);
}

void AllianceCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The release that ends a double click arrives here with no press open, because the
    // double-click handler starts none. It must not toggle the card.
    if (!pressing_)
        return QFrame::mouseReleaseEvent(event);
    pressing_ = false;
    hold_.stop();
    const QPoint at = event->position().toPoint();
    // Toggles only after a short press that ends over the header near where it began, so clicks in
    // the open body and drags leave the card alone. A press at (20, 15) released at (28, 19) moved
    // 12 and toggles; released at (28, 20) it moved 13 and does not.
    if (!held_ && header_->geometry().contains(at) && (at - pressPos_).manhattanLength() <= 12)
        setExpanded(!expanded_);
}

// QWidget's default would call mousePressEvent() here, and the release after it would undo the
// toggle of the first click.
void AllianceCard::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a double click opens nothing and toggles nothing.
    event->accept();
}

} // namespace quorvel
