#include "screens/onboarding/onboarding_page.h"

#include "app/app_scope.h"
#include "core/app_controller.h"
#include "logic/login_validation.h"
#include "screens/login/login_page.h"
#include "screens/onboarding/onboarding_feature_page.h"
#include "screens/onboarding/onboarding_pager.h"
#include "services/auth_service.h"
#include "theme/app_theme.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/tab_order.h"
#include "widgets/team_setup_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QWidget *firstStopIn(QWidget *part)
{
    for (QWidget *w : tabStopsInLayoutOrder(part))
        if (w->isVisible() && w->isEnabled())
            return w;
    return nullptr;
}

} // namespace

OnboardingPage::OnboardingPage(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , controller_(&scope.controller())
    , auth_(&scope.services().auth)
{
    setObjectName(QStringLiteral("onboardingPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pager_ = new OnboardingPager(this);
    for (const OnboardData &feature : onboardFeatures()) {
        auto *page = new OnboardingFeaturePage(feature);
        // A feature page is a stop (its text scrolls in a short window): Right and Left turn the
        // pages there, and Enter goes on as Next does.
        for (QScrollArea *scroll : page->findChildren<QScrollArea *>())
            scroll->installEventFilter(this);
        pager_->addPage(page);
    }
    login_ = new LoginPage(scope, true, [this] { onAuthDone(); });
    pager_->addPage(login_);
    // The team step ends at the member's own choice (a join or creation answered, or a skip):
    // onboarding finishes under the session held then.
    teamSetup_ = new TeamSetupPage(
        scope.controller(), [this] { finish(controller_ ? controller_->sessionWork() : SessionWork()); }, true);
    pager_->addPage(teamSetup_);
    // A swipe moves among the feature pages and back from the login step; the team step comes
    // only after the login step's choice.
    pager_->setSwipeRange(0, kLoginStep);
    layout->addWidget(pager_, 1);

    bar_ = new QWidget(this);
    bar_->setObjectName(QStringLiteral("onboardingBar"));
    auto *bar = new QHBoxLayout(bar_);
    bar->setContentsMargins(16, 8, 16, 16);
    back_ = makeButton(QStringLiteral("Back"), ButtonVariant::text, bar_);
    back_->setObjectName(QStringLiteral("onboardingBack"));
    back_->setMinimumWidth(64);
    backSpace_ = new QWidget(bar_);
    backSpace_->setFixedWidth(64);
    bar->addWidget(back_);
    bar->addWidget(backSpace_);
    bar->addStretch(1);
    dots_ = new OnboardingDots(kFeaturePages, bar_);
    dots_->setObjectName(QStringLiteral("onboardingDots"));
    bar->addWidget(dots_);
    bar->addStretch(1);
    next_ = makeButton(QStringLiteral("Next"), ButtonVariant::filled, bar_);
    next_->setObjectName(QStringLiteral("onboardingNext"));
    bar->addWidget(next_);
    layout->addWidget(bar_);

    connect(back_, &QPushButton::clicked, this, &OnboardingPage::previousPage);
    connect(next_, &QPushButton::clicked, this, &OnboardingPage::nextPage);
    connect(pager_, &OnboardingPager::settled, this, &OnboardingPage::settled);
    refreshBar();
}

void OnboardingPage::nextPage() { pager_->animateTo(pager_->currentIndex() + 1); }

void OnboardingPage::previousPage() { pager_->animateTo(pager_->currentIndex() - 1); }

bool OnboardingPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const int at = pager_->currentIndex();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: break;
    case Qt::Key_Right:
        // At the last page it does nothing, as Left at the first: the pager's end is no way on to
        // the login step, where the next Right would flip its first choice.
        if (at == kFeaturePages - 1)
            return true;
        break;
    case Qt::Key_Left:
        // At the first page it does nothing, and nothing else either.
        if (at == 0)
            return true;
        break;
    default: return false;
    }
    if (at >= kFeaturePages || key->isAutoRepeat())
        return true;
    featureHeldFocus_ = true;
    if (key->key() == Qt::Key_Left)
        previousPage();
    else
        nextPage();
    return true;
}

void OnboardingPage::settled(int index)
{
    currentIndex_ = index;
    refreshBar();
    // Turned by its keys, the pager keeps the focus: on the feature page it shows, else on the
    // login step's first control.
    if (!std::exchange(featureHeldFocus_, false))
        return;
    if (QWidget *page = pager_->page(index)) {
        QWidget *focused = window()->focusWidget();
        if (focused && focused->isVisible() && page->isAncestorOf(focused))
            return;
        if (QWidget *start = startOf(index))
            start->setFocus(Qt::OtherFocusReason);
    }
}

QWidget *OnboardingPage::startOf(int index) const
{
    QWidget *page = pager_->page(index);
    if (!page)
        return nullptr;
    if (index < kFeaturePages)
        return page->findChild<QScrollArea *>();
    return firstStopIn(page);
}

void OnboardingPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Keys reach the pager only through a focused control: shown at the start or after a sign
    // out, with nothing focused, the page the member is on takes the focus with its ring.
    QWidget *focused = window()->focusWidget();
    if (focused && isAncestorOf(focused))
        return;
    if (QWidget *start = startOf(pager_->currentIndex()))
        focusWhereMemberStarts(start);
}

