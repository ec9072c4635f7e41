#pragma once

// What the long-name tests share: a 64-character name without a space in every place a member can
// type one (the team, the account, the roster, the reminders, the reports, the event and the
// chat), and what a narrow window shows of it.

#include "keyboard_walk.h"
#include "narrow_fit.h"
#include "shell/shell_world.h"
#include "stand_in_chat.h"

#include "models/drive_reminder.h"
#include "models/event_data.h"
#include "models/event_team.h"
#include "models/pit_scouting_report.h"
#include "models/roster_member.h"
#include "models/scouting_report.h"
#include "models/team_stats.h"
#include "widgets/chat/chat_quick_views.h"
#include "widgets/kit/elided_label.h"

#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QTest>

#include <vector>

namespace quorvel::test {

// Capitals, so that it is wider than any label of a narrow window.
inline const QString kLong = QStringLiteral("THUNDERCHICKENS").repeated(5).left(64);
inline constexpr int kNarrow = 480;

// A member of the team whose every field is the long name.
inline RosterMember longMember(const QString &id)
{
    RosterMember m;
    m.id = id;
    m.username = kLong.toLower();
    m.displayName = kLong;
    m.bio = kLong;
    m.subteam = kLong;
    m.role = AppRole::scout;
    m.joinedAt = Clock::instance().now().addSecs(-86400);
    return m;
}

// The shell's world with the long name in the team, the account, the roster, the reminders, the
// reports, the event's teams and the chat.
class LongNamesWorld : public ShellWorld {
public:
    StandInChat chat{backend()};

    LongNamesWorld()
    {
        TeamData team = sampleTeam(kLong);
        team.description = kLong;
        seedMember(kAllViews + QStringList{QStringLiteral("manage_roles"), QStringLiteral("manage_roster"),
                                           QStringLiteral("edit_own_profile"), QStringLiteral("edit_team_settings")},
                   team);
        prefs.setString(QStringLiteral("username"), kLong);
        prefs.setString(QStringLiteral("userId"), QStringLiteral("u1"));
        prefs.setString(QStringLiteral("selectedEventCode"), QStringLiteral("EV"));
        prefs.setBool(QStringLiteral("devToolsEnabled"), true);
        QJsonArray roster{longMember(QStringLiteral("u1")).toJson(), longMember(QStringLiteral("u2")).toJson()};
        storeJson(QStringLiteral("roster"), roster);

        DriveReminder reminder;
        reminder.id = QStringLiteral("rem-1");
        reminder.text = kLong;
        storeJson(QStringLiteral("driveReminders"), QJsonArray{reminder.toJson()});

        ScoutingReport match;
        match.id = QStringLiteral("r-1");
        match.teamId = QStringLiteral("team-1");
        match.teamNumber = QStringLiteral("254");
        match.matchNumber = QStringLiteral("12");
        match.eventCode = QStringLiteral("EV");
        match.scoutId = QStringLiteral("u2");
        match.scoutName = kLong;
        match.notes = kLong;
        match.alliance = QStringLiteral("red");
        match.timestamp = Clock::instance().now();
        ScoutingReport twin = match; // the same robot in the same match, scouted twice
        twin.id = QStringLiteral("r-2");
        twin.notes = kLong.toLower();
        storeJson(QStringLiteral("scoutingReports"), ScoutingReport::listToJson({match, twin}));
        PitScoutingReport pit;
        pit.id = QStringLiteral("p-1");
        pit.teamId = QStringLiteral("team-1");
        pit.teamNumber = QStringLiteral("254");
        pit.eventCode = QStringLiteral("EV");
        pit.scoutName = kLong;
        pit.notes = kLong;
        pit.strengths = kLong;
        pit.weaknesses = kLong;
        pit.drivetrainType = kLong;
        pit.intakeMechanism = kLong;
        pit.traits = {RobotTrait{kLong, kLong}};
        pit.timestamp = Clock::instance().now();
        storeJson(QStringLiteral("pitReports"), PitScoutingReport::listToJson({pit}));

        EventTeam eventTeam;
        eventTeam.teamNumber = 254;
        eventTeam.nickname = kLong;
        eventTeam.nameFull = kLong;
        eventTeam.robotName = kLong;
        eventTeam.city = kLong;
        storeJson(QStringLiteral("eventTeams"), QJsonArray{eventTeam.toJson()});

        EventData event;
        event.eventCode = QStringLiteral("EV");
        event.name = kLong;
        event.location = kLong;
        event.venue = kLong;
        event.address = kLong;
        event.startDate = Clock::instance().now();
        event.endDate = Clock::instance().now().addSecs(86400);
        storeJson(QStringLiteral("events"), QJsonArray{event.toJson()});

        QJsonObject group = StandInChat::conversation(QStringLiteral("g1"), StandInChat::at(1), "group_chat");
        group.insert(QStringLiteral("title"), kLong);
        group.insert(QStringLiteral("last_message"),
                     StandInChat::message(QStringLiteral("m1"), QStringLiteral("g1"), StandInChat::at(2), kLong));
        chat.setConversations({group});
        chat.setHistory(QStringLiteral("g1"), {StandInChat::message(QStringLiteral("m1"), QStringLiteral("g1"),
                                                                    StandInChat::at(2), kLong)});
        restored();
    }

