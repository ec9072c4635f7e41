// Names a member chose never set the window's width: with a 64-character name without a space in
// every place a member can type one, each page and sheet fits a window 480 px wide, nothing is
// squeezed or scrolls sideways, and a cut name ends in "…" with the whole name as its tooltip.
#include "chat/chat_page_world.h"
#include "long_names_world.h"
#include "run_task.h"

#include "logic/chat_embeds.h"
#include "screens/analytics/analytics_page.h"
#include "screens/analytics/predictions_tab.h"
#include "screens/analytics/team_detail_sheet.h"
#include "screens/analytics/team_picker_sheet.h"
#include "screens/chat/new_chat_sheet.h"
#include "screens/drive_team/drive_team_add_sheet.h"
#include "screens/event/event_events_preview.h"
#include "screens/event/event_teams_detail.h"
#include "screens/options/invite_sheet.h"
#include "screens/reports/correction_modal.h"
#include "screens/roster/roster_member_card.h"
#include "screens/roster/roster_profile_sheet.h"
#include "screens/scouting/report_sheets.h"
#include "widgets/chat/mention_picker.h"
#include "widgets/chat/share_to_chat_sheet.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/tab_strip.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Chat: the long group's conversation open in two panes, then the window made narrow (one pane,
// the conversation still open): its header, its messages' authors.
QStringList chatConversation()
{
    ChatPageWorld w;
    QJsonObject group = StandInChat::conversation(QStringLiteral("g1"), StandInChat::at(1), "group_chat");
    group.insert(QStringLiteral("title"), kLong);
    w.chat.setConversations({group});
    w.chat.setHistory(QStringLiteral("g1"), {StandInChat::message(QStringLiteral("m1"), QStringLiteral("g1"),
                                                                  StandInChat::at(2), kLong, QStringLiteral("u2"))});
    w.member(true, true, longRoster());
    ChatPage *page = w.openPage(900);
    // Two waits in turn: the page itself, then its message panel, up to 3 seconds. If either
    // fails, the row fails with this text, because a conversation that never opened would
    // otherwise show no faults.
    if (!ChatPageWorld::opened(page) || !QTest::qWaitFor([page] { return page->messagePanel(); }, 3000))
        return {QStringLiteral("the conversation did not open")};
    QTest::qWait(100);
    QStringList faults;
    // Checked before the narrow pass. The window was opened at 900 px, so a greater width here
    // means that some content pushed it wider: at 960 px, for example, the fault reads "two panes:
    // the window grew to 960 px".
    if (w.window->width() > 900)
        faults.append(QStringLiteral("two panes: the window grew to %1 px").arg(w.window->width()));
    return faults + narrowFaults(w.window.get());
}

// Chat: the sheet that starts a group, listing teammates with long names.
QStringList newChatRows()
{
    // With no conversations served, the long names to fit here come from the roster and not from a
    // chat list.
    ChatPageWorld w;
    w.chat.setConversations({});
    w.member(true, true, longRoster());
    ChatPage *page = w.openPage(kNarrow);
    if (!ChatPageWorld::opened(page))
        return {QStringLiteral("the page did not open")};
    page->showNewChatSheet(NewChatMode::groupChat);
    if (!QTest::qWaitFor([&w] { return w.newChatSheet(); }, 3000))
        return {QStringLiteral("no sheet")};
    // One teammate is tapped before measuring, so the sheet is checked after a choice has been
    // made. The wait above has already made sure that the sheet exists.
    w.newChatSheet()->tapMember(QStringLiteral("u2"));
    return narrowFaults(w.window.get());
}

// A part shown over the shell (a sheet, a message, the drawer) at the narrow width.
using OverShell = void (*)(LongNamesWorld &, Shell &);
// A page in a world of its own, made narrow: what does not fit.
using Part = QStringList (*)();