void OnboardingPage::refreshBar()
{
    bar_->setVisible(currentIndex_ < kFeaturePages);
    back_->setVisible(currentIndex_ > 0);
    backSpace_->setVisible(currentIndex_ == 0);
    dots_->setCurrent(currentIndex_);
}

void OnboardingPage::onAuthDone() { runAuthDone(); }

QCoro::Task<void> OnboardingPage::runAuthDone()
{
    QPointer<OnboardingPage> self(this);
    QPointer<AppController> controller = controller_;
    const AuthService *auth = auth_;
    // "Continue as Guest": straight to the team step.
    if (!controller || !auth || !auth->isLoggedIn()) {
        pager_->animateTo(kTeamStep);
        co_return;
    }
    // The login step keeps its busy ring meanwhile; the sync and a join of a code that came by
    // link are the session's just signed in.
    const SessionWork session = controller->sessionWork();
    co_await controller->performAuthSync(session);
    if (!self || !controller)
        co_return;
    // The session ended during the sync (the server ended it, or another sign-in came first):
    // nothing of it is finished here, and a code that came by link waits for the next sign-in.
    if (!session.current()) {
        signInAgain();
        co_return;
    }
    const std::optional<QString> incoming = controller->incomingJoinCode();
    if (const std::optional<TeamData> &team = controller->currentTeam()) {
        // A link's code for the team the account is on already was used (a join whose answer the
        // end of its session dropped): nothing is left to ask of it.
        if (incoming && team->teamCode.compare(incoming->trimmed(), Qt::CaseInsensitive) == 0)
            controller->clearIncomingJoinCode(session);
        finish(session);
        co_return;
    }
    if (incoming) {
        const QString code = *incoming;
        const std::optional<QString> error = co_await controller->joinTeam(session, code);
        if (!self || !controller)
            co_return;
        // Dropped with its session: the code stays for the sign-in that comes next.
        if (!session.current()) {
            signInAgain();
            co_return;
        }
        // Used once, whatever the server answered.
        controller->clearIncomingJoinCode(session);
        // A failed join says nothing here: the team step lets the member type the code or skip.
        if (!error)
            finish(session);
        else
            pager_->animateTo(kTeamStep);
        co_return;
    }
    pager_->animateTo(kTeamStep);
}

void OnboardingPage::signInAgain()
{
    login_->reopen();
    if (pager_->currentIndex() != kLoginStep)
        pager_->animateTo(kLoginStep);
}

void OnboardingPage::finish(const SessionWork &session)
{
    if (finished_ || !controller_ || !session.current())
        return;
    finished_ = true;
    const AuthService *auth = auth_;
    if (auth && auth->isLoggedIn() && auth->email() && controller_->username().isEmpty())
        controller_->setUsername(emailLocalPart(*auth->email()));
    // Completing replaces this page (and the button that got us here) in the frame: do it once
    // the current event has been handled.
    QPointer<AppController> controller = controller_;
    QPointer<OnboardingPage> self(this);
    QMetaObject::invokeMethod(
        controller.data(),
        [controller, session, self] {
            if (!controller)
                return;
            if (session.current()) {
                controller->completeOnboarding(session);
            } else if (self) {
                self->finished_ = false;
                self->signInAgain();
            }
        },
        Qt::QueuedConnection);
}

// ---- OnboardingDots ----

OnboardingDots::OnboardingDots(int count, QWidget *parent)
    : QWidget(parent)
    , count_(count)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OnboardingDots::setCurrent(int index)
{
    if (index == current_)
        return;
    current_ = index;
    update();
}

QSize OnboardingDots::sizeHint() const { return QSize(count_ * 14, 14); }

void OnboardingDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const ColorScheme &s = AppTheme::current().scheme;
    const int top = (height() - 8) / 2;
    for (int i = 0; i < count_; ++i) {
        painter.setBrush(i == current_ ? s.primary : s.outline);
        painter.drawEllipse(QRect(3 + i * 14, top, 8, 8));
    }
}

} // namespace quorvel
