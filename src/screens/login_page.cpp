/*
 * Builds the sign-in form and runs the sign-in as a coroutine. The button and Enter in the
 * password field lead to signIn(), which starts runSignIn() unless one is already running. That
 * locks the form, awaits the auth service and unlocks it again; a failure ends in the error label,
 * a success in the new user name, a sync and the caller's callback. The page may be deleted during
 * the wait, so nothing of it is touched afterwards before a check.
 */
#include "screens/login_page.h"

#include "core/app_controller.h"
#include "services/auth_service.h"
#include "services/sync_service.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/kit_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace quorvel {

LoginPage::LoginPage(AppController &controller, bool allowGuest, std::function<void()> onDone, QWidget *parent)
    : QWidget(parent), controller_(controller), onDone_(std::move(onDone))
{
    setObjectName(QStringLiteral("loginPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 8, 24, 24);
    auto *column = new QVBoxLayout;
    column->setSpacing(12);

    auto *title = new QLabel(QStringLiteral("Sign In"), this);
    title->setObjectName(QStringLiteral("loginTitle"));
    QFont big = title->font();
    big.setBold(true);
    // A font sized in pixels reports -1 here and keeps its size; one of 10 points becomes 15.
    if (big.pointSizeF() > 0)
        big.setPointSizeF(big.pointSizeF() * 1.5);
    title->setFont(big);
    column->addWidget(title);

    identifier_ = new QLineEdit(this);
    identifier_->setObjectName(QStringLiteral("loginIdentifier"));
    identifier_->setPlaceholderText(QStringLiteral("Email or username"));
    column->addWidget(identifier_);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("loginPassword"));
    password_->setPlaceholderText(QStringLiteral("Password"));
    password_->setEchoMode(QLineEdit::Password);
    column->addWidget(password_);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("loginError"));
    // The text can come from the sign-in result or an exception, so any markup in it is shown as
    // plain characters.
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(AppTheme::current().scheme.error)));
    error_->hide();
    column->addWidget(error_);

    signIn_ = makeButton(QStringLiteral("Sign In"), ButtonVariant::filled, this);
    signIn_->setObjectName(QStringLiteral("loginSignIn"));
    signIn_->setDefault(true);
    column->addWidget(signIn_);
    connect(signIn_, &QPushButton::clicked, this, &LoginPage::signIn);
    connect(password_, &QLineEdit::returnPressed, this, &LoginPage::signIn);
    // Enter in the first field moves on to the password instead of submitting a half-filled form.
    connect(identifier_, &QLineEdit::returnPressed, password_, qOverload<>(&QWidget::setFocus));

    // The guest way runs only the callback: no login, no new user name, no sync.
    if (allowGuest) {
        auto *guest = makeButton(QStringLiteral("Continue as Guest"), ButtonVariant::text, this);
        guest->setObjectName(QStringLiteral("loginGuest"));
        column->addWidget(guest);
        connect(guest, &QPushButton::clicked, this, [this] {
            if (onDone_)
                onDone_();
        });
    }

    // A readable width on wide windows.
    auto *row = new QHBoxLayout;
    // Stretches of 1, 4 and 1 give the form two thirds of the row up to its limit: 400 of 600
    // pixels, but 420 of 900, with the rest shared by the sides.
    row->addStretch(1);
    auto *holder = new QWidget(this);
    holder->setMaximumWidth(420);
    holder->setLayout(column);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(holder, 4);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
}

// The slot is public, so disabled controls alone would not keep a second sign-in from starting;
// busy_ does.
void LoginPage::signIn()
{
    if (busy_)
        return;
    runSignIn(identifier_->text(), password_->text());
}

void LoginPage::setBusy(bool busy)
{
    busy_ = busy;
    signIn_->setEnabled(!busy);
    identifier_->setEnabled(!busy);
    password_->setEnabled(!busy);
}

// Both strings are taken by value because they must outlive the caller's temporaries across the
// wait. At the end the callback is copied out of the member, so it stays alive even if running it
// deletes the page.
QCoro::Task<void> LoginPage::runSignIn(QString identifier, QString password)
{
    QPointer<AuthService> auth = AuthService::instance();
    if (!auth)
        co_return;
    QPointer<LoginPage> self(this);
    // Set before the first suspension, so a second press finds the form already locked.
    setBusy(true);
    error_->hide();
    AuthResult result;
    try {
        result = co_await auth->login(identifier, password);
    } catch (const std::exception &e) {
        // An exception becomes an ordinary failed result, which leaves one path for showing
        // errors.
        result = AuthResult{AuthResultType::networkError, QString::fromUtf8(e.what())};
    }
    if (!self)
        co_return;
    setBusy(false);
    if (result.type != AuthResultType::success) {
        error_->setText(result.detail.value_or(QStringLiteral("Login failed")));
        error_->show();
        co_return;
    }
    if (auth && auth->email())
        controller_.setUsername(auth->email()->section(QLatin1Char('@'), 0, 0));
    controller_.syncService().kick();
    // Last: the caller may close the sheet that holds this page.
    if (const auto done = onDone_)
        done();
}

} // namespace quorvel