// Builds a fresh world for the row, lets show open its part over the shell and returns what does
// not fit. An empty list means the part passed. The world ends with the call, so only strings
// leave it.
QStringList overShell(OverShell show, bool showsName)
{
    LongNamesWorld w;
    Shell &shell = w.showShell();
    // Made narrow before the part opens, so the part is laid out at this width from the start
    // rather than squeezed into it later.
    shell.resize(kNarrow, 800);
    QTest::qWait(50);
    show(w, shell);
    QTest::qWait(300); // the sheet rises
    QStringList faults = narrowFaults(&shell);
    // A part meant to show the name that shows it nowhere did not open: it tested nothing.
    if (showsName && !longNameShows(&shell))
        faults.append(QStringLiteral("the long name shows nowhere: the part did not open"));
    return faults;
}

// Types the long name into the sheet's text field of that name.
void typeInto(Shell &shell, const char *name)
{
    // The name is the widget's object name. A single-line field is looked for first, then a
    // multi-line one, because the two classes set their text by different calls.
    if (auto *field = shell.findChild<QLineEdit *>(QLatin1String(name)))
        field->setText(kLong);
    else if (auto *edit = shell.findChild<QPlainTextEdit *>(QLatin1String(name)))
        edit->setPlainText(kLong);
    // Lets the events that the new text has queued run before the caller goes on to measure.
    QCoreApplication::processEvents();
}

