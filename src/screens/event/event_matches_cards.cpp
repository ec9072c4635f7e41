/*
 * Builds the small widgets that show match labels, alliances, scores, teams and reminder times.
 * Helper functions make the tints, blended colours, icon labels and score boxes that the
 * constructors then lay out. The match cards read their match once, while being built, so a
 * changed score or fill state needs a new card. Their taps go out through the callbacks passed in.
 * The last two classes have no child widgets: they paint themselves from their text, colour and
 * button state, and the reminder card also fades between its unselected and selected look.
 */
#include "screens/event/event_matches_cards.h"

#include "logic/match_list.h"
#include "widgets/kit/progress_indicators.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvel {

namespace matchcolors {

// The value is laid out as alpha, red, green, blue, so the leading FF makes these base colours
// opaque; paler forms come from tint().
QColor red() { return QColor::fromRgba(0xFFD32F2F); }
QColor blue() { return QColor::fromRgba(0xFF1976D2); }
QColor amber() { return QColor::fromRgba(0xFFFFA000); }

// Replaces the alpha rather than scaling it, so tinting an already tinted colour does not make it
// paler still. The alpha runs from 0 to 1: red at 0.20 keeps its hue and becomes one fifth opaque.
QColor tint(const QColor &color, double alpha)
{
    QColor c = color;
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace matchcolors

namespace {

QLabel *iconLabel(const QString &name, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(name, size, color));
    label->setFixedSize(size, size);
    return label;
}

// Joins the numbers with two spaces in the order of the list, so 254 and 1678 become "254  1678";
// an empty list gives an empty text.
QString teamText(const QList<qint64> &teams)
{
    QStringList numbers;
    for (const qint64 team : teams)
        numbers.append(QString::number(team));
    return numbers.join(QStringLiteral("  "));
}

// The score in a box: the winner's tinted at 20 % with a border and coloured text, the other's
// at 8 % with neutral text.
QLabel *scoreBox(qint64 score, const QColor &color, bool isWinner, int minWidth, TextStyle style, QWidget *parent)
{
    auto *box = styledLabel(QString::number(score), style, QFont::Bold, isWinner ? color : scheme().onSurface, parent);
    // The style sheet below selects by this name, so the two must change together, or the box
    // loses its background, border and padding.
    box->setObjectName(QStringLiteral("scoreBox"));
    box->setProperty("winner", isWinner);
    box->setAlignment(Qt::AlignCenter);
    box->setMinimumWidth(minWidth);
    box->setStyleSheet(
        QStringLiteral("QLabel#scoreBox { background: %1; border: %2; border-radius: 8px; padding: 4px 8px; }")
            .arg(cssColor(matchcolors::tint(color, isWinner ? 0.20 : 0.08)),
                 isWinner ? QStringLiteral("2px solid %1").arg(cssColor(color)) : QStringLiteral("none")));
    return box;
}

// Mixes each channel, alpha included, in a straight line: t = 0 gives `from` and t = 1 gives `to`.
// An alpha of 0.30 blended towards 1.0 at t = 0.5 becomes 0.65. Nothing clamps t, so callers must
// keep it within 0 to 1.
QColor blend(const QColor &from, const QColor &to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

} // namespace

// An invalid colour, the default argument, leaves both the icon and the ring in their own default
// colours. The icon is kept in a member because setBusy() clears the button's icon and needs it
// again afterwards.
BusyToolButton::BusyToolButton(const QString &iconName, const QString &tooltip, const QColor &color, QWidget *parent)
    : QToolButton(parent)
    , icon_(color.isValid() ? Icons::icon(iconName, color) : Icons::icon(iconName))
{
    setIcon(icon_);
    setToolTip(tooltip);
    setAutoRaise(true);
    setIconSize(QSize(20, 20));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The ring is a child in a centred layout, so it appears in the middle of the button; it stays
    // hidden until setBusy(true).
    spinner_ = new ProgressSpinner(16, this);
    if (color.isValid())
        spinner_->setColor(color);
    spinner_->hide();
    layout->addWidget(spinner_, 0, Qt::AlignCenter);
}

// Changes only the look: a busy button still takes clicks unless the caller also disables it, as
// CompletedMatchCard does. The icon is emptied while the ring shows, so the two are not drawn over
// each other.
void BusyToolButton::setBusy(bool busy)
{
    busy_ = busy;
    setIcon(busy ? QIcon() : icon_);
    spinner_->setVisible(busy);
}

SectionHeader::SectionHeader(const QString &title, int count, const QString &iconName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sectionHeader"));
    const QColor primary = scheme().primary;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 4);
    row->setSpacing(8);
    row->addWidget(iconLabel(iconName, 18, primary, this));
    auto *titleLabel = styledLabel(title, TextStyle::titleMedium, QFont::DemiBold, primary, this);
    titleLabel->setObjectName(QStringLiteral("sectionTitle"));
    row->addWidget(titleLabel);
    auto *pill =
        styledLabel(QString::number(count), TextStyle::labelSmall, QFont::Bold, scheme().onPrimaryContainer, this);
    pill->setObjectName(QStringLiteral("sectionCount"));
    pill->setStyleSheet(QStringLiteral("QLabel#sectionCount { background: %1; border-radius: 9px; padding: 1px 8px; }")
                            .arg(cssColor(scheme().primaryContainer)));
    row->addWidget(pill);
    // The stretch takes the spare width, which keeps the icon, title and pill together at the
    // left.
    row->addStretch(1);
}

AllianceChips::AllianceChips(const QList<qint64> &teams, const QColor &color, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *dot = new QLabel(this);
    dot->setFixedSize(6, 6);
    // A radius of half the 6 pixel side turns the square label into a round dot.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(cssColor(color)));
    row->addWidget(dot, 0, Qt::AlignVCenter);
    auto *numbers = styledLabel(teamText(teams), TextStyle::bodySmall, QFont::Medium, QColor(), this);
    numbers->setObjectName(QStringLiteral("allianceTeams"));
    row->addWidget(numbers);
    row->addStretch(1);
}

AllianceRow::AllianceRow(const QString &label, const QList<qint64> &teams, const QColor &color, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("allianceRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    auto *chip = styledLabel(label, TextStyle::labelSmall, QFont::Bold, color, this);
    chip->setObjectName(QStringLiteral("allianceChip"));
    chip->setAlignment(Qt::AlignCenter);
    // The fixed width makes the team numbers of stacked rows line up whatever the label says: with
    // no left margin and a spacing of 10 they start at 52.
    chip->setFixedWidth(42);
    chip->setStyleSheet(QStringLiteral("QLabel#allianceChip { background: %1; border-radius: 6px; padding: 3px 0; }")
                            .arg(cssColor(matchcolors::tint(color, 0.15))));
    row->addWidget(chip);
    auto *numbers = styledLabel(teamText(teams), TextStyle::body, QFont::Medium, QColor(), this);
    numbers->setObjectName(QStringLiteral("allianceTeams"));
    row->addWidget(numbers, 1);
}

// Draws the result it is told and compares nothing: the caller decides `isWinner`, and may pass
// false for both columns on a tie.
ScoreColumn::ScoreColumn(const QString &label, qint64 score, const QColor &color, bool isWinner, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("scoreColumn"));
    setProperty("winner", isWinner);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *title = styledLabel(label, TextStyle::labelSmall, QFont::Bold, color, this);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel *box = scoreBox(score, color, isWinner, 84, TextStyle::titleLarge, this);
    // Scales the font that the box already has, so a 10 point font becomes 14. This needs a font
    // sized in points, since pointSizeF() is -1 for one sized in pixels.
    QFont big = box->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    box->setFont(big);
    box->setMinimumHeight(56);
    column->addWidget(box);
    auto *trophy = iconLabel(QStringLiteral("emoji_events"), 20, color, this);
    trophy->setObjectName(QStringLiteral("winnerTrophy"));
    // Kept in the layout when hidden, so both columns stay the same height.
    QSizePolicy keep = trophy->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    // sizePolicy() returned a copy, so the flag has no effect until the policy is set back.
    trophy->setSizePolicy(keep);
    trophy->setVisible(isWinner);
    column->addWidget(trophy, 0, Qt::AlignHCenter);
}

AllianceSectionLabel::AllianceSectionLabel(const QString &label, const QColor &color, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    auto *bar = new QLabel(this);
    bar->setFixedSize(3, 14);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(cssColor(color)));
    row->addWidget(bar);
    auto *text = styledLabel(label, TextStyle::body, QFont::DemiBold, color, this);
    text->setObjectName(QStringLiteral("allianceSectionLabel"));
    row->addWidget(text, 1);
}

