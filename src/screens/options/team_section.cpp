/*
 * Shows either the way into a team or the current team's cards, and runs the actions behind their
 * rows. refresh() is the entry point: it folds the team's data and the edit permission into one
 * key and calls rebuild() when that key differs from the last one shown. rebuild() throws the old
 * cards away and makes new ones, whose clicks lead to the invite sheet, the edit dialog or the
 * leave question. Leaving is a coroutine that asks first and then works under the session held
 * before the question. The section stays empty until refresh() has run once.
 */
#include "screens/options/team_section.h"

#include "app/app_scope.h"
#include "core/app_controller.h"
#include "platform/share_service.h"
#include "screens/options/invite_sheet.h"
#include "screens/options/settings_parts.h"
#include "theme/app_theme.h"
#include "widgets/kit/card.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"
#include "widgets/kit/typed_changes.h"
#include "widgets/team_setup_page.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

TeamSection::TeamSection(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , controller_(scope.controller())
    , share_(scope.services().share)
{
    setObjectName(QStringLiteral("teamSection"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
}

// Cheap to call repeatedly: with an unchanged key the existing cards stay, and so does a text
// selection in the join code.
void TeamSection::refresh()
{
    const std::optional<TeamData> &team = controller_.currentTeam();
    // A team "Hawks", number 12, code "AB" gives "Hawks\n12\nAB\n+" with the edit permission and
    // "...\n-" without it. A value that the cards show or depend on has to be part of this key, or
    // a change to it alone will not redraw them.
    const QString key = team ? team->name + QLatin1Char('\n') + team->teamNumber + QLatin1Char('\n') + team->teamCode +
                                   (controller_.hasPermission(QStringLiteral("edit_team_settings")) ? "\n+" : "\n-")
                             : QString();
    // Without a team the key is empty, just as shownKey_ is at the start, so built_ is what lets
    // the very first call build the join card.
    if (built_ && key == shownKey_)
        return;
    built_ = true;
    shownKey_ = key;
    rebuild();
}

void TeamSection::rebuild()
{
    // takeAt() only detaches the layout item. The widget belongs to this section and the item to
    // nobody, so both are deleted here; otherwise the old cards would stay on screen under the new
    // ones.
    while (QLayoutItem *item = column_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const ColorScheme &s = AppTheme::current().scheme;
    const std::optional<TeamData> &team = controller_.currentTeam();
    if (!team) {
        Card *card = settingsCard();
        auto *join = new SettingsRow(QStringLiteral("add"), QStringLiteral("Join or Create a Team"),
                                     QStringLiteral("Unlock collaboration features"));
        join->setObjectName(QStringLiteral("joinOrCreateTeamRow"));
        join->setIconColor(s.primary);
        join->setChevron(true);
        join->setClickable(true);
        connect(join, &SettingsRow::clicked, this, [this] { TeamSetupPage::showAsSheet(this, controller_); });
        card->body()->addWidget(join);
        column_->addWidget(card);
        return;
    }

    Card *info = settingsCard();
    info->setObjectName(QStringLiteral("teamInfoCard"));
    auto *name = new InfoTile(QStringLiteral("Team Name"), team->name);
    name->setObjectName(QStringLiteral("teamNameTile"));
    auto *number = new InfoTile(QStringLiteral("Team Number"), team->teamNumber);
    number->setObjectName(QStringLiteral("teamNumberTile"));
    info->body()->addWidget(name);
    info->body()->addWidget(number);
    info->body()->addWidget(indentedDivider());
    auto *codeRow = new SettingsRow(QStringLiteral("vpn_key"), QStringLiteral("Join Code"));
    codeRow->setObjectName(QStringLiteral("joinCodeRow"));
    QLabel *code = styledLabel(team->teamCode, TextStyle::titleLarge, QFont::Bold);
    code->setObjectName(QStringLiteral("joinCodeText"));
    // Starting from the label's own font keeps the size and weight given by styledLabel(). The
    // style hint lets Qt pick another monospace font where the named family is not installed.
    QFont mono = code->font();
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    code->setFont(mono);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeRow->textColumn()->addWidget(code);
    auto *copy = new QToolButton;
    copy->setObjectName(QStringLiteral("copyJoinCode"));
    copy->setAutoRaise(true);
    copy->setIcon(Icons::icon(QStringLiteral("content_copy")));
    copy->setToolTip(QStringLiteral("Copy join code"));
    // The click can come long after this build, and team refers to the controller's live value, so
    // the handler holds its own copy of the code that is on screen.
    const QString teamCode = team->teamCode;
    connect(copy, &QToolButton::clicked, this, [this, teamCode] {
        // share_ is a QPointer and turns null if the service is destroyed before the section.
        if (share_)
            share_->copyText(teamCode);
        SnackBarHost::ensure(this)->show(QStringLiteral("Join code copied"));
    });
    codeRow->setTrailing(copy);
    info->body()->addWidget(codeRow);
    column_->addWidget(info);

    Card *actions = settingsCard();
    actions->setObjectName(QStringLiteral("teamActionsCard"));
    auto *invite = new SettingsRow(QStringLiteral("person_add"), QStringLiteral("Invite Teammates"),
                                   QStringLiteral("Share join code with your team"));
    invite->setObjectName(QStringLiteral("inviteTeammatesRow"));
    invite->setIconColor(s.primary);
    invite->setChevron(true);
    invite->setClickable(true);
    connect(invite, &SettingsRow::clicked, this, &TeamSection::showInviteSheet);
    actions->body()->addWidget(invite);
    // The same permission is part of the key in refresh(), so gaining or losing it adds or removes
    // this row at the next refresh.
    if (controller_.hasPermission(QStringLiteral("edit_team_settings"))) {
        actions->body()->addWidget(indentedDivider());
        auto *edit = new SettingsRow(QStringLiteral("edit"), QStringLiteral("Edit Team Info"));
        edit->setObjectName(QStringLiteral("editTeamRow"));
        edit->setIconColor(s.primary);
        edit->setChevron(true);
        edit->setClickable(true);
        connect(edit, &SettingsRow::clicked, this, [this] { editTeam(); });
        actions->body()->addWidget(edit);
    }
    column_->addWidget(actions);

    Card *leaveCard = settingsCard();
    auto *leave = new SettingsRow(QStringLiteral("logout"), QStringLiteral("Leave Team"),
                                  QStringLiteral("Your local data will be preserved"));
    leave->setObjectName(QStringLiteral("leaveTeamRow"));
    leave->setDanger(true);
    leave->setClickable(true);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
    // without its handle.
    connect(leave, &SettingsRow::clicked, this, [this] { confirmLeaveTeam(); });
    leaveCard->body()->addWidget(leave);
    column_->addWidget(leaveCard);
}

// Reads the team at the moment of the call instead of relying on what the cards were built from;
// without a team the sheet gets an empty code and the name "your team".
void TeamSection::showInviteSheet()
{
    const std::optional<TeamData> &team = controller_.currentTeam();
    InviteSheet::open(this, team ? team->teamCode : QString(), team ? team->name : QStringLiteral("your team"), share_);
}

void TeamSection::editTeam()
{
    const std::optional<TeamData> team = controller_.currentTeam();
    auto *dialog = new GuardedDialog(window());
    // open() below returns while the dialog is still up, so no code here could delete it
    // afterwards; the attribute makes it delete itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("editTeamDialog"));
    dialog->setWindowTitle(QStringLiteral("Edit Team"));
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(styledLabel(QStringLiteral("Edit Team"), TextStyle::titleLarge, QFont::Bold));
    column->addWidget(styledLabel(QStringLiteral("Team Name"), TextStyle::bodySmall));
    auto *name = new QLineEdit(team ? team->name : QString());
    name->setObjectName(QStringLiteral("editTeamName"));
    column->addWidget(name);
    column->addWidget(styledLabel(QStringLiteral("Team Number"), TextStyle::bodySmall));
    auto *number = new QLineEdit(team ? team->teamNumber : QString());
    number->setObjectName(QStringLiteral("editTeamNumber"));
    number->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(number);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *cancel = makeButton(QStringLiteral("Cancel"), ButtonVariant::text);
    cancel->setObjectName(QStringLiteral("editTeamCancel"));
    QPushButton *save = makeButton(QStringLiteral("Save"), ButtonVariant::filled);
    save->setObjectName(QStringLiteral("editTeamSave"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &GuardedDialog::cancel);
    // Save ends in accept(), which emits the accepted signal handled below. Cancel goes through
    // the dialog's own cancel() and does not reach that handler.
    connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    guardTypedText(dialog, QStringLiteral("the edited team info"));
    // The server offers no way to change a team's name or number yet: saving must not pretend.
    connect(dialog, &QDialog::accepted, this, [this] {
        SnackBarHost::ensure(this)->show(QStringLiteral("Team info can't be changed from the app yet"));
    });
    dialog->open();
}

// Resumes twice, after the question and after the request. The section may have been destroyed or
// the session may have ended by either point, so both are checked again before they are used.
QCoro::Task<void> TeamSection::confirmLeaveTeam()
{
    QPointer<TeamSection> self(this);
    // Taken before the question, so that a yes counts for the session in which it was asked. Taken
    // afterwards, it could make the member of a later session leave their team.
    const SessionWork session = controller_.sessionWork();
    const bool confirmed =
        co_await showDangerSheet(this, QStringLiteral("You will lose access to team data until you rejoin."),
                                 QStringLiteral("Leave"), QStringLiteral("group_remove"), QStringLiteral("Leave Team?"));
    if (!self || !confirmed || !session.current())
        co_return;
    // The message is shown on the window, which is tracked separately from the section.
    QPointer<QWidget> host = window();
    // An empty result means success and shows nothing; a value is the text of the failure.
    const std::optional<QString> failure = co_await controller_.leaveTeam(session);
    // One dropped with its session is nobody's to hear of.
    if (failure && self && host && session.current())
        showErrorSnack(host, QStringLiteral("Could not leave team: ") + *failure);
}

} // namespace quorvel
