/*
 * Builds a page holding a join form and a create form, one visible at a time, and sends what is
 * typed through one path. A button or Enter calls submit, which marks the page busy, checks the
 * visible form and starts runJoin or runCreate; these wait for the controller and hand its answer
 * to landResult, which shows the error or calls onDone_. busy_ keeps a second request from
 * starting while one is out, and done_ lets onDone_ run at most once, by success or by skipping.
 * Colours and icons are left to restyle, which followTheme ties to the theme.
 */
#include "widgets/team_setup_page.h"

#include "core/app_controller.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/pop_up_menu.h"
#include "widgets/kit/theme_follow.h"
#include "widgets/kit/typed_changes.h"

#include <QAction>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace quorvel {

namespace {

// The widest the form gets, in pixels, however wide the window.
constexpr int kReadableWidth = 440;

// The size is scaled from the label's own font, so 10 pt becomes 12 pt and a larger base font
// carries over.
QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The object name decides the colour: restyle's rules match teamSetupMuted and teamSetupHint, and
// a label under another name would stay unmuted.
QLabel *mutedText(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    return label;
}

// Join codes read best in capitals and a fixed-width face, each character apart.
QFont joinCodeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(18);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    return font;
}

} // namespace

TeamSetupPage::TeamSetupPage(AppController &controller, std::function<void()> onDone, bool allowSkip, QWidget *parent)
    : QWidget(parent)
    , controller_(&controller)
    , onDone_(std::move(onDone))
    , allowSkip_(allowSkip)
{
    setObjectName(QStringLiteral("teamSetupPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The canvas follows the viewport's width, so long text wraps and no sideways scrolling is
    // needed.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_);

    canvas_ = new QWidget(scroll_);
    canvas_->setObjectName(QStringLiteral("teamSetupCanvas"));
    auto *row = new QHBoxLayout(canvas_);
    row->setContentsMargins(24, 24, 24, 24);
    auto *body = new QWidget(canvas_);
    body->setMaximumWidth(kReadableWidth);
    // With stretches of 1, 100 and 1 the body takes nearly all the width until it reaches its
    // maximum; the sides then share the rest. In a page 1048 wide the margins leave 1000, so the
    // body gets 440 and each side about 280.
    row->addStretch(1);
    row->addWidget(body, 100);
    row->addStretch(1);
    // The canvas must have its layout before it is handed to the scroll area, or it would not
    // show. What is added to the body later still takes part in that layout.
    scroll_->setWidget(canvas_);

    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(buildHeader(body));
    errorBox_ = new ErrorBox(QStringLiteral("teamSetupError"), body);
    column->addWidget(errorBox_);
    joinSection_ = buildJoinSection(body);
    column->addWidget(joinSection_);
    createSection_ = buildCreateSection(body);
    // Has to agree with the starting value of mode_, which is join: setMode returns early for an
    // unchanged mode and would not put it right. Both sections exist from the start, so text typed
    // in one survives a look at the other.
    createSection_->hide();
    column->addWidget(createSection_);
    if (allowSkip_)
        column->addWidget(buildSkipSection(body));
    // Takes the spare height, so the form stays at the top of a tall page.
    column->addStretch(1);
    // Comes last because restyle uses the tile, the three fields and both buttons without testing
    // them for null.
    followTheme(this, [this] { restyle(); });
}

QWidget *TeamSetupPage::buildHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Only the size and place are set here; the picture and background depend on the theme and
    // come from restyle.
    tile_ = new QLabel(header);
    tile_->setObjectName(QStringLiteral("teamSetupTile"));
    tile_->setFixedSize(72, 72);
    tile_->setAlignment(Qt::AlignCenter);
    column->addWidget(tile_, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("Team Setup"), header);
    title->setObjectName(QStringLiteral("teamSetupTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    title->setFont(font);
    column->addWidget(title);
    auto *subtitle = mutedText(QStringLiteral("Join your team to unlock collaboration features."),
                               QStringLiteral("teamSetupMuted"), header);
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle);
    return header;
}

// Other object names are derived from the one given: teamName also yields teamNameCaption and
// teamNameIcon. restyle finds the icon by that last name, so the suffix must be the same in both
// places.
QLineEdit *TeamSetupPage::addField(QWidget *parent, QLayout *layout, const QString &caption, const QString &objectName,
                                   const QString &iconName)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(objectName + QStringLiteral("Caption"));
    layout->addWidget(label);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    // The caption is a separate label with no buddy set, so assistive tools get the field's name
    // from here.
    edit->setAccessibleName(caption);
    // Added with an empty icon to hold the place. restyle draws the real one from the iconName
    // property, so a new field must also join the list there or its icon stays blank.
    edit->addAction(QIcon(), QLineEdit::LeadingPosition)->setObjectName(objectName + QStringLiteral("Icon"));
    edit->setProperty("iconName", iconName);
    childMenusHighlightFirstOnKey(edit);
    layout->addWidget(edit);
    return edit;
}

QWidget *TeamSetupPage::buildJoinSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(sectionTitle(QStringLiteral("Join a Team"), section));
    column->addWidget(mutedText(QStringLiteral("Enter the join code from your team lead."),
                                QStringLiteral("teamSetupMuted"), section));
    joinCode_ = addField(section, column, QStringLiteral("Team Join Code"), QStringLiteral("teamJoinCode"),
                         QStringLiteral("vpn_key"));
    joinCode_->setPlaceholderText(QStringLiteral("e.g. ABC123"));
    joinCode_->setFont(joinCodeFont());
    // These hints reach on-screen keyboards only; for other input the handler below raises the
    // letters.
    joinCode_->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    // What a keyboard set to capitals would give.
    connect(joinCode_, &QLineEdit::textEdited, this, [this](const QString &text) {
        // textEdited is emitted for the member's edits and not for setText, so writing the
        // capitals back does not run this handler again.
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end, so its place is put back. Typing c after the B
            // of "ABD" gives "ABCD" with the cursor at 3, and the next letter still lands before
            // the D.
            const int cursor = joinCode_->cursorPosition();
            joinCode_->setText(upper);
            joinCode_->setCursorPosition(cursor);
        }
    });
    column->addSpacing(8);
    joinButton_ = new BusyButton(QStringLiteral("Join Team"), section);
    joinButton_->setObjectName(QStringLiteral("teamJoinButton"));
    setButtonVariant(joinButton_, ButtonVariant::filled);
    joinButton_->setMinimumHeight(48);
    column->addWidget(joinButton_);
    auto *toCreate = makeButton(QStringLiteral("Create a new team instead"), ButtonVariant::text, section);
    toCreate->setObjectName(QStringLiteral("teamToCreate"));
    column->addWidget(toCreate, 0, Qt::AlignHCenter);
    connect(joinButton_, &QPushButton::clicked, this, &TeamSetupPage::submit);
    // The fields stay enabled during a request, unlike the buttons, so Enter can still arrive
    // then; submit's own busy_ test turns it away.
    connect(joinCode_, &QLineEdit::returnPressed, this, &TeamSetupPage::submit);
    connect(toCreate, &QPushButton::clicked, this, [this] { setMode(Mode::create); });
    return section;
}

