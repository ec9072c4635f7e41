#include "screens/scoreboard/scoreboard_page.h"

#include "app/app_scope.h"
#include "platform/timings.h"
#include "screens/scoreboard/scoreboard_alliance_panel.h"
#include "screens/scoreboard/scoreboard_banner.h"
#include "screens/scoreboard/scoreboard_save_sheet.h"
#include "screens/scoreboard/scoreboard_score_card.h"
#include "screens/scoreboard/scoreboard_style.h"
#include "theme/app_theme.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/text_style.h"
#include "widgets/kit/typed_changes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// An even-chance coin for autonomous ties; tests set a certain one through setCoinFlip.
bool randomCoinFlip() { return QRandomGenerator::global()->bounded(2) == 1; }

// Asked by "Reset" and "Stop", and by leaving the tab: each clears the match.
const QString kResetTitle = QStringLiteral("Reset the match?");
const QString kResetMessage = QStringLiteral("The scores of this match will be cleared.");

} // namespace

ScoreboardPage::ScoreboardPage(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , navigator_(scope.navigator())
    , match_(&randomCoinFlip)
{
    setObjectName(QStringLiteral("scoreboardPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("scoreboardContent"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    banner_ = new PeriodBanner(content);
    layout->addWidget(banner_);

    auto *scores = new QHBoxLayout;
    scores->setSpacing(20);
    redCard_ = new ScoreCard(QStringLiteral("RED"), scoreboard::redColor(), content);
    redCard_->setObjectName(QStringLiteral("redScoreCard"));
    blueCard_ = new ScoreCard(QStringLiteral("BLUE"), scoreboard::blueColor(), content);
    blueCard_->setObjectName(QStringLiteral("blueScoreCard"));
    scores->addStretch(1);
    scores->addWidget(redCard_);
    scores->addWidget(styledLabel(QStringLiteral("VS"), TextStyle::titleMedium, QFont::Bold,
                                  AppTheme::current().scheme.onSurfaceVariant, content),
                      0, Qt::AlignCenter);
    scores->addWidget(blueCard_);
    scores->addStretch(1);
    layout->addLayout(scores);

    auto *panels = new QHBoxLayout;
    panels->setSpacing(12);
    redPanel_ = new AlliancePanel(QStringLiteral("RED"), scoreboard::redColor(), content);
    redPanel_->setObjectName(QStringLiteral("redPanel"));
    bluePanel_ = new AlliancePanel(QStringLiteral("BLUE"), scoreboard::blueColor(), content);
    bluePanel_->setObjectName(QStringLiteral("bluePanel"));
    panels->addWidget(redPanel_, 1);
    panels->addWidget(bluePanel_, 1);
    layout->addLayout(panels);
    layout->addStretch(1);
    scroll->setWidget(content);

    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ScoreboardPage::tick);
    connect(banner_, &PeriodBanner::startPressed, this, &ScoreboardPage::startMatch);
    connect(banner_, &PeriodBanner::pausePressed, this, &ScoreboardPage::pause);
    connect(banner_, &PeriodBanner::resumePressed, this, &ScoreboardPage::resume);
    connect(banner_, &PeriodBanner::skipPressed, this, &ScoreboardPage::skip);
    // "Stop" clears the match as "Reset" does, so it asks the same question.
    connect(banner_, &PeriodBanner::stopPressed, this, [this] { confirmReset(); });
    connect(banner_, &PeriodBanner::resetPressed, this, [this] { confirmReset(); });
    connect(banner_, &PeriodBanner::savePressed, this, &ScoreboardPage::showSaveDialog);
    connect(redPanel_, &AlliancePanel::allianceChanged, this, [this](const Alliance &alliance) {
        match_.setRed(alliance);
        refresh();
    });
    connect(bluePanel_, &AlliancePanel::allianceChanged, this, [this](const Alliance &alliance) {
        match_.setBlue(alliance);
        refresh();
    });
    // The match lasts only while the tab shows: leaving with scores asks as "Reset" does.
    leaveGuard_ = new TypedChanges(this, QStringLiteral("the scored match"), [this] { return hasScores(); });
    leaveGuard_->setLeaveQuestion(kResetTitle, kResetMessage);
    refresh();
}

ScoreboardPage::~ScoreboardPage() = default;

bool ScoreboardPage::hasScores() const { return match_.redScore() + match_.blueScore() > 0; }

void ScoreboardPage::tick()
{
    match_.tick();
    // Reaching the end stops the clock.
    if (!match_.running())
        timer_.stop();
    refresh();
}

void ScoreboardPage::startMatch()
{
    match_.start();
    refresh();
    startClock();
}

void ScoreboardPage::startClock()
{
    // One clock at a time: starting again replaces the running one.
    timer_.stop();
    timer_.start(Timings::current().clockTick);
}

void ScoreboardPage::pause()
{
    timer_.stop();
    match_.pause();
    refresh();
}

void ScoreboardPage::resume()
{
    match_.resume();
    refresh();
    startClock();
}

void ScoreboardPage::skip()
{
    match_.advance();
    if (match_.period() == MatchPeriod::ended)
        timer_.stop();
    refresh();
}

void ScoreboardPage::reset()
{
    match_.reset();
    timer_.stop();
    refresh();
}

QCoro::Task<void> ScoreboardPage::confirmReset()
{
    QPointer<ScoreboardPage> self(this);
    if (hasScores()) {
        const bool yes = co_await confirmDialog(this, kResetTitle, kResetMessage, QStringLiteral("Reset"),
                                                QStringLiteral("Cancel"), true);
        // The page may have gone meanwhile; a match already back at its setup has nothing to clear.
        if (!yes || !self || self->match_.period() == MatchPeriod::setup)
            co_return;
    }
    self->reset();
}

void ScoreboardPage::showSaveDialog() { openScoreboardSaveSheet(this, navigator_); }

void ScoreboardPage::refresh()
{
    banner_->setState(match_.period(), match_.secondsLeft(), match_.isPaused());
    // The counters and climbs go when the match ends: the focus on one goes on to Save, what the
    // member does next with the match (never Reset, which clears it). Also while a question is
    // open, so its Stay lands there and not on the window's first control.
    if (match_.period() == MatchPeriod::ended) {
        const QWidget *focus = window()->focusWidget();
        if (focus && (redPanel_->isAncestorOf(focus) || bluePanel_->isAncestorOf(focus)))
            banner_->saveButton()->setFocus(Qt::OtherFocusReason);
    }
    redCard_->setScore(match_.redScore());
    blueCard_->setScore(match_.blueScore());
    redPanel_->setState(match_.red(), match_.period(), match_.isRedHubActive());
    bluePanel_->setState(match_.blue(), match_.period(), match_.isBlueHubActive());
    // An open question about the match follows it (the scores it is about outlast the clock).
    leaveGuard_->notifyChanged();
}

void ScoreboardPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const ScoreboardSizes sizes = scoreboardSizes(event->size().width(), event->size().height());
    banner_->setSizes(sizes);
    redCard_->setFontSize(sizes.score);
    blueCard_->setFontSize(sizes.score);
    const bool narrow = event->size().width() < 360;
    redPanel_->setCompact(narrow);
    bluePanel_->setCompact(narrow);
}

} // namespace quorvel
