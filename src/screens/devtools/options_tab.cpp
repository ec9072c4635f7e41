/*
 * Builds the developer tools' list of action rows and keeps their subtitles and enabled states in
 * step with the app. The constructor adds the rows through addRow(), which files them in rows_ by
 * title; refresh() finds them by the same titles, so it may run only once the rows exist. Long
 * actions hand runTask() a function that starts a coroutine working on a guarded controller
 * pointer. refresh() runs on the controller's changed signal, while the terms flag is read from
 * the preferences only in refreshTos(), which caches it.
 */
#include "screens/devtools/options_tab.h"

#include "app/app_scope.h"
#include "core/app_controller.h"
#include "logic/devtools_format.h"
#include "screens/devtools/devtools_parts.h"
#include "screens/options/settings_parts.h"
#include "services/pdf_cache_manager.h"
#include "theme/app_theme.h"
#include "widgets/kit/card.h"
#include "widgets/kit/text_style.h"
#include "widgets/legal_web_view_modal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>


namespace quorvel {

namespace {
// The accepted text is also the legal row's key in rows_, whichever title is on screen. refresh()
// finds the title label by comparing with these two texts, so no other label in that row may carry
// them.
const QString kTosYes = QStringLiteral("Terms of Service Accepted");
const QString kTosNo = QStringLiteral("Terms of Service Not Accepted");

// Clears the selected event's stored data before the sync starts. With no event selected it skips
// the clearing and still syncs. It makes no online check itself: refresh() disables the row while
// offline.
QCoro::Task<void> forceFullSync(QPointer<AppController> controller)
{
    if (!controller)
        co_return;
    if (const auto code = controller->selectedEventCode())
        co_await controller->localStore().clearEventData(*code);
    // The controller can be destroyed while the clearing is suspended; the QPointer then reads
    // null, so it is tested again after the wait.
    if (controller)
        co_await controller->syncRun().kick();
}

QCoro::Task<void> clearEventCache(QPointer<AppController> controller)
{
    if (controller && controller->selectedEventCode())
        co_await controller->localStore().clearEventData(*controller->selectedEventCode());
}

QCoro::Task<void> clearAllCached(QPointer<AppController> controller)
{
    if (!controller)
        co_return;
    // Only what the local store owns; settings, the team, onboarding and report lists stay.
    co_await controller->localStore().clearOwned();
    if (controller && controller->isOnline())
        co_await controller->syncRun().kick();
}

// Takes the controller method to run as a parameter, so the single-list rows share one coroutine.
// The session work is fetched when the operation runs, not when the rows are built.
QCoro::Task<void> clearList(QPointer<AppController> controller, QCoro::Task<void> (AppController::*clear)(SessionWork))
{
    if (controller)
        co_await ((*controller).*clear)(controller->sessionWork()); // at the member's click
}

QCoro::Task<void> switchToTestEvent(QPointer<AppController> controller)
{
    if (controller)
        co_await controller->selectEvent(controller->sessionWork(), kTestEventCode);
}
} // namespace

OptionsTab::OptionsTab(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , scope_(&scope)
    , manualFolder_(PdfCacheManager::defaultFolder())
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(12, 12, 12, 12);
    list->setSpacing(0);
    auto *card = settingsCard();
    list->addWidget(card);
    // addRow() gets the card back through this dynamic property, so it must be set before the
    // first row is added.
    setProperty("cardBody", QVariant::fromValue<QObject *>(card));

    AppController &c = scope.controller();
    QPointer<AppController> controller(&c);
    addRow(QStringLiteral("User"), QStringLiteral("content_copy"), QStringLiteral("Copy User ID"), QString(), [this] {
        if (!scope_)
            return;
        QGuiApplication::clipboard()->setText(scope_->controller().userId());
        snack(QStringLiteral("User ID copied"));
    });
    // The inner lambda lets runTask() start the work itself instead of receiving a task already
    // running. It is no coroutine, it only returns one, so the pointer is copied into
    // forceFullSync()'s frame and does not depend on the lambda's lifetime.
    addRow(QStringLiteral("Sync"), QStringLiteral("sync"), QStringLiteral("Force Full Sync"),
           QStringLiteral("Clear cache and re-pull all available data"), [this, controller] {
               runTask(QStringLiteral("Forcing Full Sync"), [controller] { return forceFullSync(controller); },
                       QStringLiteral("Full sync triggered"));
           });
    addRow(QStringLiteral("Cache"), QStringLiteral("layers_clear"), QStringLiteral("Clear Event Cache"),
           QStringLiteral("Re-fetch data for the current event"), [this, controller] {
               runTask(QStringLiteral("Clearing Event Cache"), [controller] { return clearEventCache(controller); },
                       QStringLiteral("Event cache cleared"));
           });
    addRow(QStringLiteral("Cache"), QStringLiteral("cleaning_services"), QStringLiteral("Clear All Cached Data"),
           QStringLiteral("Wipes local store; app re-syncs on next refresh"), [this, controller] {
               runTask(QStringLiteral("Clearing All Cached Data"), [controller] { return clearAllCached(controller); },
                       QStringLiteral("Local cache cleared"));
           });
    addRow(QStringLiteral("Cache"), QStringLiteral("picture_as_pdf"), QStringLiteral("Clear PDF Cache"),
           QStringLiteral("Delete cached game manuals from disk"), [this] { clearPdfCache(); });
    // Adds a row that clears one local list. The tap handler copies task, clear and done, because
    // these parameters of the helper are gone by the time of a tap.
    const auto listRow = [&](const QString &icon, const QString &title, const QString &task,
                             QCoro::Task<void> (AppController::*clear)(SessionWork), const QString &done) {
        addRow(QStringLiteral("Cache"), icon, title, QString(), [this, controller, task, clear, done] {
            runTask(task, [controller, clear] { return clearList(controller, clear); }, done);
        });
    };
    listRow(QStringLiteral("flag"), QStringLiteral("Clear Scouting Reports"), QStringLiteral("Clearing Scouting Reports"),
            &AppController::clearLocalScoutingReports, QStringLiteral("Local scouting reports cleared"));
    listRow(QStringLiteral("construction"), QStringLiteral("Clear Pit Reports"), QStringLiteral("Clearing Pit Reports"),
            &AppController::clearLocalPitReports, QStringLiteral("Local pit reports cleared"));
    listRow(QStringLiteral("list"), QStringLiteral("Clear Match Schedule"), QStringLiteral("Clearing Match Schedule"),
            &AppController::clearLocalMatches, QStringLiteral("Local match schedule cleared"));
    listRow(QStringLiteral("event_busy"), QStringLiteral("Clear TBA / Competition Data"), QStringLiteral("Clearing TBA Data"),
            &AppController::clearLocalEventData, QStringLiteral("TBA / competition data cleared"));
    listRow(QStringLiteral("notifications_off"), QStringLiteral("Clear Drive Reminders"),
            QStringLiteral("Clearing Drive Reminders"), &AppController::clearLocalDriveReminders,
            QStringLiteral("Drive reminders cleared"));
    const QString gen = QStringLiteral("Generate Test Data");
    addRow(gen, QStringLiteral("auto_fix_high"), QStringLiteral("Generate All Reports"),
           QStringLiteral("Create random match & pit reports for testing"), [this] { generate(GenerateMode::all); });
    addRow(gen, QStringLiteral("flag"), QStringLiteral("Generate Match Reports"),
           QStringLiteral("Create random match scouting reports"), [this] { generate(GenerateMode::matchOnly); });
    addRow(gen, QStringLiteral("construction"), QStringLiteral("Generate Pit Reports"),
           QStringLiteral("Create random pit scouting reports"), [this] { generate(GenerateMode::pitOnly); });
    addRow(gen, QStringLiteral("calendar_today"), QStringLiteral("Access Test Event"), QString(), [this, controller] {
        // On the test event already, the tap ends here and no task starts. With no event selected
        // the comparison is false, so the switch goes ahead.
        if (!controller || controller->selectedEventCode() == kTestEventCode)
            return;
        runTask(QStringLiteral("Switching to XXXX"), [controller] { return switchToTestEvent(controller); }, QString());
    });
    addRow(QStringLiteral("Integrity"), QStringLiteral("checklist"), QStringLiteral("Verify Local Data"),
           QStringLiteral("Validate all locally stored data is accessible"), [this] { verifyData(); });
    // Registered as accepted whatever the real state; refreshTos() at the constructor's end puts
    // the right title on. The handler also needs refreshTos(), since refresh() alone would redraw
    // from the cached flag.
    addRow(QStringLiteral("Legal"), QStringLiteral("check_circle"), kTosYes, QString(), [this] {
        if (!scope_)
            return;
        LegalWebViewModal::resetAccepted(scope_->services().preferences);
        refreshTos();
        snack(QStringLiteral("TOS acceptance reset"));
    });
    addRow(QStringLiteral("Danger Zone"), QStringLiteral("cloud_off"), QStringLiteral("Nuke"),
           QStringLiteral("Extreme server pressure test with randomized malformed payloads"),
           [this] { runStress(false); }, true);
    // The two true values differ: the inner one is runStress()'s local flag, the last one is
    // addRow()'s danger argument, which ends in setDanger().
    addRow(QStringLiteral("Danger Zone"), QStringLiteral("storage"), QStringLiteral("Nuke Local"),
           QStringLiteral("Extreme local cache pressure test with malformed random writes"),
           [this] { runStress(true); }, true);
    addRow(QStringLiteral("Danger Zone"), QStringLiteral("delete_forever"), QStringLiteral("Wipe All App Data"),
           QStringLiteral("Clear all local data and sign out — cannot be undone"), [this] { wipeAllData(); }, true);
    addRow(QStringLiteral("Dev Tools"), QStringLiteral("developer_mode"), QStringLiteral("Disable Developer Tools"),
           QStringLiteral("Hide this panel from navigation"), [controller] {
               if (controller)
                   controller->setDevToolsEnabled(false);
           }, true);

    list->addSpacing(16);
    list->addWidget(devFooter(QStringLiteral("Options")));
    list->addSpacing(16);
    list->addStretch(1);
    scroll->setWidget(content);

    // Connected after the last addRow() call, because refresh() relies on its titles being in
    // rows_. refreshTos() then does the first fill.
    connect(&c, &AppController::changed, this, &OptionsTab::refresh);
    refreshTos();
}

// Appends to the end of one shared card, so the rows of a group must be added one after another; a
// late one would land under another group's heading. The first row of a group brings a heading,
// the next ones a divider: "Clear Event Cache" opens CACHE, "Clear All Cached Data" follows a
// divider.
SettingsRow *OptionsTab::addRow(const QString &group, const QString &icon, const QString &title,
                                const QString &subtitle, std::function<void()> onTap, bool danger)
{
    auto *card = qobject_cast<Card *>(property("cardBody").value<QObject *>());
    // A dynamic property per group, such as group:Cache, records that the heading exists. While
    // unset it reads as an invalid QVariant, whose toBool() is false.
    if (!property(("group:" + group).toUtf8()).toBool()) {
        setProperty(("group:" + group).toUtf8(), true);
        auto *heading = styledLabel(group.toUpper(), TextStyle::labelSmall, QFont::Bold, mutedTextColor());
        QFont f = heading->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        heading->setFont(f);
        heading->setContentsMargins(16, 12, 16, 2);
        card->body()->addWidget(heading);
    } else {
        card->body()->addWidget(indentedDivider());
    }
    auto *row = new SettingsRow(icon, title, subtitle);
    row->setClickable(true);
    row->setDanger(danger);
    connect(row, &SettingsRow::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    card->body()->addWidget(row);
    // The title is the lookup key and must be unique: a second row with the same title would take
    // the first one's place in the hash while both stayed on the card.
    rows_.insert(title, row);
    return row;
}

// The legal row is stored once, under kTosYes, so its other title is mapped to that key. An
// unknown title gives a null pointer.
SettingsRow *OptionsTab::row(const QString &title) const
{
    if (title == kTosNo)
        return rows_.value(kTosYes);
    return rows_.value(title);
}

// Emits the row's own signal, so the handler of a real click runs. Unknown titles and disabled
// rows are ignored, which keeps refresh()'s limits in force here.
void OptionsTab::tap(const QString &title)
{
    SettingsRow *r = row(title);
    if (r && r->isEnabled())
        Q_EMIT r->clicked();
}

void OptionsTab::refreshTos()
{
    if (!scope_)
        return;
    tosAccepted_ = LegalWebViewModal::hasAccepted(scope_->services().preferences);
    refresh();
}

void OptionsTab::refresh()
{
    if (!scope_)
        return;
    const AppController &c = scope_->controller();
    const ColorScheme &s = AppTheme::current().scheme;
    rows_.value(QStringLiteral("Copy User ID"))->setSubtitle(userIdSubtitle(c.userId()));
    rows_.value(QStringLiteral("Force Full Sync"))->setEnabled(c.isOnline());
    rows_.value(QStringLiteral("Clear Event Cache"))->setEnabled(c.selectedEventCode().has_value());
    // The count only decides whether the row can be tapped: with 3 pit reports it is enabled, with
    // 0 disabled, though the subtitle still shows.
    const auto setCount = [this](const QString &title, qsizetype n, const QString &text) {
        SettingsRow *r = rows_.value(title);
        r->setSubtitle(text);
        r->setEnabled(n > 0);
    };
    const qsizetype reports = c.scoutingReports().size();
    setCount(QStringLiteral("Clear Scouting Reports"), reports,
             QStringLiteral("Remove ") + countedNoun(reports, QStringLiteral("local match report"),
                                                     QStringLiteral("local match reports"))
                 + QStringLiteral(" — server copies unaffected"));
    const qsizetype pits = c.pitReports().size();
    setCount(QStringLiteral("Clear Pit Reports"), pits,
             QStringLiteral("Remove ") + countedNoun(pits, QStringLiteral("local pit report"), QStringLiteral("local pit reports"))
                 + QStringLiteral(" — server copies unaffected"));
    const qsizetype matches = c.matches().size();
    setCount(QStringLiteral("Clear Match Schedule"), matches,
             QStringLiteral("Remove ") + countedNoun(matches, QStringLiteral("local match"), QStringLiteral("local matches"))
                 + QStringLiteral(" — re-fetched on next sync"));
    // One action covers the three lists, so their sizes are added: 0 events, 12 teams and 0
    // matches make 12 and keep the row enabled.
    const qsizetype e = c.events().size(), t = c.eventTeams().size(), m = c.eventMatches().size();
    setCount(QStringLiteral("Clear TBA / Competition Data"), e + t + m,
             QStringLiteral("Remove cached events, teams & matches (%1 events, %2 teams, %3 matches)").arg(e).arg(t).arg(m));
    const qsizetype reminders = c.driveReminders().size();
    setCount(QStringLiteral("Clear Drive Reminders"), reminders,
             QStringLiteral("Remove ")
                 + countedNoun(reminders, QStringLiteral("drive reminder"), QStringLiteral("drive reminders")));
    rows_.value(QStringLiteral("Access Test Event"))
        ->setSubtitle(c.selectedEventCode() == kTestEventCode ? QStringLiteral("Currently on XXXX")
                                                              : QStringLiteral("Switch to event XXXX (test data event)"));
    SettingsRow *legal = rows_.value(kTosYes);
    legal->setEnabled(tosAccepted_);
    legal->setIconColor(tosAccepted_ ? devGreen() : s.error);
    legal->setProperty("tosTitle", tosAccepted_ ? kTosYes : kTosNo);
    // The title label is recognised by its present text, either of the two, so the title can
    // change back and forth over later calls. The key in rows_ stays kTosYes throughout.
    for (QLabel *label : legal->findChildren<QLabel *>())
        if (label->text() == kTosYes || label->text() == kTosNo)
            label->setText(tosAccepted_ ? kTosYes : kTosNo);
    legal->setSubtitle(tosAccepted_ ? QStringLiteral("Tap to reset acceptance") : QStringLiteral("User has not accepted the TOS"));
}

} // namespace quorvel