QWidget *TeamSetupPage::buildCreateSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(sectionTitle(QStringLiteral("Create a Team"), section));
    column->addWidget(mutedText(QStringLiteral("Start a new team. You'll receive a join code to share with teammates."),
                                QStringLiteral("teamSetupMuted"), section));
    teamName_ =
        addField(section, column, QStringLiteral("Team Name"), QStringLiteral("teamName"), QStringLiteral("flag"));
    teamNumber_ =
        addField(section, column, QStringLiteral("Team Number"), QStringLiteral("teamNumber"), QStringLiteral("tag"));
    // A hint to on-screen keyboards, not a check: letters can still be entered and are sent on.
    teamNumber_->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addSpacing(8);
    createButton_ = new BusyButton(QStringLiteral("Create Team"), section);
    createButton_->setObjectName(QStringLiteral("teamCreateButton"));
    setButtonVariant(createButton_, ButtonVariant::filled);
    createButton_->setMinimumHeight(48);
    column->addWidget(createButton_);
    auto *toJoin = makeButton(QStringLiteral("Join an existing team instead"), ButtonVariant::text, section);
    toJoin->setObjectName(QStringLiteral("teamToJoin"));
    column->addWidget(toJoin, 0, Qt::AlignHCenter);
    connect(createButton_, &QPushButton::clicked, this, &TeamSetupPage::submit);
    // Enter in the last field creates, as it joins in the join code's.
    connect(teamNumber_, &QLineEdit::returnPressed, this, &TeamSetupPage::submit);
    connect(toJoin, &QPushButton::clicked, this, [this] { setMode(Mode::join); });
    return section;
}