    ScoutingReport matchReport() const { return controller->scoutingReports().first(); }
    PitScoutingReport pitReport() const { return controller->pitReports().first(); }
    EventTeam eventTeam() const { return controller->eventTeams().first(); }
    EventData event() const { return controller->events().first(); }
    TeamStats stats() const
    {
        return TeamStats::fromData(pitReport(), controller->scoutingReports(), QStringLiteral("254"));
    }
    QuickViewContext quickView() { return QuickViewContext{controller.get(), {}}; }

    // Sheets whose opening waits for their answer: kept until the world goes.
    std::vector<QCoro::Task<void>> waiting;
};

// The long name's labels that show under `root`: each must be cut, with the whole as its tooltip.
inline QStringList uncutNames(QWidget *root)
{
    QStringList faults;
    for (ElidedLabel *label : root->findChildren<ElidedLabel *>()) {
        if (!label->isVisible() || !label->text().contains(kLong))
            continue;
        if (label->shownText().contains(QLatin1Char('\n')) && !label->isElided())
            continue; // wrapped: all of it shows
        if (label->shownText().contains(kLong))
            faults.append(describe(label) + QStringLiteral(" shows the whole name"));
        else if (!label->shownText().contains(QStringLiteral("…")))
            faults.append(describe(label) + QStringLiteral(" is cut without an ellipsis"));
        else if (label->toolTip() != label->text())
            faults.append(describe(label) + QStringLiteral(" has the tooltip \"") + label->toolTip() + '"');
    }
    return faults;
}

// Whether the long name shows anywhere under `root` (a label, a field, a button, a list row):
// a part that never showed it has tested nothing.
inline bool longNameShows(QWidget *root)
{
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        if (w->property("text").toString().contains(kLong) || w->toolTip().contains(kLong))
            return true;
        if (const auto *plain = qobject_cast<QPlainTextEdit *>(w); plain && plain->toPlainText().contains(kLong))
            return true;
        if (const auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
            const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, kLong, 1,
                                                               Qt::MatchContains | Qt::MatchRecursive);
            if (!found.isEmpty())
                return true;
        }
    }
    return false;
}

// The window made narrow: what does not fit it and which long name shows whole or cut without
// its tooltip, one line each (empty when all is well).
inline QStringList narrowFaults(QWidget *window)
{
    window->resize(kNarrow, 800);
    QTest::qWait(50);
    QStringList faults;
    if (window->width() > kNarrow)
        faults.append(QStringLiteral("the window stays %1 px wide").arg(window->width()));
    faults += widerThan(window, kNarrow);
    faults += cutOrSideways(window);
    return faults + uncutNames(window);
}

inline QList<RosterMember> longRoster()
{
    return {longMember(QStringLiteral("u1")), longMember(QStringLiteral("u2")), longMember(QStringLiteral("u3"))};
}

} // namespace quorvel::test
