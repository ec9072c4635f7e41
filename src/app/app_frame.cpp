/*
 * Shows the page the controller's state calls for and keeps the application theme in step with its
 * settings. A change in the controller or the auth service leads to rebuild(), which handles the
 * theme and then the page; each step compares what is wanted with what is in place and leaves it
 * alone if they match. Pages are the content of a single AppScope that lives as long as the frame.
 * Apart from that, a notice follows whether the secure storage has unsaved secrets.
 */
#include "app/app_frame.h"

#include "app/update_required_page.h"
#include "core/app_controller.h"
#include "app/app_scope.h"
#include "platform/durable_secure_storage.h"
#include "screens/onboarding/onboarding_page.h"
#include "screens/shell/shell.h"
#include "services/auth_service.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/kit/snack_bar.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int kThemeFadeMs = 200;

// Lays a picture of the window as it looked before a theme change over it and fades it out, so
// the change blends in instead of flashing.
void fadeFromSnapshot(QWidget *window)
{
    if (!window || !window->isVisible() || window->size().isEmpty())
        return;
    auto *cover = new QLabel(window);
    cover->setObjectName(QStringLiteral("themeFade"));
    // Clicks reach the window beneath while the fade runs.
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The cover is still hidden here, so it doesn't appear in its own picture.
    cover->setPixmap(window->grab());
    cover->setGeometry(window->rect());
    auto *effect = new QGraphicsOpacityEffect(cover);
    cover->setGraphicsEffect(effect);
    cover->show();
    cover->raise();
    auto *animation = new QPropertyAnimation(effect, "opacity", cover);
    animation->setDuration(kThemeFadeMs);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    // The effect and the animation belong to the cover and go with it.
    QObject::connect(animation, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
    animation->start();
}

} // namespace

AppFrame::AppFrame(AppController &controller, const AppServices &services, QWidget *parent)
    : QWidget(parent)
    , controller_(&controller)
{
    setObjectName(QStringLiteral("appFrame"));
    setWindowTitle(title());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scope_ = new AppScope(controller, services, this);
    layout->addWidget(scope_);
    snackBars_ = SnackBarHost::ensure(this);

    connect(&controller, &AppController::changed, this, &AppFrame::rebuild);
    connect(&services.auth, &AuthService::changed, this, &AppFrame::rebuild);
    // The signals tell only of later changes, so the first theme and page are set directly. The
    // pageChanged sent from here comes before anyone outside can connect.
    rebuild();
    if (DurableSecureStorage *storage = services.secureStorage) {
        connect(storage, &DurableSecureStorage::unsavedChanged, this, &AppFrame::followUnsavedSecrets);
        // The unsaved state may have begun before the connection was made, in which case no signal
        // would announce it.
        if (storage->hasUnsaved())
            followUnsavedSecrets(true);
    }
}

// The notice is withdrawn only while it is the one showing; if another message has taken its
// place, that message is left alone.
void AppFrame::followUnsavedSecrets(bool unsaved)
{
    if (unsaved) {
        // Told once: the storage says so only when the state begins, and the member closes it.
        SnackBarOptions options;
        options.persistent = true;
        options.showCloseIcon = true;
        options.error = true;
        unsavedNotice_ = snackBars_->show(unsavedSignInText(), options);
        return;
    }
    // Stored after all: the notice has nothing left to say.
    if (unsavedNotice_ && snackBars_->current() == unsavedNotice_)
        snackBars_->removeAll();
    unsavedNotice_ = nullptr;
}

AppFrame::~AppFrame()
{
    // The page goes first: it may still refer to the scope while it is taken down.
    if (scope_)
        scope_->setContent(nullptr);
}

QWidget *AppFrame::pageWidget() const { return scope_->content(); }

AppController &AppFrame::controller() const { return *controller_; }

void AppFrame::rebuild()
{
    if (!controller_)
        return;
    // Theme first, so that a new page is built under the theme it will be shown in.
    applyTheme();
    showFirstPage();
}

void AppFrame::applyTheme()
{
    const AppController &c = *controller_;
    ThemeInputs inputs;
    inputs.seed = seedColorForIndex(c.themeColorIndex());
    // The inputs hold the resulting brightness, not the mode, so switching between two modes that
    // come out equally dark counts as no change.
    inputs.brightness = AppTheme::brightnessForMode(themeModeName(c.themeMode()), AppTheme::systemBrightness());
    inputs.compact = c.compactMode();
    inputs.highContrast = c.highContrast();
    // `applied_` is empty until a theme has been applied, so the first call gets past this check.
    if (applied_ && *applied_ == inputs)
        return;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    const Theme theme = inputs.brightness == Brightness::dark
        ? AppTheme::buildDark(inputs.compact, inputs.highContrast, inputs.seed)
        : AppTheme::buildLight(inputs.compact, inputs.highContrast, inputs.seed);
    // The picture has to be taken before the new theme is applied, or it would already show the
    // new look.
    fadeFromSnapshot(window());
    AppTheme::apply(*app, theme);
    applied_ = inputs;
}

// Compatibility is checked first, so an incompatible client gets the update page whether or not
// onboarding is complete.
AppFrame::Page AppFrame::wantedPage() const
{
    if (!controller_->isCompatible())
        return Page::updateRequired;
    return controller_->onboardingComplete() ? Page::shell : Page::onboarding;
}

void AppFrame::showFirstPage()
{
    const Page wanted = wantedPage();
    // The page in place is kept, along with whatever state it holds; only the update page's
    // message is refreshed.
    if (wanted == page_) {
        if (auto *update = qobject_cast<UpdateRequiredPage *>(pageWidget()))
            update->setMessage(controller_->compatibilityMessage());
        return;
    }
    // Recorded before the page is built, so a change signalled during construction finds the page
    // already current and doesn't build a second one.
    page_ = wanted;
    scope_->setContent(makePage(wanted));
    // Sent once the new content is in place, so a listener that asks for pageWidget() gets the new
    // page.
    Q_EMIT pageChanged(wanted);
}

QWidget *AppFrame::makePage(Page page)
{
    switch (page) {
    case Page::updateRequired: return new UpdateRequiredPage(controller_->compatibilityMessage(), scope_);
    case Page::onboarding: return new OnboardingPage(*scope_, scope_);
    case Page::shell: return new Shell(*scope_, scope_);
    case Page::none: break;
    }
    return nullptr;
}

} // namespace quorvel