// The skip button ends the page through the same onDone_ as a success. The callback takes no
// argument, so the host cannot tell from it which of the two happened.
QWidget *TeamSetupPage::buildSkipSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new LabelledDivider(QStringLiteral("or"), section));
    auto *skip = makeButton(QStringLiteral("Skip for now"), ButtonVariant::outlined, section);
    skip->setObjectName(QStringLiteral("teamSkip"));
    column->addWidget(skip);
    auto *hint =
        mutedText(QStringLiteral("You can join a team later from Options."), QStringLiteral("teamSetupHint"), section);
    hint->setAlignment(Qt::AlignCenter);
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    hint->setFont(small);
    column->addWidget(hint);
    connect(skip, &QPushButton::clicked, this, &TeamSetupPage::skip);
    return section;
}

QSize TeamSetupPage::sizeHint() const
{
    // The whole form, so that a sheet sized to its content shows it without scrolling.
    return canvas_->sizeHint();
}

// Asking for the mode already shown changes nothing, not even the error on display.
void TeamSetupPage::setMode(Mode mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    // The error was about the form that is going.
    setError(std::nullopt);
    QWidget *shown = mode == Mode::join ? joinSection_ : createSection_;
    QWidget *hidden = mode == Mode::join ? createSection_ : joinSection_;
    // The switch comes from the section that goes (its button, by key or click): the member's
    // next keys are for the first field of the one that comes, not for whatever Qt would pick
    // once the button is hidden.
    QWidget *focused = window()->focusWidget();
    // Worked out before anything is shown or hidden, since hiding the focused button would move
    // the focus. isAncestorOf is false for the page itself, hence the separate test. Focus held
    // elsewhere in the window is left where it is.
    const bool handOver = !focused || focused == this || isAncestorOf(focused);
    shown->show();
    QLineEdit *first = mode == Mode::join ? joinCode_ : teamName_;
    if (handOver)
        first->setFocus(Qt::OtherFocusReason);
    hidden->hide();
    // sizeHint follows the canvas, whose height changes with the section shown: one field for
    // joining, two for creating. The layout around the page has to ask for it again.
    updateGeometry();
    // Once the sections are laid out anew: a short window may hold the field below its edge.
    if (handOver)
        QTimer::singleShot(0, first, [scroll = QPointer<QScrollArea>(scroll_), first] {
            // Only the scroll area needs a guard: the field is the timer's context object, so the
            // call is dropped if the field is destroyed first.
            if (scroll)
                scroll->ensureWidgetVisible(first);
        });
}

// Does not look at busy_, so the member can leave while a request is out. A later success then
// finds done_ set and does not call onDone_ again.
void TeamSetupPage::skip()
{
    if (done_)
        return;
    done_ = true;
    // Called through a local copy because the callback may destroy the page, and onDone_ with it,
    // while it is still running. done_ is set beforehand so that a call back into the page from
    // there does nothing.
    if (const auto done = onDone_)
        done();
}

// Becomes busy before the input is checked, so each early return for missing input has to clear it
// again.
void TeamSetupPage::submit()
{
    if (busy_ || done_)
        return;
    setBusy(true);
    setError(std::nullopt);
    if (mode_ == Mode::create) {
        // Trimmed before the test, so a name of spaces alone counts as missing.
        const QString name = teamName_->text().trimmed();
        if (name.isEmpty()) {
            setBusy(false);
            setError(QStringLiteral("Team name is required"));
            return;
        }
        // The number is the server's to judge: it may be empty or any text.
        runCreate(controller_ ? controller_->sessionWork() : SessionWork(), name, teamNumber_->text().trimmed());
        return;
    }
    const QString code = joinCode_->text().trimmed();
    if (code.isEmpty()) {
        setBusy(false);
        setError(QStringLiteral("Enter a join code"));
        return;
    }
    // The session is taken now, not when the answer comes, so that landResult can tell whether the
    // one that asked is still live. The task is not waited for; its answer comes back through
    // landResult.
    runJoin(controller_ ? controller_->sessionWork() : SessionWork(), code);
}

// The session and code are copies, as submit has long returned when the answer arrives. The page
// may be gone by then too, so after the wait it is reached only through self.
QCoro::Task<void> TeamSetupPage::runJoin(SessionWork session, QString code)
{
    QPointer<TeamSetupPage> self(this);
    QPointer<AppController> controller = controller_;
    if (!controller)
        co_return;
    const std::optional<QString> error = co_await controller->joinTeam(session, code);
    if (self)
        self->landResult(session, error);
}

