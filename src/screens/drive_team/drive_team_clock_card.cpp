/*
 * Draws the match clock from a ClockState handed in from outside and turns its single button into
 * start or stop requests. showClock and setMetrics store what they are given and call restyle only
 * when the phase, the running flag or the metrics change. restyle derives colours, fonts and the
 * button's look, and paintEvent fills the background from the colour restyle left in color_. A
 * click does not alter the clock state here: the card emits a signal and shows the result when
 * showClock is called again.
 */
#include "screens/drive_team/drive_team_clock_card.h"

#include "theme/app_theme.h"
#include "theme/tonal_palette.h"
#include "theme/style_sheet.h"
#include "widgets/kit/filled_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr qreal kRadius = 16;

QFont boldPixels(QFont font, int pixels)
{
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

} // namespace

DriveClockCard::DriveClockCard(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("driveClockCard"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(24, 20, 24, 20);

    pill_ = new FilledLabel(this); // fully rounded, whatever its height
    pill_->setObjectName(QStringLiteral("drivePhasePill"));
    pill_->setTextFormat(Qt::PlainText);
    pill_->setAlignment(Qt::AlignCenter);
    pill_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    layout_->addWidget(pill_, 0, Qt::AlignHCenter);

    time_ = new QLabel(this);
    time_->setObjectName(QStringLiteral("driveClockText"));
    time_->setTextFormat(Qt::PlainText);
    time_->setAlignment(Qt::AlignCenter);
    time_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout_->addWidget(time_, 0, Qt::AlignHCenter);

    button_ = makeButton(QString(), ButtonVariant::filled, this);
    button_->setObjectName(QStringLiteral("driveClockButton"));
    button_->setMinimumWidth(160);
    connect(button_, &QPushButton::clicked, this, [this] {
        // The state at the moment of the click picks the signal, so one connection serves both
        // faces of the button.
        if (clock_.running)
            Q_EMIT stopRequested();
        else
            Q_EMIT startRequested();
    });
    layout_->addWidget(button_, 0, Qt::AlignHCenter);

    // The labels and the button have no text yet; this fills them from the default clock state
    // before the first showClock.
    restyle();
}

void DriveClockCard::showClock(const driveclock::ClockState &clock)
{
    // Compared before clock_ is overwritten. A step from 75 to 74 seconds within one phase only
    // sets the time text and leaves fonts and style sheets alone.
    const bool restyleNeeded = clock.phase != clock_.phase || clock.running != clock_.running;
    clock_ = clock;
    time_->setText(driveclock::clockText(clock.secondsLeft));
    if (restyleNeeded)
        restyle();
}

void DriveClockCard::setMetrics(const driveclock::ClockMetrics &metrics)
{
    // The page passes metrics on each resize, so equal ones return before any restyling.
    if (metrics == metrics_)
        return;
    metrics_ = metrics;
    restyle();
}

void DriveClockCard::restyle()
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    const QColor phase = QColor::fromRgba(driveclock::phaseColor(clock_.phase));
    // The clock is drawn in the phase's colour and the pill carries white text on it: each in
    // the phase's shade that reads there.
    color_ = readableHue(phase);
    const QColor pillFill = colormath::readableOn(phase, Qt::white);
    layout_->setSpacing(metrics_.spacing);

    QFont pillFont = boldPixels(font(), metrics_.pillPixels);
    pillFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    pill_->setFont(pillFont);
    pill_->setText(clock_.phase);
    // pill_ is declared as a QLabel, but the constructor creates a FilledLabel; the cast depends
    // on that. The style sheet below keeps the label's own background transparent, leaving the
    // fill to setFill.
    static_cast<FilledLabel *>(pill_)->setFill(pillFill);
    pill_->setStyleSheet(
        QStringLiteral("QLabel#drivePhasePill { background: transparent; color: white; padding: 6px 20px; }"));

    time_->setFont(boldPixels(font(), metrics_.clockPixels));
    time_->setStyleSheet(
        QStringLiteral("QLabel#driveClockText { color: %1; background: transparent; }").arg(cssColor(color_)));
    // Needed for the constructor's call, when no showClock has set the time yet.
    time_->setText(driveclock::clockText(clock_.secondsLeft));

    if (clock_.running) {
        button_->setText(QStringLiteral("Stop"));
        button_->setIcon(Icons::icon(QStringLiteral("stop"), scheme.onPrimary));
    } else {
        button_->setText(QStringLiteral("Start Match"));
        button_->setIcon(Icons::icon(QStringLiteral("play_arrow"), scheme.onPrimary));
    }
    // The card's own background uses color_, and changing the child widgets would not be sure to
    // repaint it.
    update();
}

void DriveClockCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1-pixel border falls on whole pixels and is not cut off at the widget's
    // edge.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor from = color_;
    from.setAlphaF(0.20f);
    QColor to = color_;
    to.setAlphaF(0.05f);
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    QPainterPath path;
    path.addRoundedRect(area, kRadius, kRadius);
    painter.fillPath(path, gradient);
    QColor edge = color_;
    edge.setAlphaF(0.25f);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(path);
}

} // namespace quorvel
