// The sign-in page: how it is built and how it shows its state.
#include "screens/login/login_page.h"

#include "app/app_scope.h"
#include "core/app_controller.h"
#include "screens/login/login_google_mark.h"
#include "services/auth_service.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/segmented_button.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/theme_follow.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int kReadableWidth = 420;

// The ease-in-out curve of the page's fade: cubic (0.42, 0) (0.58, 1).
QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The first two points steer the curve and the third is its end; ending at (1, 1) lets the
    // animation arrive exactly at its target opacity.
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// Expects a font sized in points, because pointSizeF() is -1 for one sized in pixels. The argument
// is a copy, so the caller's font stays as it was: 10 pt times 1.8 comes back as 18 pt.
QFont scaled(QFont font, qreal factor, bool bold)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

} // namespace

// Builds the widgets first, then hooks up the theme, then shows the mode, because restyle() and
// applyMode() dereference widgets that the build methods create. The preferences are kept as a
// reference and must outlive the page; the controller and the auth service are guarded pointers
// that can become null while it lives.
LoginPage::LoginPage(AppScope &scope, bool allowGuest, std::function<void()> onDone, QWidget *parent)
    : QWidget(parent)
    , controller_(&scope.controller())
    , auth_(&scope.services().auth)
    , preferences_(scope.services().preferences)
    , onDone_(std::move(onDone))
    , allowGuest_(allowGuest)
{
    setObjectName(QStringLiteral("loginPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("loginScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The canvas takes the width of the viewport, so long labels wrap instead of needing the
    // horizontal scroll bar that is switched off below.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *canvas = new QWidget(scroll);
    canvas->setObjectName(QStringLiteral("loginCanvas"));
    auto *row = new QHBoxLayout(canvas);
    row->setContentsMargins(24, 16, 24, 24);
    body_ = new QWidget(canvas);
    body_->setObjectName(QStringLiteral("loginBody"));
    body_->setMaximumWidth(kReadableWidth);
    // With stretches of 1, 100 and 1 the body gets nearly the whole row on a narrow window. Once
    // it reaches its maximum width the two side stretches share the rest equally, which centres
    // it.
    row->addStretch(1);
    row->addWidget(body_, 100);
    row->addStretch(1);
    scroll->setWidget(canvas);

    auto *column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(buildHeader(body_));
    column->addSpacing(4);
    column->addWidget(buildForm(body_));
    if (allowGuest_)
        column->addWidget(buildGuestSection(body_));
    // Takes up the spare height, so on a tall window the form stays at the top with its spacing
    // unchanged.
    column->addStretch(1);

    // The whole body fades in when the page opens and out and in around a change of mode.
    fadeEffect_ = new QGraphicsOpacityEffect(body_);
    fadeEffect_->setOpacity(0.0);
    body_->setGraphicsEffect(fadeEffect_);
    fadeAnimation_ = new QPropertyAnimation(fadeEffect_, "opacity", this);
    fadeAnimation_->setDuration(350);
    fadeAnimation_->setEasingCurve(easeInOut());
    // Each finished fade moves the phase on: after fading out, fadeFinished() flips the mode and
    // fades in again; after the opening or the fade-in it switches the effect off.
    connect(fadeAnimation_, &QPropertyAnimation::finished, this, &LoginPage::fadeFinished);

    followTheme(this, [this] { restyle(); });
    applyMode();
    updateButtons();
    // The phase is set before the animation starts because fadeFinished() decides by it. Left at
    // none, the end of this fade would do nothing and the opacity effect would stay enabled.
    fadePhase_ = FadePhase::opening;
    fadeTo(1.0);
}

LoginPage::~LoginPage() = default;

QWidget *LoginPage::buildHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    markIcon_ = new QLabel(header);
    markIcon_->setObjectName(QStringLiteral("loginMark"));
    markIcon_->setFixedSize(80, 80);
    markIcon_->setAlignment(Qt::AlignCenter);
    column->addWidget(markIcon_, 0, Qt::AlignHCenter);
    auto *name = new QLabel(QStringLiteral("Quorvel"), header);
    name->setObjectName(QStringLiteral("loginTitle"));
    name->setAlignment(Qt::AlignCenter);
    name->setFont(scaled(name->font(), 1.8, true));
    column->addWidget(name);
    subtitle_ = new QLabel(header);
    subtitle_->setObjectName(QStringLiteral("loginSubtitle"));
    subtitle_->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle_);
    return header;
}

