/*
 * Supplies the gallery of sample pop-ups: a table of rows whose callback opens one sheet, dialog,
 * snack bar or progress demo. Dialog rows share one builder, which takes the texts, the buttons
 * and optional content that a small helper makes anew for each opening. The dialogs are modal but
 * run no nested event loop, so the callback returns while the dialog is still open, and they
 * delete themselves when closed. Team, event and report data are read from the scope's controller
 * at the moment of opening. No button handler of these dialogs reads what was typed.
 */
#include "screens/devtools/sandbox_popups.h"

#include "app/app_scope.h"
#include "app/navigator.h"
#include "core/app_controller.h"
#include "logic/sandbox_embeds.h"
#include "screens/login/login_page.h"
#include "services/loading_task_controller.h"
#include "services/progress_demo.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/segmented_button.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"
#include "widgets/chat/chat_quick_views.h"
#include "widgets/team_setup_page.h"

#include <QClipboard>
#include <QDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Escape does not close a dialog the member must answer.
class SampleDialog : public QDialog {
public:
    using QDialog::QDialog;
    // Set by openSampleDialog before the dialog is shown; while false, both Escape and a plain
    // window close are refused.
    bool dismissible = true;

protected:
    // Without this override QDialog would turn Escape into reject() and hide the dialog. Other
    // keys, Enter included, still reach the base class.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!dismissible && event->key() == Qt::Key_Escape)
            return;
        QDialog::keyPressEvent(event);
    }
    // Covers closes that do not come from a key, such as the window's close button. The event is
    // refused only while the dialog is not dismissible, its result is still 0 (QDialog::Rejected,
    // also the starting value) and no button has been pressed.
    void closeEvent(QCloseEvent *event) override
    {
        if (!dismissible && result() == 0 && !accepting_) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    }

public:
    // Raised by the button handler before accept(), so that a close event sent on the way out is
    // let through. It is never lowered again, since the dialog is deleted once closed.
    bool accepting_ = false;
};

// The label is set twice because the placeholder disappears once there is text, while the
// accessible name stays for screen readers. The field is created without a parent and gets one
// from the layout it is added to.
QLineEdit *field(const QString &label, const QString &text = QString())
{
    auto *edit = new QLineEdit(text);
    edit->setPlaceholderText(label);
    edit->setAccessibleName(label);
    return edit;
}

// The login page needs a way to close its sheet, but the sheet exists only after the page is
// built. The callback therefore starts from the holder and looks up the sheet around it at the
// moment it is called.
void showLogin(QWidget *anchor, AppScope &scope)
{
    BottomSheetOptions options;
    options.scrollControlled = true;
    options.initialSize = 0.92;
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    BottomSheet *sheet = nullptr;
    // A weak pointer, so a callback that arrives after the holder is gone does nothing.
    QPointer<QWidget> guard(holder);
    auto *page = new LoginPage(scope, false, [guard] {
        if (guard)
            if (BottomSheet *s = BottomSheet::of(guard))
                s->close();
    });
    layout->addWidget(page);
    sheet = BottomSheet::open(anchor, holder, options);
    Q_UNUSED(sheet);
}