UpcomingMatchCard::UpcomingMatchCard(const FrcMatch &match, const QString &timeText, std::function<void()> onTap,
                                     QWidget *parent)
    : Card(parent)
{
    setObjectName(QStringLiteral("upcomingMatchCard"));
    setClickable(true);
    body()->setContentsMargins(14, 10, 10, 10);
    // Created without a parent because the card's body is already its layout; addLayout() then
    // takes ownership.
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    body()->addLayout(row);

    auto *labelColumn = new QWidget(this);
    // The fixed width starts the alliances at the same place on every card, however long the label
    // or time is.
    labelColumn->setFixedWidth(110);
    auto *labels = new QVBoxLayout(labelColumn);
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(2);
    auto *title = styledLabel(matchLabel(match), TextStyle::body, QFont::Bold, QColor(), labelColumn);
    title->setObjectName(QStringLiteral("matchLabel"));
    labels->addWidget(title);
    auto *time = styledLabel(timeText, TextStyle::bodySmall, QFont::Normal, scheme().onSurfaceVariant, labelColumn);
    time->setObjectName(QStringLiteral("matchTime"));
    labels->addWidget(time);
    row->addWidget(labelColumn);

    auto *alliances = new QVBoxLayout;
    alliances->setSpacing(4);
    alliances->addWidget(new AllianceChips(match.redTeams, matchcolors::red(), this));
    alliances->addWidget(new AllianceChips(match.blueTeams, matchcolors::blue(), this));
    row->addLayout(alliances, 1);
    // Decoration only: reminders are set from the match's sheet.
    row->addWidget(iconLabel(QStringLiteral("notifications_none"), 20, scheme().onSurfaceVariant, this));

    // An empty std::function throws when called, so a card built without a callback must check
    // before it calls.
    connect(this, &Card::clicked, this, [onTap] {
        if (onTap)
            onTap();
    });
}