// Creates the parts of one input but lays none of them out; the caller does that. The object names
// are derived from one base, so "loginPassword" gives "loginPasswordIcon" and
// "loginPasswordMessage", and restyle() relies on these endings for its lookup and its style
// rules. The eye stays null for a field that is not a password.
LoginPage::Field LoginPage::makeField(QWidget *parent, const QString &caption, const QString &objectName,
                                      const QString &iconName, bool password)
{
    Field field;
    field.caption = new QLabel(caption, parent);
    field.caption->setObjectName(objectName + QStringLiteral("Caption"));
    field.edit = new QLineEdit(parent);
    field.edit->setObjectName(objectName);
    field.edit->setAccessibleName(caption);
    field.edit->addAction(Icons::icon(iconName), QLineEdit::LeadingPosition)
        ->setObjectName(objectName + QStringLiteral("Icon"));
    if (password) {
        field.edit->setEchoMode(QLineEdit::Password);
        // Has no picture yet: refreshEye() sets one when restyle() runs. The echo mode above
        // matches the field's initial hidden = true, and the two must change together.
        field.eye = field.edit->addAction(QIcon(), QLineEdit::TrailingPosition);
        field.eye->setObjectName(objectName + QStringLiteral("Eye"));
        actionReachableByTab(field.edit, field.eye);
    } else {
        field.edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    }
    field.message = new QLabel(parent);
    field.message->setObjectName(objectName + QStringLiteral("Message"));
    field.message->setWordWrap(true);
    // A hidden label means that no message is shown. recheck() reads that state, so a field is not
    // marked wrong while typing unless an earlier check already complained about it.
    field.message->hide();
    return field;
}

QWidget *LoginPage::buildForm(QWidget *parent)
{
    auto *form = new QWidget(parent);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    modeSwitch_ = new SegmentedButton(form);
    modeSwitch_->setObjectName(QStringLiteral("loginModeSwitch"));
    modeSwitch_->addSegment(QStringLiteral("Sign In"));
    modeSwitch_->addSegment(QStringLiteral("Create Account"));
    modeSwitch_->setExpanding(true);
    modeSwitch_->segmentButton(0)->setObjectName(QStringLiteral("loginSignInTab"));
    modeSwitch_->segmentButton(1)->setObjectName(QStringLiteral("loginCreateTab"));
    column->addWidget(modeSwitch_);
    column->addSpacing(12);
    // toggleMode() only flips between the two modes and takes no target, so activating the segment
    // of the current mode must stop here or it would switch to the other one.
    connect(modeSwitch_, &SegmentedButton::activated, this, [this](int index) {
        const LoginMode wanted = index == 1 ? LoginMode::createAccount : LoginMode::signIn;
        if (wanted != mode_)
            toggleMode();
    });

    const auto addField = [column](const Field &field) {
        column->addWidget(field.caption);
        column->addWidget(field.edit);
        column->addWidget(field.message);
        column->addSpacing(6);
    };
    identifier_ = makeField(form, QStringLiteral("Email or Username"), QStringLiteral("loginIdentifier"),
                            QStringLiteral("mail"), false);
    addField(identifier_);
    password_ =
        makeField(form, QStringLiteral("Password"), QStringLiteral("loginPassword"), QStringLiteral("lock"), true);
    addField(password_);

    // What only account creation asks for.
    createOnly_ = new QWidget(form);
    createOnly_->setObjectName(QStringLiteral("loginCreateOnly"));
    auto *createColumn = new QVBoxLayout(createOnly_);
    createColumn->setContentsMargins(0, 0, 0, 0);
    createColumn->setSpacing(6);
    confirmation_ = makeField(createOnly_, QStringLiteral("Confirm Password"), QStringLiteral("loginConfirm"),
                              QStringLiteral("lock"), true);
    createColumn->addWidget(confirmation_.caption);
    createColumn->addWidget(confirmation_.edit);
    createColumn->addWidget(confirmation_.message);
    auto *termsRow = new QHBoxLayout;
    termsRow->setContentsMargins(0, 6, 0, 0);
    termsRow->setSpacing(8);
    termsBox_ = new QCheckBox(createOnly_);
    termsBox_->setObjectName(QStringLiteral("loginTermsBox"));
    termsBox_->setAccessibleName(QStringLiteral("Terms of Service"));
    termsRow->addWidget(termsBox_, 0, Qt::AlignTop);
    termsText_ = new QLabel(createOnly_);
    termsText_->setObjectName(QStringLiteral("loginTermsText"));
    termsText_->setWordWrap(true);
    termsText_->setTextFormat(Qt::RichText);
    termsText_->setTextInteractionFlags(Qt::NoTextInteraction);
    termsText_->setCursor(Qt::PointingHandCursor);
    // The label handles no text or link interaction itself. The filter turns a click on it, on the
    // link or beside it, into openTerms().
    termsText_->installEventFilter(this);
    termsRow->addWidget(termsText_, 1);
    createColumn->addLayout(termsRow);
    // Matches the initial sign-in mode, so the first applyMode() finds nothing to reveal.
    createOnly_->hide();
    column->addWidget(createOnly_);

    errorBox_ = new ErrorBox(QStringLiteral("loginError"), form);
    errorLabel_ = errorBox_->findChild<QLabel *>(QStringLiteral("loginError"));
    column->addWidget(errorBox_);
    column->addSpacing(8);

    submit_ = new BusyButton(QStringLiteral("Sign In"), form);
    submit_->setObjectName(QStringLiteral("loginSignIn"));
    setButtonVariant(submit_, ButtonVariant::filled);
    submit_->setMinimumHeight(48);
    column->addWidget(submit_);
    // A platform without Google sign-in gets no button that could only fail.
    if (auth_ && auth_->googleOffered()) {
        auto *divider = new LabelledDivider(QStringLiteral("or"), form);
        divider->setObjectName(QStringLiteral("loginGoogleDivider"));
        column->addWidget(divider);
        google_ = new BusyButton(QStringLiteral("Continue with Google"), form);
        google_->setObjectName(QStringLiteral("loginGoogle"));
        setButtonVariant(google_, ButtonVariant::outlined);
        google_->setFixedHeight(48);
        google_->setIdleIcon(googleMarkIcon(20));
        google_->setIconSize(QSize(20, 20));
        column->addWidget(google_);
        connect(google_, &QPushButton::clicked, this, &LoginPage::googleSignIn);
    }

    connect(submit_, &QPushButton::clicked, this, &LoginPage::submit);
    connect(identifier_.edit, &QLineEdit::returnPressed, password_.edit, qOverload<>(&QWidget::setFocus));
    // textEdited is sent for the member's typing but not for setText() or clear(), so
    // fillIdentifier() and flipMode() do not run fieldEdited(). The pointers lead to the page's
    // own members, as they must: fieldMessage() and restyle() tell the fields apart by address.
    for (Field *field : {&identifier_, &password_, &confirmation_})
        connect(field->edit, &QLineEdit::textEdited, this, [this, field] { fieldEdited(*field); });
    // What Return does here depends on the mode: it submits when signing in, but moves on to the
    // confirmation when creating an account.
    connect(password_.edit, &QLineEdit::returnPressed, this, &LoginPage::passwordReturn);
    connect(confirmation_.edit, &QLineEdit::returnPressed, this, &LoginPage::submit);
    // clicked comes from the member alone, whereas toggled would also answer the setChecked()
    // calls in setTermsAccepted() and termsBoxClicked() and run the handler again.
    connect(termsBox_, &QCheckBox::clicked, this, &LoginPage::termsBoxClicked);
    for (Field *field : {&password_, &confirmation_}) {
        connect(field->eye, &QAction::triggered, this, [this, field] {
            field->hidden = !field->hidden;
            field->edit->setEchoMode(field->hidden ? QLineEdit::Password : QLineEdit::Normal);
            refreshEye(*field);
        });
    }
    return form;
}

