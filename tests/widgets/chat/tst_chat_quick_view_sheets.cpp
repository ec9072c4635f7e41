// The quick views of shared reports, events and teams over a controller with local data, and the
// small sheet parts they are made of.
#include "widgets/chat/chat_quick_views.h"

#include "../../core/tst_app_controller_world.h"
#include "theme/app_theme.h"
#include "theme/theme_seeds.h"
#include "widgets/chat/chat_sheet_parts.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/snack_bar.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Opens the report, event and team quick views as bottom sheets and reads their rows, chips and
// buttons by object name. QuickWorld writes lists to the stored keys, has the controller restore
// them, and gives the views a context whose callback appends to a list of requests, so a test
// clicks a button and then looks at what was asked for. The lists must be stored before context()
// is called, since the context takes the controller's raw pointer at that moment. After a change
// that rebuilds a sheet, posted deletions are flushed and the content is fetched again before it
// is read.
struct ScoutRequest {
    std::optional<QString> team;
    std::optional<QString> match;
    bool pit = false;
};

// The members here are destroyed before the ControllerWorld base, so the window that the sheets
// are opened on goes away before the controller their context points to.
struct QuickWorld : ControllerWorld {
    QWidget window;
    QList<ScoutRequest> requests;

    QuickWorld()
    {
        window.resize(480, 900);
        window.show();
    }
    // Stores the lists, then lets the controller read them.
    AppController &withLists(const QList<ScoutingReport> &matches, const QList<PitScoutingReport> &pits,
                             const QList<EventData> &events = {}, const QList<EventTeam> &teams = {},
                             const std::optional<QString> &selected = std::nullopt)
    {
        // One array for each stored key. An empty list still writes an empty array, so the
        // controller finds the key and reads no entries.
        QJsonArray m, p, e, t;
        for (const auto &r : matches)
            m.append(r.toJson());
        for (const auto &r : pits)
            p.append(r.toJson());
        for (const auto &r : events)
            e.append(r.toJson());
        for (const auto &r : teams)
            t.append(r.toJson());
        // These keys must match the ones the controller reads. A wrong name would not fail here
        // but would show up as a report or event that seems not to be on the device.
        storeJson("scoutingReports", m);
        storeJson("pitReports", p);
        storeJson("events", e);
        storeJson("eventTeams", t);
        // Without a selected code the key is not written at all, which is different from storing
        // an empty code.
        if (selected)
            prefs.setString("selectedEventCode", *selected);
        // Has to come after the writes above: the controller picks up the lists during this call.
        make().restoreLocalState();
        return *controller;
    }
    QuickViewContext context()
    {
        // The callback captures this world, so a sheet must not outlive it. Requests are kept in
        // the order of the clicks, and a missing team or match stays nullopt so that tests can
        // tell it from an empty string.
        return QuickViewContext{controller.get(), [this](std::optional<QString> team, std::optional<QString> match,
                                                          bool pit) { requests.append({team, match, pit}); }};
    }
};

// Leaving out the snapshot stands for a share that carries just its type and id, which makes the
// view rely on local data or its fallbacks.
ChatEmbed embed(const QString &type, const QString &id, const std::optional<QJsonObject> &snapshot = std::nullopt)
{
    ChatEmbed e;
    e.objectType = type;
    e.objectId = id;
    e.snapshot = snapshot;
    return e;
}

// Gathers the text of the plain and elided labels at any depth below the root. Buttons are left
// out, so a caption on a button has to be checked through the button itself.
QStringList texts(QWidget *root)
{
    QStringList out;
    for (QWidget *label : root->findChildren<QWidget *>()) {
        const bool textual = qobject_cast<QLabel *>(label) || qobject_cast<ElidedLabel *>(label);
        // Reading the property by name serves both label classes with one line. A widget without a
        // text property gives an empty string and is dropped below.
        const QString text = label->property("text").toString();
        // isVisibleTo asks whether the label would show if the root did, so the result does not
        // depend on the root being on screen already.
        if (textual && !text.isEmpty() && label->isVisibleTo(root))
            out.append(text);
    }
    return out;
}