// The same course as runJoin, with the same guards; number may be empty.
QCoro::Task<void> TeamSetupPage::runCreate(SessionWork session, QString name, QString number)
{
    QPointer<TeamSetupPage> self(this);
    QPointer<AppController> controller = controller_;
    if (!controller)
        co_return;
    const std::optional<QString> error = co_await controller->createTeam(session, name, number);
    if (self)
        self->landResult(session, error);
}

// The outcomes are tested in order: session ended, error, success. held() is asked first, so work
// that holds no session is not taken for one that ended.
void TeamSetupPage::landResult(const SessionWork &session, const std::optional<QString> &error)
{
    // Its session ended on the way: nothing of it is shown to whoever holds the device now.
    if (session.held() && !session.live()) {
        // The form is unlocked, but no error is shown and onDone_ is not called.
        setBusy(false);
        return;
    }
    if (error) {
        // The typed text is left in the fields, so it can be corrected and sent again.
        setBusy(false);
        setError(*error);
        return;
    }
    // Busy stays set: the host moves on.
    if (done_)
        return;
    done_ = true;
    if (const auto done = onDone_)
        done();
}

// Each call that sets busy needs one that clears it, unless the host moves on after a success:
// until then the sheet around the page, if there is one, cannot be dismissed.
void TeamSetupPage::setBusy(bool busy)
{
    busy_ = busy;
    // A join or creation on its way is not called back by closing the sheet: it stays until the
    // answer, rather than asking to discard what is already sent.
    if (BottomSheet *sheet = BottomSheet::of(this))
        sheet->setDismissible(!busy);
    // Both buttons, though one is hidden: the member can switch forms during a request, and the
    // other button must not look ready then.
    for (BusyButton *button : {joinButton_, createButton_}) {
        button->setBusy(busy);
        button->setEnabled(!busy);
    }
}

// Keeps errorText() and the box on the page the same, so errors should be set only through here.
// nullopt is how submit and setMode take the last one away.
void TeamSetupPage::setError(const std::optional<QString> &text)
{
    error_ = text;
    errorBox_->setMessage(text);
}

// Reads the current scheme on each run and replaces the page's whole style sheet, so a rule added
// elsewhere with setStyleSheet on the page would be lost at the next theme change.
void TeamSetupPage::restyle()
{
    const ColorScheme &s = AppTheme::current().scheme;
    setStyleSheet(QStringLiteral("QLabel#teamSetupTile { background: %1; border-radius: 18px; }"
                                 " QLabel#teamSetupMuted, QLabel#teamSetupHint { color: %2; }")
                      .arg(cssColor(s.primaryContainer), cssColor(s.onSurfaceVariant)));
    // The colour is drawn into the picture, where a style sheet cannot reach it, so the pixmap is
    // made anew.
    tile_->setPixmap(Icons::pixmap(QStringLiteral("groups"), 40, s.onPrimaryContainer));
    for (QLineEdit *edit : {joinCode_, teamName_, teamNumber_}) {
        if (auto *icon = edit->findChild<QAction *>(edit->objectName() + QStringLiteral("Icon")))
            icon->setIcon(Icons::icon(edit->property("iconName").toString(), s.onSurfaceVariant));
    }
    for (BusyButton *button : {joinButton_, createButton_})
        button->setSpinnerColor(s.onPrimary);
}

BottomSheet *TeamSetupPage::showAsSheet(QWidget *anyWidget, AppController &controller)
{
    // The page's callback needs the sheet, but the sheet is opened from the finished page. This
    // shared holder breaks the circle: the callback captures it while empty, and it is filled once
    // the sheet is open.
    auto sheet = std::make_shared<QPointer<BottomSheet>>();
    auto *page = new TeamSetupPage(
        controller,
        [sheet] {
            // Null before the sheet is open and again once it has been destroyed; a late callback
            // then does nothing.
            if (*sheet)
                (*sheet)->closeWith(true);
        },
        false);
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.cornerRadius = 20;
    // As a sheet only: the page of a new member's start has nothing to close.
    guardTypedText(page, QStringLiteral("the team setup"));
    *sheet = BottomSheet::open(anyWidget, page, options);
    (*sheet)->setObjectName(QStringLiteral("teamSetupSheet"));
    return *sheet;
}

} // namespace quorvel
