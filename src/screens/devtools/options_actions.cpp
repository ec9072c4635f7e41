// The operations behind the developer options' rows.
#include "screens/devtools/options_tab.h"

#include "app/app_scope.h"
#include "base/api_config.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "core/generated_reports_send.h"
#include "logic/devtools_format.h"
#include "modules/module_engine.h"
#include "platform/clock.h"
#include "platform/timings.h"
#include "screens/devtools/devtools_parts.h"
#include "screens/devtools/generate_dialog.h"
#include "services/auth_service.h"
#include "services/loading_task_controller.h"
#include "services/stress_tests.h"
#include "services/sync_service.h"
#include "theme/app_theme.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/dialog_end.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace quorvel {

int deleteCachedManuals(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return 0; // nothing was ever cached
    const QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    int deleted = 0;
    for (const QString &name : names) {
        if (!isCachedManualFileName(name))
            continue;
        if (!QFile::remove(dir.filePath(name)))
            throw std::runtime_error("cannot delete " + name.toStdString());
        ++deleted;
    }
    return deleted;
}

bool isLoopbackBackend(const QUrl &base)
{
    const QString host = base.host();
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void OptionsTab::snack(const QString &text) { SnackBarHost::ensure(this)->show(text); }

void OptionsTab::failed(const QString &label, const QString &error)
{
    qCWarning(lcApp).noquote() << QStringLiteral("[DevTools] %1 failed: %2").arg(label, error);
    SnackBarOptions options;
    options.error = true;
    SnackBarHost::ensure(this)->show(QStringLiteral("%1 failed: %2").arg(label, error), options);
}

std::uint64_t OptionsTab::nextSeed()
{
    if (seed_ != 0)
        return seed_;
    return QRandomGenerator::global()->generate64();
}

QCoro::Task<void> OptionsTab::runTask(QString label, Operation operation, QString snackText)
{
    if (!scope_)
        co_return;
    QPointer<OptionsTab> self(this);
    QPointer<LoadingTaskController> tasks(&scope_->services().loadingTasks);
    const QString id = tasks->startTask(label);
    std::optional<QString> failure;
    try {
        co_await operation();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (tasks)
        tasks->completeTask(id);
    if (!self)
        co_return;
    if (failure)
        failed(label, *failure);
    else if (!snackText.isEmpty())
        snack(snackText);
}

QCoro::Task<void> OptionsTab::clearPdfCache()
{
    if (!scope_)
        co_return;
    QPointer<OptionsTab> self(this);
    const QString label = QStringLiteral("Clearing PDF Cache");
    QPointer<LoadingTaskController> tasks(&scope_->services().loadingTasks);
    const QString id = tasks->startTask(label);
    std::optional<QString> failure;
    int deleted = 0;
    try {
        deleted = deleteCachedManuals(manualFolder_);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (tasks)
        tasks->completeTask(id);
    if (!self)
        co_return;
    if (failure)
        failed(label, *failure);
    else
        snack(QStringLiteral("Cleared ") + countedNoun(deleted, QStringLiteral("PDF file"), QStringLiteral("PDF files")));
}

QCoro::Task<void> OptionsTab::generate(GenerateMode mode)
{
    if (!scope_)
        co_return;
    QPointer<OptionsTab> self(this);
    QPointer<AppController> controller(&scope_->controller());
    QPointer<LoadingTaskController> tasks(&scope_->services().loadingTasks);
    // The reports go under the session the member asked in, through the dialog's wait.
    const SessionWork session = controller->sessionWork();
    const auto &team = controller->currentTeam();
    QPointer<GenerateDialog> dialog(new GenerateDialog(mode, team.has_value(), team ? team->teamNumber : QString(), this));
    dialog->open();
    const int answer = co_await untilDialogEnds(dialog.data());
    // Read before it goes; it is deleted here rather than on close, which may come first. The tab
    // (its parent) may have gone with it during the waits that follow (a sign-out replaces the
    // pages): only a dialog still there is deleted.
    const auto done = qScopeGuard([dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    if (!self || !controller || !dialog || answer != QDialog::Accepted || !session.current())
        co_return;

    GenerateRequest request;
    request.mode = dialog->mode();
    request.teamCount = clampGenerateCount(dialog->teamCount());
    request.matchCount = clampGenerateCount(dialog->matchCount());
    request.includeOwnTeam = dialog->includeOwnTeam();
    const std::optional<TeamData> ownTeam = controller->currentTeam();
    request.ownTeamNumber = ownTeam ? ownTeam->teamNumber : QString();
    request.ownTeamId = ownTeam ? ownTeam->id : QString();
    request.now = Clock::instance().now().toLocal();
    request.seed = nextSeed();
    const GeneratedReports reports = buildTestReports(request);
    const QString label = QStringLiteral("Generating Reports");

    try {
        co_await controller->saveGeneratedReports(session, reports);
    } catch (const std::exception &e) {
        if (self && session.current())
            failed(label, QString::fromUtf8(e.what()));
        co_return;
    }
    // Its session ended while the event was selected: nothing was saved, and whoever holds the
    // device now is told nothing of it.
    if (!controller || !tasks || !session.current())
        co_return;

    const int total = generatedMatchReportCount(request.mode, request.matchCount)
                    + generatedPitReportCount(request.mode, request.teamCount);
    const QString id = tasks->startTask(label, total);
    const QJsonValue teamCode = ownTeam ? QJsonValue(ownTeam->teamCode) : QJsonValue(QJsonValue::Null);
    const QPointer<SyncService> sync(&controller->syncService());
    const std::function<void(int)> progress = [tasks, id](int sent) {
        if (tasks)
            tasks->updateTask(id, sent);
    };
    co_await sendGeneratedReports(sync, session, reports, teamCode, progress);
    if (tasks)
        tasks->completeTask(id);
    if (self && session.current())
        snack(generatedSnackText(request.mode, request.teamCount, request.matchCount));
}

QCoro::Task<void> OptionsTab::runStress(bool local)
{
    if (!scope_)
        co_return;
    QPointer<OptionsTab> self(this);
    QPointer<AppController> controller(&scope_->controller());
    QPointer<LoadingTaskController> tasks(&scope_->services().loadingTasks);
    const QString label = local ? QStringLiteral("Nuke Local") : QStringLiteral("Nuke");
    const SessionWork session = controller->sessionWork();
    QString text = QStringLiteral("This runs an extreme pressure test against the %1 by sending randomized malformed "
                                  "data. Continue?")
                       .arg(local ? QStringLiteral("local cache") : QStringLiteral("server"));
    const QUrl base = ApiConfig::baseUri();
    const bool remote = !local && !isLoopbackBackend(base);
    if (remote)
        text += QStringLiteral("\n\nThe backend at %1 is not on this machine: the test will run against it.")
                    .arg(base.toString());
    ConfirmOptions confirm;
    confirm.title = label + QLatin1Char('?');
    confirm.message = text;
    confirm.confirmLabel = remote ? QStringLiteral("Run against %1").arg(base.host()) : QStringLiteral("Run");
    confirm.destructive = true;
    const bool go = co_await confirmDialog(this, confirm);
    if (!go || !self || !controller || !tasks || !session.current())
        co_return;

    const QString id = tasks->startTask(label);
    std::optional<QString> snackText;
    try {
        if (local) {
            const LocalStressResult r = co_await stress::runLocal(&controller->localStore(),
                                                                  &scope_->services().preferences,
                                                                  controller->selectedEventCode(), nextSeed());
            snackText = localStressSnackText(r);
        } else {
            ServerStressInput input;
            input.online = controller->isOnline();
            input.hasRefreshToken = session.live();
            if (const auto &team = controller->currentTeam())
                input.teamCode = team->teamCode;
            for (const ScoutingReport &r : controller->scoutingReports())
                input.localTeamNumbers.append(r.teamNumber);
            for (const PitScoutingReport &r : controller->pitReports())
                input.localTeamNumbers.append(r.teamNumber);
            input.seed = nextSeed();
            input.session = session;
            const ServerStressResult r = co_await stress::runServer(&controller->syncService(), input);
            snackText = serverStressSnackText(r);
        }
    } catch (const std::exception &e) {
        if (tasks)
            tasks->completeTask(id);
        if (self)
            failed(label, QString::fromUtf8(e.what()));
        co_return;
    }
    if (tasks)
        tasks->completeTask(id);
    if (self && snackText)
        snack(*snackText);
}

QCoro::Task<void> OptionsTab::wipeAllData()
{
    if (!scope_)
        co_return;
    QPointer<OptionsTab> self(this);
    QPointer<AppController> controller(&scope_->controller());
    QPointer<LoadingTaskController> tasks(&scope_->services().loadingTasks);
    ConfirmOptions confirm;
    confirm.title = QStringLiteral("Wipe All App Data?");
    confirm.message = QStringLiteral("This will clear all local data, sign you out, and reset the app to its initial "
                                     "state. This cannot be undone.");
    confirm.confirmLabel = QStringLiteral("Wipe");
    confirm.destructive = true;
    const bool go = co_await confirmDialog(this, confirm);
    if (!go || !self || !controller || !tasks)
        co_return;
    const QString label = QStringLiteral("Wiping App Data");
    const QString id = tasks->startTask(label);
    try {
        co_await controller->factoryReset();
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << QStringLiteral("[DevTools] %1 failed: %2").arg(label, QString::fromUtf8(e.what()));
    }
    if (tasks)
        tasks->completeTask(id);
}

void OptionsTab::verifyData()
{
    if (!scope_)
        return;
    const AppController &c = scope_->controller();
    const ColorScheme &s = AppTheme::current().scheme;
    struct Record {
        QString label, value;
        bool ok;
    };
    const QList<Record> records{
        {QStringLiteral("Scouting reports"), QString::number(c.scoutingReports().size()), true},
        {QStringLiteral("Pit reports"), QString::number(c.pitReports().size()), true},
        {QStringLiteral("Matches stored"), QString::number(c.matches().size()), true},
        {QStringLiteral("Drive reminders"), QString::number(c.driveReminders().size()), true},
        {QStringLiteral("Roster members"), QString::number(c.roster().size()), true},
        {QStringLiteral("Events cached"), QString::number(c.events().size()), true},
        {QStringLiteral("Event teams"), QString::number(c.eventTeams().size()), true},
        {QStringLiteral("Event matches"), QString::number(c.eventMatches().size()), true},
        {QStringLiteral("Modules loaded"), QString::number(c.moduleEngine().manifest().size()), true},
        {QStringLiteral("User ID present"), c.userId().isEmpty() ? QStringLiteral("No") : QStringLiteral("Yes"),
         !c.userId().isEmpty()},
    };
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("integrityDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Local Data Integrity"));
    auto *v = new QVBoxLayout(dialog);
    v->addWidget(styledLabel(QStringLiteral("Local Data Integrity"), TextStyle::titleLarge, QFont::Bold));
    for (const Record &r : records) {
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("record:") + r.label);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 3, 0, 3);
        h->setSpacing(10);
        auto *icon = new QLabel;
        icon->setPixmap(Icons::pixmap(r.ok ? QStringLiteral("check_circle") : QStringLiteral("cancel"), 16,
                                      r.ok ? devGreen() : s.error));
        h->addWidget(icon);
        h->addWidget(styledLabel(r.label, TextStyle::bodySmall), 1);
        auto *value = styledLabel(r.value, TextStyle::bodySmall, QFont::Normal, r.ok ? s.primary : s.error);
        value->setObjectName(QStringLiteral("value"));
        h->addWidget(value);
        v->addWidget(line);
    }
    auto *done = makeButton(QStringLiteral("Done"), ButtonVariant::filled, dialog);
    connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    v->addWidget(done, 0, Qt::AlignRight);
    dialog->open();
}

} // namespace quorvel