// Works without a team as well: the sheet then opens with a dash in place of the code and "your
// team" in the sentence.
void showInvite(QWidget *anchor, AppScope &scope)
{
    const auto &team = scope.controller().currentTeam();
    // Code and name are copied into strings of their own, so the sheet keeps showing and copying
    // the same code even if the current team changes while it is open.
    const QString code = team ? team->teamCode : QStringLiteral("——");
    const QString name = team ? team->name : QStringLiteral("your team");
    const ColorScheme &s = AppTheme::current().scheme;
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(24, 20, 24, 32);
    v->setSpacing(0);
    auto *icon = new QLabel;
    icon->setPixmap(Icons::pixmap(QStringLiteral("person_add"), 52, s.primary));
    icon->setAlignment(Qt::AlignCenter);
    v->addWidget(icon);
    v->addSpacing(12);
    auto *title = styledLabel(QStringLiteral("Invite Teammates"), TextStyle::titleLarge, QFont::Bold);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    v->addSpacing(8);
    auto *note = styledLabel(QStringLiteral("Share this code with teammates to join ") + name + QLatin1Char('.'),
                             TextStyle::bodySmall, QFont::Normal, s.onSurfaceVariant);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    v->addWidget(note);
    v->addSpacing(24);
    auto *codeLabel = new QLabel(code);
    codeLabel->setObjectName(QStringLiteral("joinCode"));
    // The code is data and is shown literally; QLabel's default AutoText would take a string that
    // looks like markup for rich text.
    codeLabel->setTextFormat(Qt::PlainText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(26);
    mono.setBold(true);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    codeLabel->setFont(mono);
    codeLabel->setAlignment(Qt::AlignCenter);
    // name() yields the #rrggbb form that a style sheet understands. The colours are fixed at this
    // point; a later theme change does not reach an open sheet through this string.
    codeLabel->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 16px; padding: 20px 32px; }")
                                 .arg(s.primaryContainer.name(), s.onPrimaryContainer.name()));
    v->addWidget(codeLabel, 0, Qt::AlignCenter);
    v->addSpacing(20);
    auto *copy = makeButton(QStringLiteral("Copy Code"), ButtonVariant::filled);
    copy->setIcon(Icons::icon(QStringLiteral("content_copy"), s.onPrimary));
    copy->setMinimumHeight(48);
    // The button is the context object, so the connection ends with it, and the code is captured
    // by value so that a click does not depend on this function's locals.
    QObject::connect(copy, &QPushButton::clicked, copy, [copy, code] {
        QGuiApplication::clipboard()->setText(code);
        SnackBarHost::ensure(copy)->show(QStringLiteral("Join code copied!"));
    });
    v->addWidget(copy);
    v->addSpacing(10);
    auto *hint = styledLabel(QStringLiteral("Teammates enter this code in Settings → Team to join."),
                             TextStyle::labelSmall, QFont::Normal, s.onSurfaceVariant);
    hint->setAlignment(Qt::AlignCenter);
    v->addWidget(hint);
    BottomSheetOptions options;
    options.scrollControlled = true;
    BottomSheet::open(anchor, content, options);
}

// The chips are independent checkable buttons; the click handlers below make them behave like a
// radio group.
QWidget *reminderContent()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(field(QStringLiteral("Reminder")));
    v->addSpacing(14);
    v->addWidget(styledLabel(QStringLiteral("Show during:"), TextStyle::bodySmall));
    v->addSpacing(6);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(4);
    QList<Chip *> all;
    for (const char *label : {"All", "Auto", "Teleop", "End"}) {
        auto *chip = new Chip(QString::fromLatin1(label));
        chip->setCheckable(true);
        all.append(chip);
        chips->addWidget(chip);
    }
    // Selected before any click, so there is a choice from the start.
    all.first()->setSelected(true);
    // Every handler keeps its own copy of the list. Clicking "Teleop" sets the four chips to
    // false, false, true, false. A second click on the selected chip would toggle it off, but the
    // loop selects it again, so the choice never becomes empty.
    for (Chip *chip : all)
        QObject::connect(chip, &QPushButton::clicked, chip, [chip, all] {
            for (Chip *other : all)
                other->setSelected(other == chip);
        });
    chips->addStretch(1);
    v->addLayout(chips);
    return w;
}

QWidget *saveMatchContent()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto *number = field(QStringLiteral("Match #"));
    // The digits hint steers on-screen keyboards only; letters from a hardware keyboard are still
    // accepted, as no validator is set.
    number->setInputMethodHints(Qt::ImhDigitsOnly);
    v->addWidget(number);
    v->addSpacing(16);
    auto *type = new SegmentedButton;
    type->addSegment(QStringLiteral("Qual"), QString(), QStringLiteral("qualification"));
    type->addSegment(QStringLiteral("Playoff"), QString(), QStringLiteral("playoff"));
    // Starts on "Qual", the segment added first.
    type->setCurrentIndex(0);
    v->addWidget(type);
    return w;
}