// The value of the info row with that label, or "<none>".
QString rowValue(QWidget *root, const QString &label)
{
    // Goes through the rows in child order and answers with the first visible one whose label
    // matches exactly.
    for (QWidget *row : root->findChildren<QWidget *>("infoRow")) {
        // A row that exists but is hidden counts as absent, just as the member would see it.
        if (!row->isVisibleTo(root))
            continue;
        auto *name = row->findChild<QLabel *>("rowLabel");
        // A row with a matching label must also hold an ElidedLabel named "rowValue", as it is
        // read without a further check.
        if (name && name->text() == label)
            return row->findChild<ElidedLabel *>("rowValue")->text();
    }
    // A marker rather than an empty string, so that a missing row and a row with an empty value
    // give different results.
    return QStringLiteral("<none>");
}

} // namespace

class TstChatQuickViewSheets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The theme belongs to the one application object, so it is applied once, before the first
    // test makes a widget.
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, seedColorForIndex(0))); }

    void aLocalMatchReportShowsTheSnapshotAndItsDetails()
    {
        QuickWorld w;
        ScoutingReport report = matchReport("r1");
        report.autoFuelScored = 6;
        report.teleopFuelScored = 11;
        report.autoSuccessful = true;
        report.defenseRating = 3.5;
        report.disabled = true;
        report.notes = "Tipped <b>once</b>";
        report.scoutName = "Ann";
        w.withLists({report}, {});
        // Held by QPointer because the click further down closes the sheet and may delete it; the
        // pointer then turns null instead of dangling.
        QPointer<BottomSheet> sheet = showReportQuickView(
            &w.window, w.context(), embed("match_report", "r1", QJsonObject{{"teamNumber", "254"}, {"matchNumber", 12}, {"score", "57"}}));
        QWidget *view = sheet->content();
        QCOMPARE(rowValue(view, "Match"), QString("Q12"));
        // The score is the snapshot's "57", not something worked out from the fuel counts 6 and 11
        // set on the stored report.
        QCOMPARE(rowValue(view, "Score"), QString("57"));
        QCOMPARE(rowValue(view, "Auto Success"), QString("Yes"));
        // The Status row is where a view says that the full data is missing. The report is stored
        // here, so there must be none.
        QCOMPARE(rowValue(view, "Status"), QString("<none>"));
        // The notes are expected with their tags spelled out, which proves they are shown as plain
        // text and not as markup.
        const QStringList shown = texts(view);
        for (const char *text : {"Match Report", "Team 254", "AUTO", "TELEOP", "RATINGS", "3.5/5", "Robot was disabled",
                                 "Tipped <b>once</b>", "Scouted by Ann"})
            QVERIFY2(shown.contains(QLatin1String(text)), text);
        // Counted over the whole view, not one row. A star row has five stars, so seven filled
        // ones must come from more than one rating.
        QCOMPARE(view->findChildren<QLabel *>("starFilled").size(), 4 + 3);

        // "Open in Scouting" closes the sheet and asks for the match form of the team and match.
        view->findChild<QPushButton *>("openInScouting")->click();
        // Either outcome means closed: the sheet is already deleted, or it is finished and waiting
        // for deletion.
        QVERIFY(sheet.isNull() || sheet->isFinished());
        QCOMPARE(w.requests.size(), 1);
        QCOMPARE(w.requests.constFirst().team, std::optional<QString>("254"));
        // The match number is the JSON number 12 in the snapshot but travels as the string "12" in
        // the request.
        QCOMPARE(w.requests.constFirst().match, std::optional<QString>("12"));
        QVERIFY(!w.requests.constFirst().pit);
    }

    void aReportNotOnTheDeviceFallsBack()
    {
        QuickWorld w;
        w.withLists({}, {});
        // Neither a stored report nor a snapshot is there to draw on, so each row has to use its
        // fallback.
        BottomSheet *sheet = showReportQuickView(&w.window, w.context(), embed("match_report", "r404"));
        QCOMPARE(rowValue(sheet->content(), "Match"), QString("Q?"));
        QCOMPARE(rowValue(sheet->content(), "Status"), QString("Full data not synced locally"));
        QVERIFY(!texts(sheet->content()).contains("AUTO"));
        sheet->content()->findChild<QPushButton *>("openInScouting")->click();
        // The request carries the placeholder team "Unknown", while the match stays unset rather
        // than becoming the "?" shown in the row.
        QCOMPARE(w.requests.constFirst().team, std::optional<QString>("Unknown"));
        QVERIFY(!w.requests.constFirst().match);

        // A report that a sync brings in while the sheet is open shows at once.
        BottomSheet *again = showReportQuickView(&w.window, w.context(), embed("match_report", "r1"));
        // The sheet is already open at this point, so the rows checked below can change only if
        // the view follows the controller.
        runTask(w.controller->addScoutingReport(w.controller->sessionWork(), matchReport("r1")));
        // Widgets replaced by a rebuild may still be waiting for deletion. Flushing them keeps a
        // lookup by name from finding the old rows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(rowValue(again->content(), "Status"), QString("<none>"));
        QCOMPARE(rowValue(again->content(), "Match"), QString("Q12"));
    }

    void aPitReportShowsClimbsAndTraits()
    {
        QuickWorld w;
        PitScoutingReport pit = pitReport("p1");
        // One level is set, so of the three climb labels one must be marked as able and two as
        // unable.
        pit.canClimbLevel2 = true;
        pit.traits = {RobotTrait{"not_in_catalogue", "yes"}};
        w.withLists({}, {pit});
        BottomSheet *sheet = showReportQuickView(&w.window, w.context(), embed("pit_report", "p1"));
        QWidget *view = sheet->content();
        QCOMPARE(view->findChildren<QLabel *>("climbAble").size(), 1);
        QCOMPARE(view->findChildren<QLabel *>("climbUnable").size(), 2);
        // A trait whose id has no catalogue entry is shown under its raw id instead of being
        // dropped.
        QCOMPARE(view->findChild<ElidedLabel *>("traitChip")->text(), QString("not_in_catalogue: yes"));
        QVERIFY(!texts(view).contains("NOTES"));
        view->findChild<QPushButton *>("openInScouting")->click();
        // The embed had no snapshot, so the team number can come only from the stored pit report.
        QCOMPARE(w.requests.constFirst().team, std::optional<QString>("1678"));
        QVERIFY(w.requests.constFirst().pit);
    }

    void theEventViewSavesRemindersAndStaysOpen()
    {
        QuickWorld w;
        EventData event;
        event.eventCode = "2025abc";
        event.name = "Sample Regional";
        event.location = "Springfield";
        event.startDate = *DateTime::fromFields(2025, 3, 5, 9, 0, 0, 0, false);
        event.endDate = *DateTime::fromFields(2025, 3, 7, 9, 0, 0, 0, false);
        // The selected code equals the event's code, which is what makes the view show the active
        // chip.
        w.withLists({}, {}, {event}, {}, QString("2025abc"));
        BottomSheet *sheet = showEventQuickView(&w.window, w.context(), embed("event", "2025abc"));
        QWidget *view = sheet->content();
        QVERIFY(view->findChild<QLabel *>("activeChip"));
        QCOMPARE(rowValue(view, "Dates"), QString("Mar 5 - Mar 7"));
        auto *save = view->findChild<QPushButton *>("saveReminder");
        // With no lead time chosen there is nothing to save. The clicks below show that a chip
        // switches on, that a second click switches it off again, and that the button follows both
        // ways.
        QVERIFY(!save->isEnabled());
        view->findChild<Chip *>("lead15")->click();
        QVERIFY(save->isEnabled());
        view->findChild<Chip *>("lead15")->click();
        QVERIFY(!save->isEnabled());
        view->findChild<Chip *>("lead10")->click();
        view->findChild<Chip *>("lead15")->click();
        // The lead times exclude each other: choosing 15 has to release 10, or it would be unclear
        // which one is saved.
        QVERIFY(!view->findChild<Chip *>("lead10")->isSelected());

        save->click();
        // Saving finishes through the event loop, so the list is polled for up to three seconds
        // instead of being read right after the click.
        QVERIFY(QTest::qWaitFor([&] { return w.controller->driveReminders().size() == 1; }, 3000));
        const DriveReminder saved = w.controller->driveReminders().constFirst();
        QCOMPARE(saved.text, QString("Event 2025abc - reminder 15 min before match"));
        QCOMPARE(saved.phase, QString("all"));
        QVERIFY(QTest::qWaitFor([&] {
            // The host can be null and can have no current bar until the message arrives, so both
            // are checked on each poll.
            SnackBarHost *host = SnackBarHost::of(&w.window);
            return host && host->current() && host->current()->text() == "Saved reminder: 15 min";
        }, 3000));
        // Still open, the chip still chosen: a second press adds a second reminder.
        QVERIFY(!sheet->isFinished());
        // Saving may have rebuilt the content. The old widgets are flushed and the view is looked
        // up again, because the earlier view and save pointers may no longer be valid.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view = sheet->content();
        QVERIFY(view->findChild<Chip *>("lead15")->isSelected());
        view->findChild<QPushButton *>("saveReminder")->click();
        QVERIFY(QTest::qWaitFor([&] { return w.controller->driveReminders().size() == 2; }, 3000));
    }

    void anEventCodeInAnotherCaseIsNotTheActiveOne()
    {
        QuickWorld w;
        // No event is stored, so the view works from the shared code alone, and that code differs
        // from the selected one only in case.
        w.withLists({}, {}, {}, {}, QString("2025abc"));
        BottomSheet *sheet = showEventQuickView(&w.window, w.context(), embed("event", "2025ABC"));
        QVERIFY(!sheet->content()->findChild<QLabel *>("activeChip"));
        QCOMPARE(rowValue(sheet->content(), "Event Code"), QString("2025ABC"));
    }

    void theTeamViewListsReportsAndMatchesPlainNumbers()
    {
        QuickWorld w;
        EventTeam team;
        team.teamNumber = 1678;
        team.nameFull = "Citrus Circuits";
        w.withLists({}, {pitReport("p1")}, {}, {team});
        // The shared id is text while the stored team number is an integer; "1678" has to match
        // 1678.
        BottomSheet *sheet = showTeamRefQuickView(&w.window, w.context(), embed("team_ref", "1678"));
        QWidget *view = sheet->content();
        QCOMPARE(rowValue(view, "Name"), QString("Citrus Circuits"));
        QVERIFY(texts(view).contains("Pit Reports"));
        // A heading appears just for the kinds of report that exist, so one pit report must not
        // bring an empty match section with it.
        QVERIFY(!texts(view).contains("Match Reports"));
        view->findChild<QPushButton *>("reportRow")->click();
        QCOMPARE(w.requests.constFirst().team, std::optional<QString>("1678"));
        QVERIFY(w.requests.constFirst().pit);

        // "01678" is not the event team, and has no reports.
        BottomSheet *padded = showTeamRefQuickView(&w.window, w.context(), embed("team_ref", "01678"));
        QCOMPARE(rowValue(padded->content(), "Name"), QString("<none>"));
        QCOMPARE(rowValue(padded->content(), "Team"), QString("01678"));
        QVERIFY(texts(padded->content()).contains("No reports found."));
        // A new report is started with the id as it was shared, leading zero included, and with
        // neither a match nor the pit form chosen.
        padded->content()->findChild<QPushButton *>("startReport")->click();
        // The click on the pit report row above is still first in the list, so this one is read
        // from the end.
        QCOMPARE(w.requests.constLast().team, std::optional<QString>("01678"));
        QVERIFY(!w.requests.constLast().match && !w.requests.constLast().pit);
    }

    void sheetParts()
    {
        QWidget host;
        // Zero is a valid rating: it draws five outlined stars and "0.0/5" with one decimal, not
        // an empty row.
        QWidget *zero = starRow("Defense", 0, &host);
        QCOMPARE(zero->findChildren<QLabel *>("starOutlined").size(), 5);
        QCOMPARE(zero->findChild<QLabel *>("rowValue")->text(), QString("0.0/5"));
        QWidget *five = starRow("Defense", 5, &host);
        QCOMPARE(five->findChildren<QLabel *>("starFilled").size(), 5);
        SectionLabel label("Match Reminders");
        QVERIFY(label.findChild<QLabel *>()->text() == "MATCH REMINDERS");
        // Outside text stays text.
        QWidget *row = infoRow("Notes", "<i>x</i>", &host);
        auto *value = row->findChild<ElidedLabel *>("rowValue");
        // The label shortens its text to its width, so it is made wide enough for the comparison
        // to be about markup and not about eliding.
        value->resize(300, 40);
        QCOMPARE(value->shownText(), QString("<i>x</i>"));
        QCOMPARE(SheetHandle().sizeHint().width(), 36);
    }
};

QTEST_MAIN(TstChatQuickViewSheets)
#include "tst_chat_quick_view_sheets.moc"
