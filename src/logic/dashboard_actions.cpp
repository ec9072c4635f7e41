/*
 * Builds the dashboard's suggested actions from a snapshot of application state and words its
 * relative times and greeting. reportFacts first condenses the report lists; its result travels
 * inside Inputs to buildActions, which tests each condition in display order and ends with the
 * picks of poolPicks. Nothing is kept between calls: the current time and the shuffle seed come
 * from the caller, and the facts have to be made again when the reports or the event's matches
 * change.
 */
#include "logic/dashboard_actions.h"

#include <QRandomGenerator>
#include <QSet>

namespace quorvel::dashboard {

namespace {

// Differences of microsSinceEpoch are in microseconds; the 64-bit first factor keeps the larger
// products from overflowing an int.
constexpr qint64 kMicrosPerSecond = 1'000'000LL;
constexpr qint64 kMicrosPerMinute = 60 * kMicrosPerSecond;
constexpr qint64 kMicrosPerHour = 60 * kMicrosPerMinute;
constexpr qint64 kMicrosPerDay = 24 * kMicrosPerHour;

// Holds plain C strings so that the pool can be a compile-time table; poolAction makes the
// QStrings.
struct PoolEntry {
    const char *title;
    const char *subtitle;
    const char *icon;
    const char *tabId;
    const char *permission; // nullptr: none
};

// The general pool, in its fixed order.
constexpr PoolEntry kPool[] = {
    {"Score a Match", "Live match scoring on the scoreboard", "scoreboard", "scoreboard", nullptr},
    {"Read the Manual", "Browse the game manual", "menu_book", "manual", nullptr},
    {"Fill Out a Match Report", "Submit a new match scouting report", "note_add", "scouting", "submit_match_report"},
    {"Check on Team Performance", "View team analytics and insights", "analytics", "analytics", nullptr},
    {"Compare Team Performance", "Side-by-side team comparison", "compare_arrows", "analytics", nullptr},
    {"Use the Drive Coach", "Match timer and strategy reminders", "timer", "drive", "use_drive"},
    {"Get a Fresh Feel", "Customize themes and appearance", "palette", "settings", nullptr},
    {"Chat with your Peers", "Message your team", "chat_bubble", "chat", "view_chat"},
};

// The titles compared here double as keys, because two entries share the analytics tab and the tab
// id cannot tell them apart. Rewording either title in kPool without changing it here would turn
// that action into a plain goToTab.
Action poolAction(const PoolEntry &entry)
{
    Action a;
    a.title = QString::fromUtf8(entry.title);
    a.subtitle = QString::fromUtf8(entry.subtitle);
    a.icon = QString::fromLatin1(entry.icon);
    a.tabId = QString::fromLatin1(entry.tabId);
    // Two pool actions lead to a place inside their tab.
    if (a.title == QLatin1String("Compare Team Performance"))
        a.kind = ActionKind::analyticsCompare;
    else if (a.title == QLatin1String("Fill Out a Match Report"))
        a.kind = ActionKind::scoutingForm;
    return a;
}

// Leaves teamNumber empty and errorAccent off; a caller that needs them sets them on the returned
// action.
Action action(ActionKind kind, const QString &title, const QString &subtitle, const QString &icon,
              const QString &tabId = QString())
{
    Action a;
    a.kind = kind;
    a.title = title;
    a.subtitle = subtitle;
    a.icon = icon;
    a.tabId = tabId;
    return a;
}

// The number a text holds when it is written exactly as QString::number writes one: only such a
// text can equal a number written out ("012", "+12" and " 12" never do).
std::optional<qint64> writtenNumber(QStringView text)
{
    const QStringView digits = text.startsWith(u'-') ? text.mid(1) : text;
    // Rejects an empty text, a lone minus, leading zeros and "-0", while a plain "0" passes.
    if (digits.isEmpty() || (digits.front() == u'0' && (digits.size() > 1 || digits.size() < text.size())))
        return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    // Digits alone do not ensure that the value fits, so a number beyond 64 bits fails here and
    // gives none.
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// Works in three passes: collect the robots of played matches, mark those the team has reported
// on, then count the matches with a robot left unmarked. A match counts once however many of its
// robots are missing, and one with no teams listed does not count.
int matchesNeedingScouting(const QList<FrcMatch> &matches, const QList<ScoutingReport> &reports,
                           const QString &teamId)
{
    // The robots of the played matches first: a season's reports are then looked up in a set of
    // a few hundred, and only the team's reports with both numbers written plainly can be one.
    using Robot = std::pair<qint64, qint64>; // (team number, match number)
    QSet<Robot> wanted;
    for (const FrcMatch &m : matches)
        if (m.redScore || m.blueScore)
            for (const QList<qint64> *side : {&m.redTeams, &m.blueTeams})
                for (qint64 team : *side)
                    wanted.insert({team, m.matchNumber});
    // With no played robots the answer is already 0, so the report list need not be read.
    if (wanted.isEmpty())
        return 0;
    QSet<Robot> scouted;
    for (const ScoutingReport &r : reports) {
        // Cheap test first: reports of other teams are dropped before their numbers are parsed.
        if (r.teamId != teamId)
            continue;
        const std::optional<qint64> team = writtenNumber(r.teamNumber);
        // The match number is parsed only if the team number was valid, so a set match means that
        // both can be dereferenced below.
        const std::optional<qint64> match = team ? writtenNumber(r.matchNumber) : std::nullopt;
        if (match && wanted.contains({*team, *match}))
            scouted.insert({*team, *match});
    }
    int count = 0;
    for (const FrcMatch &m : matches) {
        if (!m.redScore && !m.blueScore)
            continue;
        bool missing = false;
        for (const QList<qint64> *side : {&m.redTeams, &m.blueTeams})
            for (qint64 team : *side)
                missing = missing || !scouted.contains({team, m.matchNumber});
        if (missing)
            ++count;
    }
    return count;
}

// Compares by text, so a number in the set has to be written as QString::number writes it: 254 is
// found as "254".
std::optional<QString> firstTeamWithoutPitReport(const QList<EventTeam> &teams, const QSet<QString> &pitScouted)
{
    for (const EventTeam &t : teams) {
        const QString number = QString::number(t.teamNumber);
        if (!pitScouted.contains(number))
            return number;
    }
    return std::nullopt;
}

ReportFacts reportFacts(const QList<ScoutingReport> &matchReports, const QList<PitScoutingReport> &pitReports,
                        const QString &teamId, const QList<FrcMatch> &eventMatches)
{
    ReportFacts facts;
    for (const ScoutingReport &r : matchReports)
        facts.matchReports += r.teamId == teamId ? 1 : 0;
    // Every pit report of the team raises the count, but the set keeps a team number once, so
    // pitReports can exceed the size of pitScouted.
    for (const PitScoutingReport &r : pitReports) {
        if (r.teamId != teamId)
            continue;
        ++facts.pitReports;
        facts.pitScouted.insert(r.teamNumber);
    }
    facts.matchesNeedingScouting = matchesNeedingScouting(eventMatches, matchReports, teamId);
    return facts;
}

// The filter runs before the shuffle, so the picks depend on the permissions as well as the seed:
// when the kept entries change, the same seed can give other picks.
QList<Action> poolPicks(const ServerPermissions &permissions, quint32 seed)
{
    QList<Action> kept;
    for (const PoolEntry &entry : kPool) {
        if (!permissions.canAccessTab(QString::fromLatin1(entry.tabId)))
            continue;
        if (entry.permission && !permissions.has(QString::fromLatin1(entry.permission)))
            continue;
        kept.append(poolAction(entry));
    }
    // Returned in pool order without using the seed. Past this point at least four entries exist,
    // so the three positions read at the end are valid.
    if (kept.size() < 4)
        return kept;
    // Positions are shuffled rather than the actions themselves.
    QList<int> order;
    for (int i = 0; i < kept.size(); ++i)
        order.append(i);
    // Fisher-Yates from the end, with a generator of the page's seed.
    QRandomGenerator random(seed);
    // bounded excludes its upper limit, so i + 1 lets an entry stay where it is; with i alone some
    // orders could never come up.
    for (int i = int(order.size()) - 1; i >= 1; --i)
        order.swapItemsAt(i, int(random.bounded(i + 1)));
    return {kept.at(order.at(0)), kept.at(order.at(1)), kept.at(order.at(2))};
}

// The order of these blocks is the order of the list, so moving one changes what the user sees
// first. The conditions are independent, and several actions can appear together.
QList<Action> buildActions(const Inputs &in)
{
    const ServerPermissions &p = in.permissions;
    const auto tab = [&p](const char *id) { return p.canAccessTab(QString::fromLatin1(id)); };
    const auto may = [&p](const char *permission) { return p.has(QString::fromLatin1(permission)); };
    QList<Action> list;

    // Not tied to a tab or permission, unlike the other actions, so a member with no access at all
    // is still asked to accept.
    if (!in.termsAccepted) {
        Action terms = action(ActionKind::acceptTerms, QStringLiteral("Accept Terms of Service"),
                              QStringLiteral("You must accept the TOS to continue using the app"),
                              QStringLiteral("gavel"));
        terms.errorAccent = true;
        list.append(terms);
    }
    if (!in.selectedEventCode && tab("event") && may("select_event"))
        list.append(action(ActionKind::goToTab, QStringLiteral("Select an Event"),
                           QStringLiteral("No event selected — pick one to start scouting"), QStringLiteral("event"),
                           QStringLiteral("event")));
    if (!in.hasNamedProfile && tab("roster"))
        list.append(action(ActionKind::goToTab, QStringLiteral("Complete Your Profile"),
                           QStringLiteral("Add your name and bio to the team roster"), QStringLiteral("person"),
                           QStringLiteral("roster")));
    if (in.driveReminderCount == 0 && tab("drive") && may("use_drive"))
        list.append(action(ActionKind::driveWithReminder, QStringLiteral("Add Drive Reminders"),
                           QStringLiteral("Set up strategy reminders for the Drive Coach"),
                           QStringLiteral("notifications")));
    // A running sync hides the action whatever the age of the last one.
    if (!in.isSyncing && may("sync_data")) {
        // Testing for a missing time first is what allows the dereference in the next branch. That
        // branch divides in whole minutes, so 29 minutes 59 seconds is still recent and exactly 30
        // minutes is not.
        if (!in.lastSyncTime)
            list.append(action(ActionKind::sync, QStringLiteral("Sync Now"),
                               QStringLiteral("Never synced — tap to sync with the server"), QStringLiteral("sync")));
        else if ((in.now.microsSinceEpoch() - in.lastSyncTime->microsSinceEpoch()) / kMicrosPerMinute >= 30)
            list.append(action(ActionKind::sync, QStringLiteral("Sync Now"),
                               QStringLiteral("Last synced ") + formatAgo(*in.lastSyncTime, in.now),
                               QStringLiteral("sync")));
    }
    if (in.hasNewReports && tab("scouting"))
        list.append(action(ActionKind::scoutingReports, QStringLiteral("Read New Information"),
                           QStringLiteral("New reports have been added since your last visit"),
                           QStringLiteral("fiber_new")));
    // Compares sizes only: 5 seen and 7 now shows the action, while a roster that shrank or
    // swapped one member for another does not.
    if (in.lastViewedRosterCount < in.rosterSize && tab("roster"))
        list.append(action(ActionKind::goToTab, QStringLiteral("Greet a New Friend"),
                           QStringLiteral("New team members joined since your last visit"),
                           QStringLiteral("waving_hand"), QStringLiteral("roster")));
    // Needs a selected event as well as its teams, so a team list without a selection suggests
    // nothing.
    if (in.selectedEventCode && !in.eventTeams.isEmpty() && tab("scouting") && may("submit_pit_report")) {
        if (const auto missing = firstTeamWithoutPitReport(in.eventTeams, in.reports.pitScouted)) {
            Action pit = action(ActionKind::pitScout, QStringLiteral("Pit Scout a Team"),
                                QStringLiteral("Team ") + *missing + QStringLiteral(" and others are missing pit reports"),
                                QStringLiteral("build"));
            // The form opens for this team, so it has to be the same one that the subtitle names.
            pit.teamNumber = *missing;
            list.append(pit);
        }
    }
    if (!in.settingsEverOpened && tab("settings"))
        list.append(action(ActionKind::goToTab, QStringLiteral("Personalize your Experience"),
                           QStringLiteral("Set your theme, colors, and preferences"), QStringLiteral("palette"),
                           QStringLiteral("settings")));
    if (tab("scouting") && may("submit_match_report")) {
        if (in.reports.matchReports == 0)
            list.append(action(ActionKind::scoutingForm, QStringLiteral("Fill Out your First Match Report"),
                               QStringLiteral("No match reports yet — be the first to scout"),
                               QStringLiteral("note_add")));
    }
    if (tab("scouting") && tab("event")) {
        // Counted beforehand by reportFacts, so building the list does not go through the reports
        // again.
        const int n = in.reports.matchesNeedingScouting;
        if (n > 0)
            list.append(action(ActionKind::eventMatches,
                               QString::number(n) + QStringLiteral(" match") + (n == 1 ? QString() : QStringLiteral("es"))
                                   + QStringLiteral(" need scouting"),
                               QStringLiteral("Completed matches with missing reports"),
                               QStringLiteral("assignment_late")));
    }
    // Appended without comparing against the actions above, so a pool pick can lead to the same
    // place as one of them.
    list.append(poolPicks(p, in.poolSeed));
    return list;
}

// Units are cut, not rounded: 90 minutes reads "1h ago" and 47 hours "1d ago". A time later than
// now gives a negative difference, which falls into "just now".
QString formatAgo(const DateTime &then, const DateTime &now)
{
    const qint64 elapsed = now.microsSinceEpoch() - then.microsSinceEpoch();
    if (elapsed < 60 * kMicrosPerSecond)
        return QStringLiteral("just now");
    if (elapsed < kMicrosPerHour)
        return QString::number(elapsed / kMicrosPerMinute) + QStringLiteral("m ago");
    if (elapsed < kMicrosPerDay)
        return QString::number(elapsed / kMicrosPerHour) + QStringLiteral("h ago");
    return QString::number(elapsed / kMicrosPerDay) + QStringLiteral("d ago");
}

QString greeting(const DateTime &now, const QString &username)
{
    // Converted to local time first, since the limits of 12 and 17 are meant for the user's clock.
    // Hours after midnight count as morning, and 17:00 is already evening.
    const int hour = now.toLocal().toQDateTime().time().hour();
    QString text = hour < 12 ? QStringLiteral("Good morning")
        : hour < 17          ? QStringLiteral("Good afternoon")
                             : QStringLiteral("Good evening");
    if (!username.isEmpty())
        text += QStringLiteral(", ") + username;
    return text;
}

} // namespace quorvel::dashboard