CompletedMatchCard::CompletedMatchCard(const FrcMatch &match, std::function<void()> onTap,
                                       std::function<void()> onAddMissing, bool filling, QWidget *parent)
    : Card(parent)
{
    setObjectName(QStringLiteral("completedMatchCard"));
    setClickable(true);
    // The callback doubles as the flag: having one makes the card amber and adds the button, while
    // an empty one gives the plain card with the mark.
    const bool needsScouting = bool(onAddMissing);
    setProperty("needsScouting", needsScouting);
    if (needsScouting) {
        // Qt writes the `::` of a namespaced class as `--` in a style sheet. Renaming the
        // namespace or the class without changing this text would drop the amber look without an
        // error. Selecting by type also keeps the border off the child labels.
        setStyleSheet(QStringLiteral("quorvel--CompletedMatchCard { background: %1; border: 1px solid %2; }")
                          .arg(cssColor(blend(scheme().surfaceContainerLow, matchcolors::amber(), 0.12)),
                               cssColor(matchcolors::tint(matchcolors::amber(), 0.5))));
    }
    body()->setContentsMargins(14, 8, 8, 8);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    body()->addLayout(row);

    auto *title = styledLabel(matchLabel(match), TextStyle::body, QFont::Bold, QColor(), this);
    title->setObjectName(QStringLiteral("matchLabel"));
    // 64 wide, so the score boxes line up; wider only for a label that would not fit.
    title->setMinimumWidth(64);
    row->addWidget(title);

    // A missing score counts as 0; only a strictly higher score wins.
    const qint64 red = match.redScore.value_or(0);
    const qint64 blue = match.blueScore.value_or(0);
    // With 45 to 45 both comparisons are false, so neither box is marked; with no red score and 12
    // for blue, the card shows 0 - 12 and marks blue.
    row->addWidget(scoreBox(red, matchcolors::red(), red > blue, 52, TextStyle::body, this));
    row->addWidget(styledLabel(QStringLiteral("-"), TextStyle::body, QFont::Normal, scheme().onSurfaceVariant, this));
    row->addWidget(scoreBox(blue, matchcolors::blue(), blue > red, 52, TextStyle::body, this));
    row->addStretch(1);

    if (needsScouting) {
        addMissing_ = new BusyToolButton(QStringLiteral("add_task"), QStringLiteral("Add missing reports"),
                                         matchcolors::amber(), this);
        addMissing_->setObjectName(QStringLiteral("addMissingButton"));
        addMissing_->setBusy(filling);
        // The ring alone does not stop clicks, so the button is disabled as well while the fill
        // runs.
        addMissing_->setEnabled(!filling);
        // Needs no check for an empty callback, because this branch is reached only when there is
        // one.
        connect(addMissing_, &QToolButton::clicked, this, [onAddMissing] { onAddMissing(); });
        row->addWidget(addMissing_);
    } else {
        auto *mark = iconLabel(QStringLiteral("assessment"), 20, scheme().onSurfaceVariant, this);
        mark->setObjectName(QStringLiteral("assessmentMark"));
        row->addWidget(mark);
        row->addSpacing(8);
    }
    connect(this, &Card::clicked, this, [onTap] {
        if (onTap)
            onTap();
    });
}

TeamSelectCard::TeamSelectCard(qint64 teamNumber, const QColor &color, QWidget *parent)
    : QAbstractButton(parent)
    , teamNumber_(teamNumber)
    , color_(color)
{
    setObjectName(QStringLiteral("teamSelectCard"));
    setText(QString::number(teamNumber));
    setCursor(Qt::PointingHandCursor);
    // The height stays at that of sizeHint() while the width grows with the space available, so
    // the hint's proportions hold only at its own width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = font();
    // Longer numbers get smaller digits to fit the cell: 1678 is drawn at 15 pixels, 10254 at 13.
    f.setPixelSize(text().size() < 5 ? 15 : 13);
    f.setBold(true);
    setFont(f);
}