// Called only when the host allows guests. Without it guest_ stays null, so restyle() and
// updateButtons() check it.
QWidget *LoginPage::buildGuestSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new LabelledDivider(QStringLiteral("or"), section));
    guest_ = makeButton(QStringLiteral("Continue as Guest"), ButtonVariant::tonal, section);
    guest_->setObjectName(QStringLiteral("loginGuest"));
    guest_->setMinimumHeight(44);
    column->addWidget(guest_);
    guestHint_ = new QLabel(QStringLiteral("Limited features — sync & team tools require an account"), section);
    guestHint_->setObjectName(QStringLiteral("loginGuestHint"));
    guestHint_->setAlignment(Qt::AlignCenter);
    guestHint_->setWordWrap(true);
    guestHint_->setFont(scaled(guestHint_->font(), 0.9, false));
    column->addWidget(guestHint_);
    connect(guest_, &QPushButton::clicked, this, &LoginPage::continueAsGuest);
    return section;
}

// Copies mode_ to the widgets and changes no state of its own, so it has to run after each change
// of mode_. flipMode() calls it while the page is faded out, which hides the change of texts.
void LoginPage::applyMode()
{
    const bool create = mode_ == LoginMode::createAccount;
    subtitle_->setText(create ? QStringLiteral("Create your account") : QStringLiteral("Sign in to your account"));
    submit_->setIdleText(create ? QStringLiteral("Create Account") : QStringLiteral("Sign In"));
    modeSwitch_->setCurrentIndex(create ? 1 : 0);
    // Compares with isHidden() rather than isVisible(), since a child of a page not yet on screen
    // is not visible even when it is meant to be shown. At construction both sides are false and
    // nothing animates; after a flip to account creation it is true against false, and the section
    // is revealed.
    if (create != !createOnly_->isHidden())
        animateReveal(createOnly_, create, 250);
}

