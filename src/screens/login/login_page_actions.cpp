// The sign-in page: what the member does on it, and the sign-in itself.
#include "screens/login/login_page.h"

#include "core/app_controller.h"
#include "platform/preferences_store.h"
#include "services/auth_service.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/segmented_button.h"
#include "widgets/legal_web_view_modal.h"
#include "widgets/sign_out.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPropertyAnimation>

#include <exception>

namespace quorvel {

Q_LOGGING_CATEGORY(lcLoginPage, "quorvel.login")

namespace {

const QString kSomethingWentWrong = QStringLiteral("Something went wrong");

QString failureText(const std::optional<QString> &detail, const QString &fallback)
{
    return detail && !detail->isEmpty() ? *detail : fallback;
}

} // namespace

// ---- Submit ----

bool LoginPage::validate()
{
    bool valid = true;
    for (Field *field : {&identifier_, &password_, &confirmation_}) {
        const std::optional<QString> message = fieldMessage(*field);
        setFieldMessage(*field, message);
        valid = valid && !message;
    }
    return valid;
}

std::optional<QString> LoginPage::fieldMessage(const Field &field) const
{
    if (&field == &identifier_)
        return validateIdentifier(identifier_.edit->text());
    if (&field == &password_)
        return validatePassword(password_.edit->text(), mode_);
    if (mode_ == LoginMode::createAccount)
        return validateConfirmation(confirmation_.edit->text(), password_.edit->text());
    return std::nullopt;
}

void LoginPage::fieldEdited(Field &field)
{
    // A message the last submit showed follows what is typed: it goes once its field passes.
    // The password's change may settle the confirmation too.
    recheck(field);
    if (&field == &password_)
        recheck(confirmation_);
    // The server refused what was sent; changed, the form is no longer what its answer was about.
    if (refused_ && (identifier_.edit->text() != refused_->identifier || password_.edit->text() != refused_->password))
        setError(std::nullopt);
}

void LoginPage::recheck(Field &field)
{
    if (!field.message->isHidden())
        setFieldMessage(field, fieldMessage(field));
}

void LoginPage::clearFieldMessages()
{
    for (Field *field : {&identifier_, &password_, &confirmation_})
        setFieldMessage(*field, std::nullopt);
}

void LoginPage::submit()
{
    // The buttons are disabled while a sign-in runs; the keyboard's action must wait too.
    if (busy_ || googleBusy_ || done_)
        return;
    if (!validate())
        return;
    if (mode_ == LoginMode::createAccount && !termsAccepted_) {
        setError(kTermsNeeded);
        return;
    }
    startSignIn(mode_ == LoginMode::createAccount ? SignInMethod::createAccount : SignInMethod::password);
}

void LoginPage::passwordReturn()
{
    if (mode_ == LoginMode::signIn)
        submit();
    else
        confirmation_.edit->setFocus(Qt::TabFocusReason);
}

// ---- Google ----

void LoginPage::googleSignIn()
{
    if (busy_ || googleBusy_ || done_)
        return;
    startSignIn(SignInMethod::google);
}

// ---- The sign-in itself ----

void LoginPage::startSignIn(SignInMethod method)
{
    setSignInBusy(method, true);
    setError(std::nullopt);
    runSignIn(method, identifier_.edit->text(), password_.edit->text());
}

void LoginPage::setSignInBusy(SignInMethod method, bool busy)
{
    // Each way has its own button, and only that one shows the ring.
    if (method == SignInMethod::google)
        setGoogleBusy(busy);
    else
        setBusy(busy);
}

QCoro::Task<void> LoginPage::runSignIn(SignInMethod method, QString identifier, QString password)
{
    QPointer<LoginPage> self(this);
    QPointer<AuthService> auth = auth_;
    const bool google = method == SignInMethod::google;
    AuthResult result{AuthResultType::networkError, std::nullopt};
    if (auth) {
        try {
            // Separate statements: g++ 12 mishandles co_await inside a conditional expression.
            if (method == SignInMethod::createAccount)
                result = co_await auth->registerAccount(identifier, password);
            else if (method == SignInMethod::password)
                result = co_await auth->login(identifier, password);
            else
                result = co_await auth->googleLogin();
        } catch (const std::exception &e) {
            const QString where =
                google ? QStringLiteral("LoginPage._googleSignIn: ") : QStringLiteral("LoginPage._submit: ");
            qCWarning(lcLoginPage).noquote() << where + QString::fromUtf8(e.what());
            result = AuthResult{AuthResultType::networkError, std::nullopt};
        }
    }
    if (!self)
        co_return;
    if (result.type == AuthResultType::success && auth && auth->awaitsAccountSwitch()) {
        // Another account than the one whose data is on this device: the member decides first.
        const bool switched = co_await confirmAccountSwitch(this, controller_, auth, identifier);
        if (!self)
            co_return;
        if (switched) {
            finish();
            co_return;
        }
        setSignInBusy(method, false);
        co_return;
    }
    if (result.type == AuthResultType::success) {
        finishSignIn();
        co_return;
    }
    setSignInBusy(method, false);
    // A Google sign-in the member cancelled needs no message.
    if (google && result.type == AuthResultType::invalidCredentials)
        co_return;
    setError(failureText(result.detail, google ? QStringLiteral("Google sign-in failed") : kSomethingWentWrong));
    if (!google)
        refused_ = Sent{identifier, password};
}

// ---- Success and guest ----

void LoginPage::finishSignIn()
{
    QPointer<LoginPage> self(this);
    const AuthService *auth = auth_;
    const QString name = usernameAfterSignIn(auth ? auth->email() : std::nullopt, identifier_.edit->text());
    if (controller_ && !name.isEmpty())
        controller_->setUsername(name);
    if (!self)
        return;
    if (controller_)
        controller_->syncRun().kick();
    // Busy stays set: the host closes or replaces the page.
    finish();
}

void LoginPage::continueAsGuest()
{
    if (busy_ || googleBusy_ || done_)
        return;
    runGuest();
}

QCoro::Task<void> LoginPage::runGuest()
{
    QPointer<LoginPage> self(this);
    // Nothing else starts meanwhile; no button shows a ring for a choice that asks no server.
    busy_ = true;
    updateButtons();
    // A session still stored on this device is not the guest's: it ends first.
    if (QPointer<AppController> controller = controller_) {
        try {
            co_await controller->startGuestSession();
        } catch (const std::exception &e) {
            qCWarning(lcLoginPage).noquote() << QStringLiteral("LoginPage._continueAsGuest: ") + QString::fromUtf8(e.what());
        }
    }
    if (!self)
        co_return;
    PreferencesStore &store = preferences_;
    if (!store.setBool(QStringLiteral("guest_mode"), true))
        qCWarning(lcLoginPage).noquote() << QStringLiteral("LoginPage._continueAsGuest: ") + store.lastError();
    finish();
}

void LoginPage::reopen()
{
    done_ = false;
    setBusy(false);
    setGoogleBusy(false);
}

void LoginPage::finish()
{
    if (done_)
        return;
    done_ = true;
    // Last: the host may delete this page from inside the callback.
    if (const auto done = onDone_)
        done();
}

// ---- Mode switch and fade ----

void LoginPage::toggleMode()
{
    if (fadePhase_ == FadePhase::out || fadePhase_ == FadePhase::in)
        return;
    fadePhase_ = FadePhase::out;
    fadeTo(0.0);
}

void LoginPage::fadeTo(double opacity)
{
    fadeAnimation_->stop();
    fadeEffect_->setEnabled(true);
    fadeAnimation_->setStartValue(fadeEffect_->opacity());
    fadeAnimation_->setEndValue(opacity);
    fadeAnimation_->start();
}

void LoginPage::fadeFinished()
{
    switch (fadePhase_) {
    case FadePhase::out:
        flipMode();
        fadePhase_ = FadePhase::in;
        fadeTo(1.0);
        return;
    case FadePhase::opening:
    case FadePhase::in:
        fadePhase_ = FadePhase::none;
        // Fully shown: draw the page directly again, crisp and without the effect's cost.
        fadeEffect_->setEnabled(false);
        return;
    case FadePhase::none: return;
    }
}

void LoginPage::flipMode()
{
    mode_ = mode_ == LoginMode::signIn ? LoginMode::createAccount : LoginMode::signIn;
    setError(std::nullopt);
    setTermsAccepted(false);
    password_.edit->clear();
    confirmation_.edit->clear();
    clearFieldMessages();
    applyMode();
}

// ---- Terms ----

void LoginPage::termsBoxClicked(bool checked)
{
    if (!checked) {
        setTermsAccepted(false);
        return;
    }
    // Ticked only by accepting in the terms page.
    termsBox_->setChecked(termsAccepted_);
    openTerms();
}

void LoginPage::openTerms()
{
    if (termsOpen_)
        return;
    runTerms();
}

QCoro::Task<void> LoginPage::runTerms()
{
    QPointer<LoginPage> self(this);
    PreferencesStore *store = &preferences_; // outlives the page, which may be gone after the wait
    termsOpen_ = true;
    const bool accepted = co_await LegalWebViewModal::show(this);
    if (accepted)
        LegalWebViewModal::setAccepted(*store);
    if (!self)
        co_return;
    termsOpen_ = false;
    setTermsAccepted(accepted);
}

} // namespace quorvel
