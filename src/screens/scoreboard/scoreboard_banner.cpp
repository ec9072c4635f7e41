#include "screens/scoreboard/scoreboard_banner.h"

#include "screens/scoreboard/scoreboard_style.h"
#include "theme/tonal_palette.h"
#include "widgets/kit/bound_step.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

const QColor kFaded(255, 255, 255, 179);

void setLabelColor(QLabel *label, const QColor &color)
{
    label->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4); background: transparent;")
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue())
                             .arg(color.alpha()));
}

QLabel *bannerLabel(Qt::Alignment alignment, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    setLabelColor(label, color);
    return label;
}

// The neighbours' faded white, as faint as still reads on `bg`; white itself always does there.
QColor fadedWhiteOn(const QColor &bg)
{
    QColor faded = kFaded;
    while (faded.alpha() < 255 && colormath::contrastRatio(colormath::blend(bg, Qt::white, faded.alphaF()), bg) < 4.5)
        faded.setAlpha(faded.alpha() + 1);
    return faded;
}

// The period's two colours in the shades on which white text reads.
std::pair<QColor, QColor> bannerFills(MatchPeriod period)
{
    const auto [from, to] = periodColors(period);
    return {colormath::readableOn(from, Qt::white), colormath::readableOn(to, Qt::white)};
}

} // namespace

std::pair<QColor, QColor> periodColors(MatchPeriod period)
{
    switch (period) {
    case MatchPeriod::autonomous: return {QColor::fromRgba(0xFFFF9800), QColor::fromRgba(0xFFE64A19)};
    case MatchPeriod::transition: return {QColor::fromRgba(0xFF9C27B0), QColor::fromRgba(0xFF512DA8)};
    case MatchPeriod::endgame: return {QColor::fromRgba(0xFFF44336), QColor::fromRgba(0xFFB71C1C)};
    case MatchPeriod::ended: return {QColor::fromRgba(0xFF4CAF50), QColor::fromRgba(0xFF1B5E20)};
    case MatchPeriod::setup:
    case MatchPeriod::shift1:
    case MatchPeriod::shift2:
    case MatchPeriod::shift3:
    case MatchPeriod::shift4: break;
    }
    return {QColor::fromRgba(0xFF2196F3), QColor::fromRgba(0xFF0D47A1)};
}

PeriodBanner::PeriodBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("periodBanner"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(16, 14, 16, 14);

    auto *names = new QHBoxLayout;
    names->setSpacing(8);
    previous_ = bannerLabel(Qt::AlignLeft | Qt::AlignVCenter, kFaded, this);
    previous_->setObjectName(QStringLiteral("previousPeriod"));
    name_ = bannerLabel(Qt::AlignCenter, Qt::white, this);
    name_->setObjectName(QStringLiteral("periodName"));
    next_ = bannerLabel(Qt::AlignRight | Qt::AlignVCenter, kFaded, this);
    next_->setObjectName(QStringLiteral("nextPeriod"));
    names->addWidget(previous_, 1);
    names->addWidget(name_, 1);
    names->addWidget(next_, 1);
    layout_->addLayout(names);

    clock_ = bannerLabel(Qt::AlignCenter, Qt::white, this);
    clock_->setObjectName(QStringLiteral("periodClock"));
    layout_->addWidget(clock_);

    buttonRow_ = new QWidget(this);
    auto *buttons = new QHBoxLayout(buttonRow_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // "Save" and "Reset" take the places of "Pause" and "Stop" when the match ends, with Skip's
    // place between them kept (by Skip itself while it holds the focus): a press meant for Skip
    // never lands on Reset.
    start_ = addButton(QStringLiteral("startButton"), QStringLiteral("Start"), QStringLiteral("play_arrow"));
    pause_ = addButton(QStringLiteral("pauseButton"), QStringLiteral("Pause"), QStringLiteral("pause"));
    resume_ = addButton(QStringLiteral("resumeButton"), QStringLiteral("Resume"), QStringLiteral("play_arrow"));
    save_ = addButton(QStringLiteral("saveButton"), QStringLiteral("Save"), QStringLiteral("save"));
    skip_ = addButton(QStringLiteral("skipButton"), QStringLiteral("Skip"), QStringLiteral("skip_next"));
    stop_ = addButton(QStringLiteral("stopButton"), QStringLiteral("Stop"), QStringLiteral("stop"));
    reset_ = addButton(QStringLiteral("resetButton"), QStringLiteral("Reset"), QStringLiteral("refresh"));
    buttons->addStretch(1);
    layout_->addWidget(buttonRow_);

    connect(start_, &QPushButton::clicked, this, &PeriodBanner::startPressed);
    connect(pause_, &QPushButton::clicked, this, &PeriodBanner::pausePressed);
    connect(resume_, &QPushButton::clicked, this, &PeriodBanner::resumePressed);
    // A Skip held at the match's end does nothing.
    connect(skip_, &QPushButton::clicked, this, [this] {
        if (isRunningPeriod(period_))
            Q_EMIT skipPressed();
    });
    // Once the focus moves on from a held Skip, its place stays empty.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (period_ == MatchPeriod::ended && now && now != skip_ && now->window() == window())
            skip_->hide();
    });
    connect(stop_, &QPushButton::clicked, this, &PeriodBanner::stopPressed);
    connect(save_, &QPushButton::clicked, this, &PeriodBanner::savePressed);
    connect(reset_, &QPushButton::clicked, this, &PeriodBanner::resetPressed);

    setSizes(ScoreboardSizes());
    setState(MatchPeriod::setup, 0, false);
}