QSize TeamSelectCard::sizeHint() const
{
    // Cells are 2.2 times as wide as high.
    return QSize(110, 50);
}

void TeamSelectCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset keeps the 1 pixel outline, which is centred on the rectangle's edge,
    // inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(matchcolors::tint(color_, 0.30), 1));
    // Pressed is tested before hovered, because a pressed card is normally under the pointer too
    // and must get the stronger tint.
    p.setBrush(matchcolors::tint(color_, isDown() ? 0.18 : underMouse() ? 0.14 : 0.10));
    p.drawRoundedRect(r, 10, 10);

    const QPixmap icon = Icons::pixmap(QStringLiteral("assignment"), 18, color_);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Icon, gap and number are centred as one group. In a card 110 wide with a number 40 wide the
    // total is 64, so the icon starts at 23 and the number at 47.
    const int total = 18 + 6 + textWidth;
    int x = (width() - total) / 2;
    p.drawPixmap(x, (height() - 18) / 2, icon);
    // Moves past the icon and its gap, 18 + 6, and must change together with the total above.
    x += 24;
    p.setPen(color_);
    p.setFont(font());
    p.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

NotifyTimeCard::NotifyTimeCard(int minutes, QWidget *parent)
    : QAbstractButton(parent)
    , minutes_(minutes)
{
    setObjectName(QStringLiteral("notifyTimeCard"));
    setCheckable(true); // the card's own selection; nothing reads it
    setText(timeText(minutes));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    animation_.setDuration(200);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    // The animation paints nothing itself; each new value only asks for a repaint, and
    // paintEvent() reads the value.
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // A tap during the fade only flips the direction, so the colours turn back from where they are
    // instead of jumping. When the fade has stopped, start() begins at the end that matches the
    // direction.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        animation_.setDirection(on ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        if (animation_.state() != QAbstractAnimation::Running)
            animation_.start();
    });
}

// Below 60 the minutes are shown as they are, so 45 gives "45 min". From 60 up the integer
// division keeps only the full hours, so 120 gives "2 hr".
QString NotifyTimeCard::timeText(int minutes)
{
    if (minutes >= 60)
        return QString::number(minutes / 60) + QStringLiteral(" hr");
    return QString::number(minutes) + QStringLiteral(" min");
}

QSize NotifyTimeCard::sizeHint() const
{
    // Cells are 2.8 times as wide as high.
    return QSize(154, 55);
}

void NotifyTimeCard::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = scheme();
    // The animation's value counts only while it runs; at rest the checked state decides, so a
    // card that was never tapped is drawn right without the animation having started.
    const double t = animation_.state() == QAbstractAnimation::Running ? animation_.currentValue().toDouble()
                                                                       : (isChecked() ? 1.0 : 0.0);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The border grows from 1.0 to 1.5 with the fade, and the inset of half its width grows too,
    // so the stroke stays inside the widget.
    const double borderWidth = 1.0 + 0.5 * t;
    const QRectF r = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    p.setPen(QPen(blend(matchcolors::tint(s.outline, 0.30), s.primary, t), borderWidth));
    p.setBrush(blend(s.surfaceContainerHigh, s.primaryContainer, t));
    p.drawRoundedRect(r, 12, 12);

    const QColor fg = blend(s.onSurfaceVariant, s.onPrimaryContainer, t);
    // Colours and border fade with t, but the bell and the check mark switch at once with the
    // checked state.
    const bool on = isChecked();
    const int iconSize = 20;
    p.drawPixmap(12, (height() - iconSize) / 2,
                 Icons::pixmap(on ? QStringLiteral("notifications_active") : QStringLiteral("notifications_none"),
                               iconSize, on ? s.primary : fg));
    QFont big = font();
    big.setBold(true);
    p.setFont(big);
    p.setPen(fg);
    // The text starts at 42, after the bell, and leaves 34 at the right for the check mark even
    // when there is none, so selecting does not shift it. At a width of 154 the text ends at 120
    // and the mark covers 124 to 142.
    const QRect textRect(12 + iconSize + 10, 6, width() - (12 + iconSize + 10) - 34, height() - 12);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text());
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    p.setFont(small);
    // Shares the rectangle with the time: one is aligned to the top and the other to the bottom,
    // which makes two lines without measuring either.
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("before match"));
    if (on)
        p.drawPixmap(width() - 30, (height() - 18) / 2, Icons::pixmap(QStringLiteral("check_circle"), 18, s.primary));
}

} // namespace quorvel