// Applies everything that depends on the colour scheme, so it can run again at each theme change.
// The style rules select by object name: renaming a widget without changing the rule here loses
// its colour. The Google mark is absent because its colours are fixed.
void LoginPage::restyle()
{
    const ColorScheme &s = AppTheme::current().scheme;
    setStyleSheet(QStringLiteral("QLabel#loginMark { background: %1; border-radius: 20px; }"
                                 " QLabel#loginSubtitle, QLabel#loginGuestHint { color: %2; }"
                                 " QLabel#loginIdentifierMessage, QLabel#loginPasswordMessage,"
                                 " QLabel#loginConfirmMessage { color: %3; }")
                      .arg(cssColor(s.primaryContainer), cssColor(s.onSurfaceVariant), cssColor(s.error)));
    markIcon_->setPixmap(Icons::pixmap(QStringLiteral("precision_manufacturing"), 44, s.onPrimaryContainer));
    termsText_->setText(QStringLiteral("I have read and agree to the <a href=\"#terms\" style=\"color: %1; "
                                       "font-weight: 600;\">Terms of Service</a>")
                            .arg(cssColor(s.primary)));
    for (Field *field : {&identifier_, &password_, &confirmation_}) {
        // Field keeps no pointer to its leading icon, so the action is found by the name
        // makeField() gave it.
        if (auto *icon = field->edit->findChild<QAction *>(field->edit->objectName() + QStringLiteral("Icon")))
            icon->setIcon(Icons::icon(field == &identifier_ ? QStringLiteral("mail") : QStringLiteral("lock"),
                                      s.onSurfaceVariant));
        if (field->eye)
            refreshEye(*field);
    }
    submit_->setSpinnerColor(s.onPrimary);
    if (guest_)
        guest_->setIcon(Icons::icon(QStringLiteral("person"), s.onSecondaryContainer));
}

// The picture tells the present state, not what a click will do: a crossed-out eye in the quiet
// colour while the text is masked, an open eye in the primary colour while it can be read. Needs a
// field with an eye.
void LoginPage::refreshEye(Field &field)
{
    const ColorScheme &s = AppTheme::current().scheme;
    field.eye->setIcon(Icons::icon(field.hidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                   field.hidden ? s.onSurfaceVariant : s.primary));
}

// Acts on the release of the mouse button and consumes it, so the label does not handle it as
// well. A second click while the terms are open has no effect, as openTerms() returns early then.
bool LoginPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == termsText_ && event->type() == QEvent::MouseButtonRelease) {
        openTerms();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// No value hides the label and removes the error look from the input. The test is whether there is
// a value, so an empty string would still mark the field as wrong.
void LoginPage::setFieldMessage(Field &field, const std::optional<QString> &message)
{
    field.message->setText(message.value_or(QString()));
    field.message->setVisible(message.has_value());
    setFieldError(field.edit, message.has_value());
}

void LoginPage::setError(const std::optional<QString> &text)
{
    error_ = text;
    // The refused credentials belong to the message they came with, so every new or cleared
    // message drops them. runSignIn() therefore has to store refused_ after its call to
    // setError(); the other way round it would be lost at once.
    refused_.reset();
    errorBox_->setMessage(text);
}

// An empty identifier clears the input and leaves the focus where it is, as there is still a name
// to type before the password.
void LoginPage::fillIdentifier(const QString &identifier)
{
    identifier_.edit->setText(identifier);
    if (!identifier.isEmpty())
        password_.edit->setFocus(Qt::OtherFocusReason);
}

// Covers signing in and creating an account, which share the submit button. runGuest() sets busy_
// directly instead, to block the buttons without showing the ring.
void LoginPage::setBusy(bool busy)
{
    busy_ = busy;
    submit_->setBusy(busy);
    updateButtons();
}

void LoginPage::setGoogleBusy(bool busy)
{
    googleBusy_ = busy;
    if (google_)
        google_->setBusy(busy);
    updateButtons();
}

// Either flag disables all the buttons, so two sign-ins cannot be started side by side from them.
// It reads the flags, so it must be called after they change, as the setters above do.
void LoginPage::updateButtons()
{
    const bool idle = !busy_ && !googleBusy_;
    submit_->setEnabled(idle);
    if (google_)
        google_->setEnabled(idle);
    if (guest_)
        guest_->setEnabled(idle);
}

// Keeps the flag that submit() checks and the tick in the box the same. It also withdraws:
// flipMode() passes false, and so does runTerms() when the terms are opened again and not
// accepted.
void LoginPage::setTermsAccepted(bool accepted)
{
    termsAccepted_ = accepted;
    termsBox_->setChecked(accepted);
    // The terms asked for are accepted now: the error that asked for them no longer holds.
    if (accepted && error_ == kTermsNeeded)
        setError(std::nullopt);
}

} // namespace quorvel
