// Join codes that arrive from links: the automatic join, the already-on-a-team question and
// the sign-in reminder.
#include "screens/shell/shell_join.h"

#include "core/app_controller.h"
#include "screens/login/login_sheet.h"
#include "widgets/kit/progress_indicators.h"
#include "screens/shell/shell.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/snack_bar.h"

#include <QCloseEvent>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>

#include <chrono>
#include <exception>

namespace quorvel {

namespace {

const QColor kSuccessGreen(0x2E, 0x7D, 0x32);

} // namespace

QString alreadyOnTeamMessage(const QString &teamName, const QString &code)
{
    return QStringLiteral("You are already a member of \"") + teamName + QStringLiteral("\".\n\nTo join with code ")
        + code + QStringLiteral(" you must first leave your current team.");
}

JoiningTeamDialog::JoiningTeamDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("joiningTeamDialog"));
    setWindowTitle(QStringLiteral("Joining team…"));
    // Customised hints with only a title leave out the close button, as the join cannot be called
    // off from here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 24, 32, 24);
    row->setSpacing(20);
    row->addWidget(new ProgressSpinner(28, this));
    auto *text = new QLabel(QStringLiteral("Joining team…"), this);
    text->setObjectName(QStringLiteral("joiningTeamText"));
    row->addWidget(text, 1);
}

// Ends the dialog once the join has an outcome. The flag is set before accept() so that closeEvent
// lets a close through from then on. Deletion waits for the event loop, so the caller must not
// keep using the pointer afterwards.
void JoiningTeamDialog::finish()
{
    finishing_ = true;
    accept();
    deleteLater();
}

void JoiningTeamDialog::reject()
{
    // Escape does not end the join's dialog.
}

void JoiningTeamDialog::closeEvent(QCloseEvent *event)
{
    if (finishing_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// The session and the code are taken by value: the coroutine keeps its own copies across every
// co_await, where a reference could outlive what it refers to.
QCoro::Task<void> Shell::handleIncomingJoinCode(SessionWork session, QString code)
{
    // The link's join is the session's held as its code was taken, through every question; one
    // that ended before the join could start leaves the code for whoever holds the device now.
    if (!session.current()) {
        controller_.handleIncomingJoinCode(code);
        co_return;
    }
    if (controller_.currentTeam())
        co_await showAlreadyOnTeamDialog(session, code);
    else
        co_await autoJoin(session, code);
}

QCoro::Task<void> Shell::autoJoin(SessionWork session, QString code)
{
    QPointer<Shell> self(this);
    // A child of the shell: if the shell goes during the join, the dialog goes with it, which is
    // why the early return below does not finish it.
    auto *dialog = new JoiningTeamDialog(this);
    dialog->open();
    std::optional<QString> error;
    // A thrown exception and a returned error end up in the same text. An exception leaving this
    // coroutine would skip finish() and leave a modal dialog the member cannot close.
    try {
        error = co_await controller_.joinTeam(session, code);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // Checked before any member is touched, since the shell may have been destroyed while the join
    // was running.
    if (!self)
        co_return;
    // Comes before the session check, so the dialog also closes when the session has ended and no
    // message follows.
    dialog->finish();
    // Its session ended on the way: whoever holds the device now is told nothing of it.
    if (!session.current())
        co_return;
    SnackBarHost *host = SnackBarHost::ensure(this);
    // Clears older messages, among them a persistent sign-in reminder, so the outcome shows at
    // once.
    host->removeAll();
    if (error) {
        SnackBarOptions failure;
        failure.error = true;
        host->show(QStringLiteral("Could not join team: ") + *error, failure);
        co_return;
    }
    const auto &team = controller_.currentTeam();
    // A team called Rovers gives "Joined Rovers!"; a missing team or an empty name gives "Joined
    // team!".
    const QString name = team && !team->name.isEmpty() ? team->name : QStringLiteral("team");
    SnackBarOptions joined;
    joined.background = kSuccessGreen;
    host->show(QStringLiteral("Joined ") + name + QStringLiteral("!"), joined);
}

QCoro::Task<void> Shell::showAlreadyOnTeamDialog(SessionWork session, QString code)
{
    QPointer<Shell> self(this);
    const QString teamName = controller_.currentTeam() ? controller_.currentTeam()->name : QString();
    ConfirmOptions options;
    options.title = QStringLiteral("Already on a Team");
    options.message = alreadyOnTeamMessage(teamName, code);
    options.cancelLabel = QStringLiteral("Stay on ") + teamName;
    options.confirmLabel = QStringLiteral("Leave & Join");
    options.destructive = true;
    options.iconName = QStringLiteral("group");
    ConfirmDialog *dialog = ConfirmDialog::ask(this, options);
    dialog->setObjectName(QStringLiteral("alreadyOnTeamDialog"));
    const bool leave = co_await dialog->result();
    // The question can stay open for any length of time, so the shell and the session are checked
    // again before the team is left.
    if (!leave || !self || !session.current())
        co_return;
    std::optional<QString> error;
    try {
        error = co_await controller_.leaveTeam(session);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self || !session.current())
        co_return;
    // A failed leave stops here, and the join is not attempted.
    if (error) {
        SnackBarOptions failure;
        failure.error = true;
        SnackBarHost::ensure(this)->show(QStringLiteral("Could not leave team: ") + *error, failure);
        co_return;
    }
    // Reached only after the leave returned without an error; autoJoin shows its own progress and
    // reports the outcome.
    co_await autoJoin(session, code);
}

void Shell::showPendingJoinSnack(const QString &code)
{
    SnackBarHost *host = SnackBarHost::ensure(this);
    // A second code replaces the reminder for the first instead of queueing behind it.
    host->removeAll();
    SnackBarOptions options;
    options.duration = std::chrono::seconds(6);
    // Stays until the member closes it or signs in: the code waits for that sign-in.
    options.persistent = true;
    options.showCloseIcon = true;
    options.actionLabel = QStringLiteral("Sign In");
    // The action runs later, when the shell may be gone; the guarded pointer is then null and the
    // click does nothing.
    QPointer<Shell> self(this);
    options.onAction = [self] {
        if (self)
            self->showLoginSheet();
    };
    host->show(QStringLiteral("Sign in to auto-join team with code ") + code, options);
}

} // namespace quorvel