QPushButton *PeriodBanner::addButton(const QString &objectName, const QString &text, const QString &iconName)
{
    auto *button = new QPushButton(literalButtonText(text), buttonRow_);
    button->setObjectName(objectName);
    button->setIcon(Icons::icon(iconName, Qt::white));
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    static_cast<QHBoxLayout *>(buttonRow_->layout())->addWidget(button);
    return button;
}

void PeriodBanner::setState(MatchPeriod period, int secondsLeft, bool paused)
{
    period_ = period;
    const std::optional<MatchPeriod> before = previousPeriod(period);
    const std::optional<MatchPeriod> after = nextPeriod(period);
    previous_->setText(before ? QStringLiteral("← ") + periodName(*before) : QString());
    name_->setText(periodName(period));
    next_->setText(after ? periodName(*after) + QStringLiteral(" →") : QString());
    clock_->setText(clockText(secondsLeft));
    // Read on the lighter end of the gradient, where faded white stands out least.
    const auto [from, to] = bannerFills(period);
    const QColor lighter = colormath::relativeLuminance(from) > colormath::relativeLuminance(to) ? from : to;
    const QColor faded = fadedWhiteOn(lighter);
    setLabelColor(previous_, faded);
    setLabelColor(next_, faded);

    const bool running = isRunningPeriod(period);
    QWidget *focused = window()->focusWidget();
    // Skip pressed in the last period keeps the focus on its place, looking disabled and doing
    // nothing, as a pager's end does: the next key meant for Skip must not land on Save or Reset.
    const bool holdSkip = period == MatchPeriod::ended && focused == skip_ && skip_->isVisible();
    QSizePolicy keepPlace = skip_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(period == MatchPeriod::ended);
    skip_->setSizePolicy(keepPlace);
    if (running)
        setStepEnabled(skip_, true);
    else if (holdSkip)
        setStepEnabled(skip_, false);
    // In the row's order.
    const QList<std::pair<QPushButton *, bool>> wanted{
        {start_, period == MatchPeriod::setup}, {pause_, running && !paused}, {resume_, running && paused},
        {save_, period == MatchPeriod::ended},  {skip_, running || holdSkip}, {stop_, running},
        {reset_, period == MatchPeriod::ended}};
    for (const auto &[button, shown] : wanted)
        if (shown)
            button->setVisible(true);
    // A focused button that goes hands the focus to the nearest button before it, else after it,
    // before it is hidden: Qt would pass it on to the next control of the page.
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (wanted.at(i).first != focused || wanted.at(i).second)
            continue;
        QPushButton *heir = nullptr;
        for (qsizetype j = i - 1; j >= 0 && !heir; --j)
            heir = wanted.at(j).second ? wanted.at(j).first : nullptr;
        for (qsizetype j = i + 1; j < wanted.size() && !heir; ++j)
            heir = wanted.at(j).second ? wanted.at(j).first : nullptr;
        if (heir)
            heir->setFocus(Qt::OtherFocusReason);
    }
    for (const auto &[button, shown] : wanted)
        if (!shown)
            button->setVisible(false);
    // Placed now, as the last button shown would have placed them: the row never stands for a
    // moment with the buttons that went.
    buttonRow_->layout()->activate();
    update();
}

void PeriodBanner::setSizes(const ScoreboardSizes &sizes)
{
    // Narrow pages get tighter buttons so the whole row still fits.
    const bool narrow = sizes.periodName < ScoreboardSizes().periodName;
    // A dark wash under the buttons' white text: a light one would take it below readable.
    buttonRow_->setStyleSheet(QStringLiteral("QPushButton { background: rgba(0, 0, 0, 46); color: white; "
                                             "border: 1px solid rgba(255, 255, 255, 140); border-radius: 18px; "
                                             "padding: %1; font-weight: 600; }"
                                             "QPushButton:hover { background: rgba(0, 0, 0, 77); }"
                                             "QPushButton:pressed { background: rgba(0, 0, 0, 110); }"
                                             "QPushButton:disabled, QPushButton[heldAtBound=\"true\"] { "
                                             "background: rgba(0, 0, 0, 20); color: rgba(255, 255, 255, 120); "
                                             "border-color: rgba(255, 255, 255, 70); }")
                                  .arg(narrow ? QStringLiteral("6px 10px") : QStringLiteral("7px 16px")));
    buttonRow_->layout()->setSpacing(narrow ? 6 : 8);
    QFont nameFont = scoreboard::pixelFont(sizes.periodName, QFont::Bold);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    name_->setFont(nameFont);
    const QFont neighbourFont = scoreboard::pixelFont(sizes.neighbourName);
    previous_->setFont(neighbourFont);
    next_->setFont(neighbourFont);
    clock_->setFont(scoreboard::pixelFont(sizes.clock, QFont::Bold));
    const int side = narrow ? 12 : 16;
    layout_->setContentsMargins(side, sizes.bannerSpacing, side, sizes.bannerSpacing);
    layout_->setSpacing(sizes.bannerSpacing / 2);
}

void PeriodBanner::paintEvent(QPaintEvent *)
{
    const auto [from, to] = bannerFills(period_);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(shape, gradient);
}

} // namespace quorvel
