#pragma once

#include "logic/login_validation.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QAction;

namespace quorvel {

class AppController;
class AppScope;
class AuthService;
class BusyButton;
class ErrorBox;
class PreferencesStore;
class SegmentedButton;

// The one page where a member signs in, creates an account, tries Google, or (where the host
// allows it) goes on as a guest. It signs in itself and then runs onDone once; what follows
// (closing a sheet, the next onboarding step) is the host's business. After a sign-in the
// controller's user name becomes the e-mail's part before the "@" and a sync starts.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    LoginPage(AppScope &scope, bool allowGuest, std::function<void()> onDone, QWidget *parent = nullptr);
    ~LoginPage() override;

    LoginMode mode() const { return mode_; }
    bool isBusy() const { return busy_; }
    bool isGoogleBusy() const { return googleBusy_; }
    bool termsAccepted() const { return termsAccepted_; }
    const std::optional<QString> &errorText() const { return error_; }
    // True while the page fades out and in around a change of mode.
    bool isSwitchingMode() const { return fadePhase_ != FadePhase::none && fadePhase_ != FadePhase::opening; }

    // Fills the identifier in (signing in again as a known account) and moves on to the password.
    void fillIdentifier(const QString &identifier);
    // Ready for another sign-in after the host could not go on with the one made here (its
    // session ended before the host's work under it was done): no ring, every button again.
    void reopen();

public Q_SLOTS:
    void submit();
    void toggleMode();
    void googleSignIn();
    void continueAsGuest();
    QCoro::Task<void> runGuest();
    void openTerms();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class FadePhase { none, opening, out, in };
    // How a sign-in asks the service: with the form (signing in or creating an account), or
    // through Google.
    enum class SignInMethod { password, createAccount, google };
    struct Field {
        QLabel *caption = nullptr;
        QLineEdit *edit = nullptr;
        QLabel *message = nullptr;
        QAction *eye = nullptr;
        bool hidden = true;
    };

    // Building and showing (login_page.cpp).
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildForm(QWidget *parent);
    QWidget *buildGuestSection(QWidget *parent);
    Field makeField(QWidget *parent, const QString &caption, const QString &objectName, const QString &iconName,
                    bool password);
    void applyMode();
    void restyle();
    void refreshEye(Field &field);
    void setFieldMessage(Field &field, const std::optional<QString> &message);
    void setError(const std::optional<QString> &text);
    void setBusy(bool busy);
    void setGoogleBusy(bool busy);
    void updateButtons();
    void setTermsAccepted(bool accepted);

    // What the member does (login_page_actions.cpp).
    bool validate();
    std::optional<QString> fieldMessage(const Field &field) const;
    void fieldEdited(Field &field);
    void recheck(Field &field);
    void clearFieldMessages();
    void flipMode();
    void fadeTo(double opacity);
    void fadeFinished();
    void passwordReturn();
    void termsBoxClicked(bool checked);
    void startSignIn(SignInMethod method);
    void setSignInBusy(SignInMethod method, bool busy);
    QCoro::Task<void> runSignIn(SignInMethod method, QString identifier, QString password);
    QCoro::Task<void> runTerms();
    void finishSignIn();
    void finish();

    QPointer<AppController> controller_;
    QPointer<AuthService> auth_;
    PreferencesStore &preferences_;
    std::function<void()> onDone_;
    const bool allowGuest_;

    LoginMode mode_ = LoginMode::signIn;
    bool busy_ = false;
    bool googleBusy_ = false;
    bool termsAccepted_ = false;
    bool termsOpen_ = false;
    bool done_ = false;
    std::optional<QString> error_;
    static inline const QString kTermsNeeded =
        QStringLiteral("You must accept the Terms of Service to create an account.");
    // What the server refused, as sent: its answer holds only while the form holds the same.
    struct Sent {
        QString identifier;
        QString password;
    };
    std::optional<Sent> refused_;

    QWidget *body_ = nullptr;
    QGraphicsOpacityEffect *fadeEffect_ = nullptr;
    QPropertyAnimation *fadeAnimation_ = nullptr;
    FadePhase fadePhase_ = FadePhase::none;

    QLabel *markIcon_ = nullptr;
    QLabel *subtitle_ = nullptr;
    SegmentedButton *modeSwitch_ = nullptr;
    Field identifier_;
    Field password_;
    Field confirmation_;
    QWidget *createOnly_ = nullptr;
    QCheckBox *termsBox_ = nullptr;
    QLabel *termsText_ = nullptr;
    ErrorBox *errorBox_ = nullptr;
    QLabel *errorLabel_ = nullptr;
    BusyButton *submit_ = nullptr;
    BusyButton *google_ = nullptr;
    QPushButton *guest_ = nullptr;
    QLabel *guestHint_ = nullptr;
};

} // namespace quorvel