// Fills the fields from the current team, or leaves them blank without one so that the
// placeholders show. The values are copies: editing them does not touch the team.
QWidget *editTeamContent(AppScope &scope)
{
    const auto &team = scope.controller().currentTeam();
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(field(QStringLiteral("Team Name"), team ? team->name : QString()));
    v->addSpacing(12);
    auto *number = field(QStringLiteral("Team Number"), team ? team->teamNumber : QString());
    number->setInputMethodHints(Qt::ImhDigitsOnly);
    v->addWidget(number);
    return w;
}

// The button pair of a destructive confirmation. Cancel keeps the SampleButton defaults and
// becomes a plain text button; the second has both filled and destructive set.
const QList<SampleButton> kCancelDestroy(const QString &label)
{
    return {{QStringLiteral("Cancel")}, {label, true, true}};
}

} // namespace

// Returns a dialog that is already visible and deletes itself on closing, so the pointer may be
// used right away but must not be kept longer without a QPointer. The dialog takes ownership of
// the content, which may be null. Empty text or an empty icon name leaves that part out.
QDialog *openSampleDialog(QWidget *anchor, const QString &title, const QString &text,
                          const QList<SampleButton> &buttons, const QString &iconName, bool dismissible,
                          QWidget *content)
{
    const ColorScheme &s = AppTheme::current().scheme;
    // The parent is the anchor's top-level window, so the dialog can outlive the anchor but goes
    // with its window. A null anchor gives a dialog without a parent.
    auto *dialog = new SampleDialog(anchor ? anchor->window() : nullptr);
    dialog->dismissible = dismissible;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    // Makes the open dialog findable by its title, for example as "sample:Sign Out".
    dialog->setObjectName(QStringLiteral("sample:") + title);
    auto *v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 24, 24, 16);
    if (!iconName.isEmpty()) {
        auto *icon = new QLabel;
        icon->setPixmap(Icons::pixmap(iconName, 48, s.error));
        icon->setAlignment(Qt::AlignCenter);
        v->addWidget(icon);
    }
    auto *heading = styledLabel(title, TextStyle::titleLarge, QFont::Bold);
    v->addWidget(heading);
    if (!text.isEmpty()) {
        auto *body = styledLabel(text, TextStyle::body);
        body->setWordWrap(true);
        v->addWidget(body);
    }
    if (content)
        v->addWidget(content);
    auto *row = new QHBoxLayout;
    // The stretch comes before the buttons and pushes them to the trailing edge, in the order of
    // the list.
    row->addStretch(1);
    for (const SampleButton &b : buttons) {
        auto *button = makeButton(b.label, b.filled ? ButtonVariant::filled : ButtonVariant::text, dialog, b.destructive);
        // Cancel takes this path too, so the result is Accepted whichever button was pressed and
        // does not tell them apart. The flag must be raised before accept(), as closeEvent reads
        // it.
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog] {
            dialog->accepting_ = true;
            dialog->accept();
        });
        row->addWidget(button);
    }
    v->addLayout(row);
    // Modality has to be set before show() to take effect. Unlike exec(), show() returns at once,
    // which lets callers go on working with the open dialog.
    dialog->setModal(true);
    dialog->show();
    return dialog;
}

// The quick views' own "Open in Scouting" goes through the navigator, as from a chat message.
static QuickViewContext quickViewContext(AppScope &scope)
{
    // The quick view may call back long after this function has returned. The QPointer turns null
    // if the navigator is destroyed first, and the request is then dropped.
    QPointer<Navigator> navigator = &scope.navigator();
    return {&scope.controller(), [navigator](std::optional<QString> team, std::optional<QString> match, bool isPit) {
                if (navigator)
                    navigator->navigateToScoutingForm(std::move(team), std::move(match), isPit);
            }};
}