void matchReportSheet(LongNamesWorld &w, Shell &shell)
{
    // runTask finishes this task before the shell is measured, and the sheet is still open then:
    // matchReportEdited goes on to click in it.
    runTask(showMatchReportSheet(&shell, w.matchReport(), w.controller.get()));
}
void pitReportSheet(LongNamesWorld &w, Shell &shell)
{
    runTask(showPitReportSheet(&shell, w.pitReport(), w.controller.get()));
}
void analyticsTeamDetail(LongNamesWorld &w, Shell &shell) { showTeamDetail(&shell, w.stats(), 1, false); }
void teamPickerSearch(LongNamesWorld &w, Shell &shell)
{
    // The sheet gets the long-named team as its only entry and a callback that does nothing, as
    // this part searches and picks no team.
    showTeamPickerSheet(&shell, {w.stats()}, {}, [](const QString &) {});
    // Time for the sheet to be built, since typeInto looks its field up once and does not wait for
    // it.
    QTest::qWait(50);
    typeInto(shell, "pickerSearch");
}
void eventTeamDetail(LongNamesWorld &w, Shell &shell)
{
    showTeamDetail(&shell, w.eventTeam(), w.navigator(), w.chatService);
}
void eventPreview(LongNamesWorld &w, Shell &shell)
{
    // The returned task is kept in the world's waiting list instead of being run to its end here,
    // so it lives on while overShell measures the preview.
    w.waiting.push_back(showEventPreview(&shell, w.event(), w.controller.get(), &w.loadingTasks, &w.chatService, {}));
}
void profileSheet(LongNamesWorld &w, Shell &shell)
{
    ProfileSheet::open(&shell, w.scope(), longMember(QStringLiteral("u1")));
}
void reminderSheet(LongNamesWorld &w, Shell &shell)
{
    openAddReminderSheet(&shell, *w.controller);
    QTest::qWait(50);
    typeInto(shell, "reminderTextField");
}
// The roster is handed over directly, so the world stays unnamed; the parameter is there only to
// match OverShell.
void mentionPicker(LongNamesWorld &, Shell &shell) { openMentionPicker(&shell, longRoster(), {}); }
void reportQuickView(LongNamesWorld &w, Shell &shell)
{
    showReportQuickView(&shell, w.quickView(), matchReportEmbed(w.matchReport(), 0));
}
void pitQuickView(LongNamesWorld &w, Shell &shell)
{
    showReportQuickView(&shell, w.quickView(), pitReportEmbed(w.pitReport(), 0));
}
void teamQuickView(LongNamesWorld &w, Shell &shell)
{
    showTeamRefQuickView(&shell, w.quickView(), teamShareEmbed(w.eventTeam()));
}
void eventQuickView(LongNamesWorld &w, Shell &shell)
{
    showEventQuickView(&shell, w.quickView(), eventEmbed(w.event(), 0));
}
void shareToChat(LongNamesWorld &w, Shell &shell)
{
    // The conversations are loaded to the end first, so the sheet opens on a service that already
    // has them. Only the sheet's own task is left waiting.
    runTask(w.chatService.loadConversations(w.chatService.sessionNow()));
    w.waiting.push_back(
        showShareToChatSheet(&shell, &w.chatService, w.chatService.sessionNow(), eventShareEmbed(w.event())));
}
void inviteSheet(LongNamesWorld &, Shell &shell) { InviteSheet::open(&shell, QStringLiteral("JOIN99"), kLong, nullptr); }
void confirmation(LongNamesWorld &, Shell &shell)
{
    // The name stands in the middle of a sentence. It has no space in it, so wrapping between
    // words alone cannot bring the line down to the sheet's width.
    ConfirmOptions options;
    options.title = QStringLiteral("Remove Member");
    options.message = QStringLiteral("Remove ") + kLong + QStringLiteral(" from the roster?");
    ConfirmSheet::open(&shell, options);
}
void snackBar(LongNamesWorld &, Shell &shell)
{
    SnackBarHost::ensure(&shell)->show(QStringLiteral("Shared to ") + kLong);
}
void drawer(LongNamesWorld &, Shell &shell) { shell.openDrawer(); }
void correction(LongNamesWorld &w, Shell &shell)
{
    // The match holds only a key, numbers and scores. The long name that this row must find
    // therefore does not come from here.
    FrcMatch match;
    match.matchKey = QStringLiteral("EV_qm12");
    match.matchNumber = 12;
    match.redTeams = {254, 2541, 33};
    match.blueTeams = {118, 148, 1678};
    match.redScore = 60;
    match.blueScore = 50;
    CorrectionResolveModal::open(&shell, QStringLiteral("12"), match, w.controller.get());
}
// The report sheets in edit mode: the stored values outside the choices are items of their lists.
void editedSheet(Shell &shell)
{
    // The sheet gets time to build its edit button before the button is looked up.
    QTest::qWait(100);
    if (auto *edit = shell.findChild<QToolButton *>(QStringLiteral("editReport")))
        edit->click();
}
void matchReportEdited(LongNamesWorld &w, Shell &shell)
{
    matchReportSheet(w, shell);
    editedSheet(shell);
}
void pitReportEdited(LongNamesWorld &w, Shell &shell)
{
    pitReportSheet(w, shell);
    editedSheet(shell);
}
void openRosterCard(LongNamesWorld &w, Shell &shell)
{
    w.navigator().navigateToTab(QStringLiteral("roster"));
    QTest::qWait(100);
    // Every card is opened, not just the first, so the details of all the members are measured
    // together.
    for (MemberCard *card : shell.findChildren<MemberCard *>())
        card->setExpanded(true);
}
void compareChips(LongNamesWorld &w, Shell &shell)
{
    w.navigator().navigateToTab(QStringLiteral("analytics"));
    QTest::qWait(100);
    auto *page = shell.findChild<AnalyticsPage *>();
    if (!page)
        return;
    page->showTab(AnalyticsPage::compareTab);
    // The world is new for each row, so this first toggle adds team 254 to the comparison; a
    // second one would take it out again.
    page->toggleCompareTeam(QStringLiteral("254"));
}
void predictionSlots(LongNamesWorld &w, Shell &shell)
{
    w.navigator().navigateToTab(QStringLiteral("analytics"));
    QTest::qWait(100);
    auto *page = shell.findChild<AnalyticsPage *>();
    page->showTab(AnalyticsPage::predictTab);
    // The predictions tab is looked up only after the page has had time to show it.
    QTest::qWait(50);
    if (auto *tab = shell.findChild<PredictionsTab *>())
        tab->setSlot(true, 0, w.stats());
}

} // namespace

// Function pointers can be a test's columns only once they are declared as meta types. The macro
// has to stand at global scope, after the aliases and before the first addColumn or QFETCH that
// uses them.
Q_DECLARE_METATYPE(OverShell)
Q_DECLARE_METATYPE(Part)

class TstLongNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The setting belongs to the whole application, so doing it once before the first test covers
    // every row: tooltips then appear at once instead of being animated in.
    void initTestCase() { QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false); }

    void everyTabFitsANarrowWindow_data()
    {
        QTest::addColumn<QString>("tab");
        for (const char *tab : {"dashboard", "scouting", "analytics", "event", "scoreboard", "drive", "chat", "manual",
                                "roster", "settings", "devtools"})
            QTest::newRow(tab) << QString::fromLatin1(tab);
    }
    void everyTabFitsANarrowWindow()
    {
        QFETCH(QString, tab);
        LongNamesWorld w;
        Shell &shell = w.showShell();
        // The developer tools come after the ten tabs, never by a request.
        if (tab == QLatin1String("devtools"))
            w.navigator().setTabIndex(int(Navigator::tabIds().size()));
        else
            w.navigator().navigateToTab(tab);
        QTest::qWait(200);
        // The page's own tabId is read back from the visible widgets. If the navigation had been
        // ignored, the row would otherwise measure the page shown before and pass under the wrong
        // name.
        QString shown;
        for (QWidget *page : shell.findChildren<QWidget *>())
            if (page->isVisible() && page->property("tabId").isValid())
                shown = page->property("tabId").toString();
        QCOMPARE(shown, tab);
        QStringList faults = narrowFaults(&shell);
        // And each of the page's own tabs.
        for (TabStrip *bar : shell.findChildren<TabStrip *>()) {
            // Visibility is asked again on each round, so a strip that is hidden gets no rounds,
            // and one that hides after a choice stops there.
            for (int i = 0; bar->isVisible() && i < bar->count(); ++i) {
                bar->setCurrentIndex(i);
                QTest::qWait(100);
                // The tab's text goes in front, so a fault tells which inner tab it was seen on.
                for (const QString &fault : narrowFaults(&shell))
                    faults.append(bar->tabText(i) + QStringLiteral(": ") + fault);
            }
        }
        // Only exact repeats go. A fault of the tab shown at first can still stand twice, once
        // plain from the first pass and once with the tab's text in front.
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }

    void everySheetFitsANarrowWindow_data()
    {
        QTest::addColumn<OverShell>("show");
        QTest::addColumn<bool>("showsName");
        // Taking show as an OverShell turns the function's name into a pointer of the column's
        // type, which the streamed value has to match. showsName is true unless a row says
        // otherwise.
        const auto row = [](const char *name, OverShell show, bool showsName = true) {
            QTest::newRow(name) << show << showsName;
        };
        row("match report sheet", matchReportSheet);
        row("pit report sheet", pitReportSheet);
        row("analytics team detail", analyticsTeamDetail);
        row("team picker searched", teamPickerSearch);
        row("event team detail", eventTeamDetail);
        row("event preview", eventPreview);
        row("profile sheet", profileSheet);
        row("reminder sheet typed", reminderSheet);
        row("mention picker", mentionPicker);
        row("match report quick view", reportQuickView);
        row("pit report quick view", pitQuickView);
        row("team quick view", teamQuickView);
        row("event quick view", eventQuickView);
        row("share to chat", shareToChat);
        row("invite sheet", inviteSheet);
        row("confirmation", confirmation);
        row("snack bar", snackBar);
        row("drawer", drawer);
        row("match correction", correction);
        row("match report edited", matchReportEdited);
        row("pit report edited", pitReportEdited);
        row("roster cards open", openRosterCard);
        // These show the long-named team without its name: only their fit is checked.
        row("compare chips", compareChips, false);
        row("prediction slots", predictionSlots, false);
    }
    void everySheetFitsANarrowWindow()
    {
        QFETCH(OverShell, show);
        QFETCH(bool, showsName);
        const QStringList faults = overShell(show, showsName);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }

    void everyPartFitsANarrowWindow_data()
    {
        QTest::addColumn<Part>("part");
        // The cast gives the value the column's type, Part; a bare function name would be streamed
        // as a function, not as the registered pointer.
        QTest::newRow("chat conversation") << Part(chatConversation);
        QTest::newRow("new chat rows") << Part(newChatRows);
    }
    void everyPartFitsANarrowWindow()
    {
        QFETCH(Part, part);
        // Each part builds its own world and reports a failure to open as a fault, so one check
        // for an empty list covers both.
        const QStringList faults = part();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }
};

QTEST_MAIN(TstLongNames)
#include "tst_long_names.moc"