QList<PopupRow> sandboxPopupRows()
{
    // Captures nothing, so the rows that hold a copy of it can outlive this function.
    const auto snack = [](QWidget *anchor, const QString &text, bool error) {
        SnackBarOptions options;
        options.error = error;
        SnackBarHost::ensure(anchor)->show(text, options);
    };
    // The table is built anew on each call, so callers own their copy. SandboxTab finds rows by
    // title, which makes the title a key: with two alike, only the first could be opened.
    return {
        {QStringLiteral("Login Sheet"), QStringLiteral("Bottom sheet — LoginPage, allowGuest: false"),
         QStringLiteral("login"), showLogin},
        {QStringLiteral("Sign Out Confirm"), QStringLiteral("Dialog — destructive, settings_page"),
         QStringLiteral("logout"),
         [](QWidget *a, AppScope &) {
             openSampleDialog(a, QStringLiteral("Sign Out"),
                              QStringLiteral("You will be returned to guest mode. Your local data will be preserved."),
                              kCancelDestroy(QStringLiteral("Sign Out")));
         }},
        {QStringLiteral("Kicked from Team"), QStringLiteral("Dialog — not dismissible by a click outside, kicked_listener"),
         QStringLiteral("person_remove"),
         [](QWidget *a, AppScope &) {
             // With dismissible false, Escape and the window's close button are refused and OK is
             // the way out.
             openSampleDialog(a, QStringLiteral("Removed from Team"),
                              QStringLiteral("You have been removed from your team by an admin. You can join a new "
                                             "team or create your own from the settings page."),
                              {{QStringLiteral("OK"), true}}, QStringLiteral("person_remove"), false);
         }},
        {QStringLiteral("Factory Reset Confirm"), QStringLiteral("Dialog — destructive, settings_page"),
         QStringLiteral("restart_alt"),
         [](QWidget *a, AppScope &) {
             openSampleDialog(a, QStringLiteral("Factory Reset"),
                              QStringLiteral("This will delete ALL local data including:\n• Your account (you'll be "
                                             "logged out)\n• Team membership\n• Scouting reports\n• Settings\n\nThis "
                                             "action cannot be undone."),
                              kCancelDestroy(QStringLiteral("Delete Everything")));
         }},
        {QStringLiteral("Team Setup Sheet"), QStringLiteral("Bottom sheet — join / create team, team_setup_page"),
         QStringLiteral("group_add"),
         [](QWidget *a, AppScope &scope) { TeamSetupPage::showAsSheet(a, scope.controller()); }},
        {QStringLiteral("Invite Teammates Sheet"), QStringLiteral("Bottom sheet — join code display, settings_page"),
         QStringLiteral("person_add"), showInvite},
        {QStringLiteral("Edit Team Dialog"), QStringLiteral("Dialog — name + number line edits, settings_page"),
         QStringLiteral("edit"),
         [](QWidget *a, AppScope &scope) {
             // The empty strings leave out body text and icon, and the spelled-out true is the
             // default, needed only to reach the content argument. The content helper runs at each
             // opening, so the fields show the team as it is then.
             openSampleDialog(a, QStringLiteral("Edit Team"), QString(),
                              {{QStringLiteral("Cancel")}, {QStringLiteral("Save"), true}}, QString(), true,
                              editTeamContent(scope));
         }},
        {QStringLiteral("Add Drive Reminder"), QStringLiteral("Dialog — line edit + choice chips, drive_coach_page"),
         QStringLiteral("add_alert"),
         [](QWidget *a, AppScope &) {
             openSampleDialog(a, QStringLiteral("Add Reminder"), QString(),
                              {{QStringLiteral("Cancel")}, {QStringLiteral("Add"), true}}, QString(), true,
                              reminderContent());
         }},
        {QStringLiteral("Save Match Dialog"), QStringLiteral("Dialog — line edit + segmented button, matches_page"),
         QStringLiteral("save"),
         [](QWidget *a, AppScope &) {
             openSampleDialog(a, QStringLiteral("Save Match"), QString(),
                              {{QStringLiteral("Cancel")}, {QStringLiteral("Save"), true}}, QString(), true,
                              saveMatchContent());
         }},
        {QStringLiteral("Remove Member Confirm"), QStringLiteral("Dialog — destructive, roster_page"),
         QStringLiteral("person_remove"),
         [](QWidget *a, AppScope &) {
             openSampleDialog(a, QStringLiteral("Remove Member"),
                              QStringLiteral("Remove Example Scout from the roster?\n\nThis can only be undone by an admin."),
                              kCancelDestroy(QStringLiteral("Remove")));
         }},
        {QStringLiteral("Custom Subteam Dialog"), QStringLiteral("Dialog — single line edit, roster_page"),
         QStringLiteral("group"),
         [](QWidget *a, AppScope &) {
             // Kept in a variable because the field needs the focus after the dialog has taken it
             // over.
             auto *name = field(QStringLiteral("Subteam name"));
             openSampleDialog(a, QStringLiteral("Custom Subteam"), QString(),
                              {{QStringLiteral("Cancel")}, {QStringLiteral("Add"), true}}, QString(), true, name);
             // Possible only because openSampleDialog returns with the dialog still open; by now
             // the field belongs to it.
             name->setFocus();
         }},
        {QStringLiteral("Report Quick View"), QStringLiteral("Bottom sheet — first local report or mock"),
         QStringLiteral("assignment"),
         [](QWidget *a, AppScope &scope) {
             showReportQuickView(a, quickViewContext(scope), sandboxReportEmbed(scope.controller().scoutingReports()));
         }},
        {QStringLiteral("Event Quick View"), QStringLiteral("Bottom sheet — selected/first event or mock"),
         QStringLiteral("event"),
         [](QWidget *a, AppScope &scope) {
             // The reference serves this call only; the events and the selected code are read when
             // the row is tapped, not when the table is built.
             const AppController &c = scope.controller();
             showEventQuickView(a, quickViewContext(scope), sandboxEventEmbed(c.events(), c.selectedEventCode()));
         }},
        {QStringLiteral("Team Ref Quick View"), QStringLiteral("Bottom sheet — first event team or mock"),
         QStringLiteral("groups"),
         [](QWidget *a, AppScope &scope) {
             showTeamRefQuickView(a, quickViewContext(scope), sandboxTeamRefEmbed(scope.controller().eventTeams()));
         }},
        {QStringLiteral("Error Dialog"), QStringLiteral("Dialog — error icon + dismiss"), QStringLiteral("error_outline"),
         [](QWidget *a, AppScope &) {
             // Dismissible keeps its default here, so Escape closes this dialog as well as the
             // button.
             openSampleDialog(a, QStringLiteral("Something Went Wrong"),
                              QStringLiteral("This is how a destructive-action error dialog appears in the app."),
                              {{QStringLiteral("Dismiss"), true, true}}, QStringLiteral("error_outline"));
         }},
        {QStringLiteral("Success Snackbar"), QStringLiteral("Snack bar — default style"),
         QStringLiteral("check_circle"),
         [snack](QWidget *a, AppScope &) { snack(a, QStringLiteral("Success — everything looks good!"), false); }},
        {QStringLiteral("Error Snackbar"), QStringLiteral("Snack bar — error background"), QStringLiteral("error"),
         [snack](QWidget *a, AppScope &) { snack(a, QStringLiteral("Error — something failed."), true); }},
        {QStringLiteral("Loading Bar (single)"),
         QStringLiteral("Title bar title → progress bar, ~5 s, loading_task_controller"), QStringLiteral("hourglass_empty"),
         [](QWidget *, AppScope &scope) { ProgressDemo::startSingle(scope.services().loadingTasks); }},
        {QStringLiteral("Loading Bar (multi)"),
         QStringLiteral("Title bar title → \"Multiple Tasks\", two concurrent tasks"), QStringLiteral("hourglass_empty"),
         [](QWidget *, AppScope &scope) { ProgressDemo::startMulti(scope.services().loadingTasks); }},
    };
}

} // namespace quorvel
