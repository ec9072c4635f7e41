// The roster's derivations: order, search and role filter, header counts, grouping, the roles a
// member may hand out, the card's actions and the relative-time labels.
#include "logic/roster_view.h"

#include <QJsonObject>
#include <QTest>

using namespace quorvel;
using namespace quorvel::roster;

namespace {

// The id is built from the name and the user name, so two calls with the same pair would give two
// members one id. Leaving out the subteam makes it absent, which is not the same input as an empty
// string; the count and grouping checks below use both.
RosterMember member(const QString &name, AppRole role = AppRole::scout, std::optional<QString> subteam = std::nullopt,
                    const QString &username = QString())
{
    RosterMember m;
    m.id = QStringLiteral("id-") + name + username;
    m.displayName = name;
    m.username = username;
    m.role = role;
    m.subteam = subteam;
    return m;
}

// Keeps the order of the list, so one comparison checks both who is present and where they stand.
// A member without a display name shows up as an empty string and still takes a place.
QStringList names(const QList<RosterMember> &members)
{
    QStringList out;
    for (const RosterMember &m : members)
        out.append(m.displayName);
    return out;
}

// A fixed present moment, so the relative-time labels do not depend on the clock of the machine.
// The value is in microseconds and needs the LL suffix to be a 64-bit literal everywhere.
const DateTime kNow = DateTime::fromMicros(1767225600000000LL); // 2026-01-01T00:00:00Z

} // namespace

// Qt Test calls the private slots by name: a slot ending in _data fills a table, and the slot of
// the same name without that ending runs once for each row. QFETCH finds a column by its name and
// type, so both must match the addColumn call. The slots share no state beyond the helpers above.
class TstRosterView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sortsByWeightThenNameAsWritten_data()
    {
        QTest::addColumn<QList<RosterMember>>("roster");
        QTest::addColumn<QStringList>("expected");
        // "Z" has a lower character code than "a", so a plain comparison puts Zed first. A
        // comparison that ignores case, or one that follows the locale, would put adam first and
        // fail here.
        QTest::newRow("upper case before lower case")
            << QList<RosterMember>{member("adam"), member("Zed")} << QStringList{"Zed", "adam"};
        // Lead scout, drive coach and analyst share one weight. The input order is Cy, Al, Bo, so
        // neither a stable sort by weight alone nor a sort by role would give Al, Bo, Cy.
        QTest::newRow("equal weights order by name, not by role")
            << QList<RosterMember>{member("Cy", AppRole::analyst), member("Al", AppRole::driveCoach),
                                   member("Bo", AppRole::leadScout)}
            << QStringList{"Al", "Bo", "Cy"};
        // The weights fall from owner through admin and scout to viewer. Sam and the unnamed
        // member are both scouts, and the empty string compares lower than "Sam", so it comes
        // first between them but still after Ada.
        QTest::newRow("weight first; an empty name leads its weight")
            << QList<RosterMember>{member("Vi", AppRole::viewer), member("Sam"), member("Oz", AppRole::owner),
                                   member("", AppRole::scout), member("Ada", AppRole::admin)}
            << QStringList{"Oz", "Ada", "", "Sam", "Vi"};
    }
    void sortsByWeightThenNameAsWritten()
    {
        QFETCH(QList<RosterMember>, roster);
        QFETCH(QStringList, expected);
        QCOMPARE(names(sortRoster(roster)), expected);
    }

    void filtersByQueryAsTypedAndRole_data()
    {
        QTest::addColumn<QString>("query"); // already lower case, as the page passes it
        QTest::addColumn<int>("role");      // -1: no filter
        QTest::addColumn<QStringList>("expected");
        // The query is lower case while the stored name is "Ann Lee", so the filter has to fold
        // the case of the member's text before it searches.
        QTest::newRow("display name, any case") << "ann" << -1 << QStringList{"Ann Lee"};
        QTest::newRow("user name") << "robo" << -1 << QStringList{"Bea"};
        QTest::newRow("subteam") << "mech" << -1 << QStringList{"Cal"};
        // Bea's name and user name both end in "bea" with nothing after it, so the query finds her
        // only if the filter trims it. The empty result shows that it does not.
        QTest::newRow("a trailing blank is kept") << "bea " << -1 << QStringList{};
        QTest::newRow("a blank inside a name matches") << "ann " << -1 << QStringList{"Ann Lee"};
        // An empty query lets everyone through, which leaves the role alone to decide.
        QTest::newRow("role filter") << "" << int(AppRole::admin) << QStringList{"Bea"};
        // Bea has an "a" in her name too, but she is an admin. Both conditions must hold for a
        // member to stay.
        QTest::newRow("query and role") << "a" << int(AppRole::scout) << QStringList{"Ann Lee", "Cal"};
        QTest::newRow("nothing") << "zzz" << -1 << QStringList{};
    }
    void filtersByQueryAsTypedAndRole()
    {
        QFETCH(QString, query);
        QFETCH(int, role);
        QFETCH(QStringList, expected);
        // Sorting puts Bea first as admin, then Ann Lee and Cal, and the filter keeps that order,
        // so expected lists must follow it. The {} in Bea's row stands for no subteam.
        const QList<RosterMember> sorted = sortRoster({member("Ann Lee"), member("Bea", AppRole::admin, {}, "robo_bea"),
                                                       member("Cal", AppRole::scout, QStringLiteral("Mechanical"))});
        // The column is a plain int so that -1 can mean no filter; other values are cast back to
        // the role they came from.
        const auto filter = role < 0 ? std::nullopt : std::optional<AppRole>(AppRole(role));
        QCOMPARE(names(filterRoster(sorted, query, filter)), expected);
    }

    void headerCountsComeFromTheWholeRoster()
    {
        // The sorted order is Di, Bo, Cy, the unnamed scout, Al. The order of the role entries
        // checked below follows from it.
        const QList<RosterMember> sorted = sortRoster({
            member("Al", AppRole::scout, QStringLiteral("Design")),
            member("Bo", AppRole::analyst, QStringLiteral("design")),
            member("", AppRole::scout, QStringLiteral(""), QStringLiteral("nameless")),
            member("Cy", AppRole::leadScout, QStringLiteral("Design")),
            member("Di", AppRole::owner),
        });
        const RosterCounts counts = rosterCounts(sorted);
        QCOMPARE(counts.members, 5);
        // The empty subteam of the unnamed member and the absent one of Di add nothing to this
        // count.
        QCOMPARE(counts.subteams, 2); // Design and design differ
        // The member without a display name is the one counted. Di has no subteam and four members
        // have no user name, and none of that makes them incomplete.
        QCOMPARE(counts.incomplete, 1);
        // Owner, then the weight-2 roles in their first order in the sorted roster (Bo before Cy).
        QList<AppRole> roles;
        QList<int> shares;
        // A share is in thousandths of the roster: one of five members gives 200, two of five give
        // 400. The entries follow the sorted roster and not the size of the share, so the scouts
        // come last although they are the largest part.
        for (const RoleCount &c : counts.roles) {
            roles.append(c.role);
            shares.append(c.share);
        }
        QCOMPARE(roles, (QList<AppRole>{AppRole::owner, AppRole::analyst, AppRole::leadScout, AppRole::scout}));
        QCOMPARE(shares, (QList<int>{200, 200, 200, 400}));
        QCOMPARE(counts.roles.last().count, 2);

        // The filter narrows the list, never the header.
        QVERIFY(filterRoster(sorted, QStringLiteral("zzz"), std::nullopt).isEmpty());
        QCOMPARE(rosterCounts(sorted).members, 5);

        // A role far below a thousandth still gets a sliver; halves go up.
        QList<RosterMember> big;
        // With the owner there are 2002 members, so the owner's share is 1000 / 2002, about
        // 0.4995. Rounding alone would give 0, and the expected 1 comes from the lower limit for a
        // role that is present.
        for (int i = 0; i < 2001; ++i)
            big.append(member(QString::number(i)));
        big.append(member("Boss", AppRole::owner));
        // Boss was appended last, so the list must be sorted for the owner's entry to come first.
        QCOMPARE(rosterCounts(sortRoster(big)).roles.first().share, 1);
        QList<RosterMember> eight;
        for (int i = 0; i < 7; ++i)
            eight.append(member(QString::number(i)));
        eight.append(member("Boss", AppRole::owner));
        QCOMPARE(rosterCounts(sortRoster(eight)).roles.first().share, 125); // 125.0
        // An empty roster gives no role entries, so no share has to be divided by a member count
        // of zero.
        QCOMPARE(rosterCounts({}).roles.size(), 0);
    }

    void groupsBySubteamAndRole()
    {
        // The sorted order is Ed, Bo, Cy, Di, Al. Ed has an empty subteam and Di has none, two
        // inputs that must end in the same group.
        const QList<RosterMember> shown = sortRoster({
            member("Al", AppRole::scout, QStringLiteral("design")),
            member("Bo", AppRole::analyst, QStringLiteral("Design")),
            member("Cy", AppRole::leadScout, QStringLiteral("Zzz")),
            member("Di", AppRole::driveCoach),
            member("Ed", AppRole::owner, QStringLiteral("")),
        });
        QStringList groups;
        // Each group becomes one string, such as "Unassigned:Ed,Di", so that a single comparison
        // covers the group order, the names and the order of the members inside.
        for (const RosterGroup &g : groupRoster(shown, GroupMode::bySubteam))
            groups.append(g.name + QLatin1Char(':') + names(g.members).join(QLatin1Char(',')));
        // Subteams sort by character code, which puts "Zzz" before "design" and keeps "Design" and
        // "design" apart. Unassigned comes last regardless of its name, since "U" would otherwise
        // stand before "Z". Ed stays ahead of Di because grouping keeps the order it was given.
        QCOMPARE(groups, (QStringList{"Design:Bo", "Zzz:Cy", "design:Al", "Unassigned:Ed,Di"}));

        groups.clear();
        for (const RosterGroup &g : groupRoster(shown, GroupMode::byRole))
            groups.append(g.name + QLatin1Char(':') + names(g.members).join(QLatin1Char(',')));
        // The fixed role order, whatever the names.
        QCOMPARE(groups, (QStringList{"Owner:Ed", "Lead Scout:Cy", "Drive Coach:Di", "Analyst:Bo", "Scout:Al"}));

        // Flat mode still returns a group, so a caller can walk groups in the same way in the
        // three modes.
        QCOMPARE(groupRoster(shown, GroupMode::flat).size(), 1);
        QCOMPARE(names(groupRoster(shown, GroupMode::flat).first().members), names(shown));
    }

    void offersRolesByTheActingWeight_data()
    {
        QTest::addColumn<int>("acting");
        QTest::addColumn<QStringList>("offered");
        // Owner is missing even from the longest list, so an owner cannot hand out that role
        // either. The lists are compared in order, from the highest role down.
        const QStringList all{"Admin", "Lead Scout", "Drive Coach", "Analyst", "Scout", "Viewer"};
        // The three middle roles share a weight and may hand out their own weight and lower, so a
        // lead scout can offer Lead Scout as well as Analyst.
        const QStringList middle{"Lead Scout", "Drive Coach", "Analyst", "Scout", "Viewer"};
        QTest::newRow("owner") << int(AppRole::owner) << all;
        QTest::newRow("admin") << int(AppRole::admin) << all;
        QTest::newRow("lead scout") << int(AppRole::leadScout) << middle;
        QTest::newRow("drive coach") << int(AppRole::driveCoach) << middle;
        QTest::newRow("analyst") << int(AppRole::analyst) << middle;
        QTest::newRow("scout") << int(AppRole::scout) << QStringList{"Scout", "Viewer"};
        QTest::newRow("viewer") << int(AppRole::viewer) << QStringList{"Viewer"};
    }
    void offersRolesByTheActingWeight()
    {
        QFETCH(int, acting);
        QFETCH(QStringList, offered);
        QStringList labels;
        // The labels come from roleStyle, so a changed label fails here as well as a changed set
        // of roles.
        for (AppRole role : offeredRoles(AppRole(acting)))
            labels.append(roleStyle(role).label);
        QCOMPARE(labels, offered);
    }

    void cardActionsFollowOwnershipAndPermissions()
    {
        // The arguments of cardActions after the member are: whether it is the user's own card,
        // the acting role, the permission to change roles and the permission to remove.
        const RosterMember owner = member("Oz", AppRole::owner);
        const RosterMember scout = member("Sam");
        // Own card: nothing, whatever the permissions.
        QVERIFY(!cardActions(scout, true, AppRole::admin, true, true).section);
        // The owner's card never offers a removal, nor a role change: no acting member can hand
        // out the owner's role. With no button, no divider either.
        CardActions a = cardActions(owner, false, AppRole::admin, true, true);
        QVERIFY(!a.section && !a.changeRole && !a.remove);
        a = cardActions(owner, false, AppRole::admin, false, true);
        QVERIFY(!a.section && !a.changeRole && !a.remove);
        a = cardActions(scout, false, AppRole::admin, true, true);
        QVERIFY(a.section && a.changeRole && a.remove);
        a = cardActions(scout, false, AppRole::admin, false, true);
        // The two permissions work separately: without the one for role changes the removal stays,
        // and one button is enough to show the section.
        QVERIFY(a.section && !a.changeRole && a.remove);
        QVERIFY(!cardActions(scout, false, AppRole::admin, false, false).section);
    }

    // A role change is offered only on a member of a lower rank than the acting member, so the
    // server does not refuse it, and where the role sheet holds the member's present role among its
    // rows, so the sheet always opens on it.
    void roleChangeOnlyOnALowerRank_data()
    {
        QTest::addColumn<int>("acting");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("offered");
        QTest::newRow("admin on owner") << int(AppRole::admin) << int(AppRole::owner) << false;
        // An admin may hand out Admin but may not change another admin. The list of offered roles
        // includes the acting weight, while the target has to be strictly below it.
        QTest::newRow("admin on admin") << int(AppRole::admin) << int(AppRole::admin) << false;
        QTest::newRow("admin on analyst") << int(AppRole::admin) << int(AppRole::analyst) << true;
        QTest::newRow("admin on viewer") << int(AppRole::admin) << int(AppRole::viewer) << true;
        QTest::newRow("lead scout on admin") << int(AppRole::leadScout) << int(AppRole::admin) << false;
        // The roles differ but the weights are equal, so the comparison has to use weights and not
        // the identity of the role.
        QTest::newRow("lead scout on analyst, the same rank")
            << int(AppRole::leadScout) << int(AppRole::analyst) << false;
        QTest::newRow("lead scout on scout") << int(AppRole::leadScout) << int(AppRole::scout) << true;
        QTest::newRow("scout on lead scout") << int(AppRole::scout) << int(AppRole::leadScout) << false;
        QTest::newRow("owner on admin") << int(AppRole::owner) << int(AppRole::admin) << true;
    }
    void roleChangeOnlyOnALowerRank()
    {
        QFETCH(int, acting);
        QFETCH(int, target);
        QFETCH(bool, offered);
        const RosterMember m = member("Mo", AppRole(target));
        QCOMPARE(canChangeRoleOf(AppRole(acting), m), offered);
        // With the permission given, the card must agree with canChangeRoleOf. Removal is switched
        // off here so that it plays no part.
        QCOMPARE(cardActions(m, false, AppRole(acting), true, false).changeRole, offered);
        if (offered)
            QVERIFY(offeredRoles(AppRole(acting)).contains(m.role));
        // A role this client does not know has no row to open on.
        RosterMember odd = m;
        // The role field keeps its known value, so the refusal below can come only from the
        // unknown text beside it.
        odd.unknownRole = QStringLiteral("mascot");
        QVERIFY(!canChangeRoleOf(AppRole(acting), odd));
    }

    // A role change that did not happen says what happened, in the server's words where it gave
    // a reason, and what the member can do.
    void roleChangeFailedSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<int>("status"); // 0: no answer
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("expected");
        // The server's reason has no closing mark, so a full stop is added. The next row ends in
        // "!" and gets nothing more.
        QTest::newRow("refused with a reason")
            << "Sam" << true << 403 << "Only a higher role can change this member's role"
            << "Sam's role was not changed: Only a higher role can change this member's role.";
        QTest::newRow("reason ending its sentence") << "Sam" << true << 404 << "Not on your team!"
                                                    << "Sam's role was not changed: Not on your team!";
        QTest::newRow("refused without a reason") << "Sam" << true << 409 << ""
                                                  << "Sam's role was not changed: the server refused it (409).";
        // A 503 is worded as trouble on the server with advice to retry, while the 409 above
        // counts as a refusal and gets no such advice.
        QTest::newRow("server trouble")
            << "Sam" << true << 503 << ""
            << "Sam's role was not changed: the server had a problem (503). Try again later.";
        // Two cases in one row: an empty name becomes "The member", and a missing status means
        // that no answer came.
        QTest::newRow("no answer") << "" << true << 0 << ""
                                   << "The member's role was not changed: the server could not be reached. Try "
                                      "again when you are online.";
        // This row has no status either, just like the one above. The sent flag is what tells "not
        // signed in" from "could not be reached".
        QTest::newRow("not signed in") << "Sam" << false << 0 << ""
                                       << "Sam's role was not changed: you are not signed in. Sign in and try again.";
    }
    void roleChangeFailedSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(bool, sent);
        QFETCH(int, status);
        QFETCH(QString, detail);
        QFETCH(QString, expected);
        // The table writes a missing status as 0 and a missing reason as an empty string; both
        // turn into empty optionals here, which is how the function is told that there is none.
        QCOMPARE(roleChangeFailedText(name, sent, status ? std::optional<int>(status) : std::nullopt,
                                      detail.isEmpty() ? std::nullopt : std::optional<QString>(detail)),
                 expected);
    }

    void namesAndRolesFallBack()
    {
        RosterMember nameless = member("", AppRole::scout, std::nullopt, "");
        QCOMPARE(cardTitle(nameless), QStringLiteral("Unnamed Member"));
        QCOMPARE(initialOf(nameless), QStringLiteral("?"));
        // The initial falls back to the user name and is made upper case, while the title in the
        // next line keeps the user name as written.
        QCOMPARE(initialOf(member("", AppRole::scout, std::nullopt, "zed")), QStringLiteral("Z"));
        // A name made of blanks counts as no name.
        QCOMPARE(cardTitle(member("  ", AppRole::scout, std::nullopt, "zed")), QStringLiteral("zed"));
        // The emoji takes two UTF-16 units in a QString. Taking just the first unit would leave
        // half a character, so the initial must cover the whole code point.
        QCOMPARE(initialOf(member(QStringLiteral("\U0001F600 Joy"))), QStringLiteral("\U0001F600"));

        // A role this client does not know shows as the server wrote it, and is stored back so.
        const RosterMember mentor = RosterMember::fromJson(QJsonObject{{"user_id", "m1"}, {"role", "mentor"}});
        // The role falls back to scout so that weight and permissions have a value to work with,
        // and the original text is kept beside it for display and storage.
        QCOMPARE(mentor.role, AppRole::scout);
        QCOMPARE(roleLabel(mentor), QStringLiteral("mentor"));
        QCOMPARE(mentor.toJson().value("role").toString(), QStringLiteral("mentor"));
        QCOMPARE(RosterMember::fromJson(mentor.toJson()), mentor);
        // Choosing a known role drops the kept text; otherwise the label would go on saying
        // "mentor".
        QCOMPARE(roleLabel(mentor.withRole(AppRole::analyst)), QStringLiteral("Analyst"));
        // A role that is not text is treated as absent: the label is the default Scout and not
        // "7".
        QCOMPARE(roleLabel(RosterMember::fromJson(QJsonObject{{"role", 7}})), QStringLiteral("Scout"));
    }

    void relativeTimeLabels_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("label");
        const qint64 day = 86400;
        QTest::newRow("400 days") << 400 * day << "1y ago";
        QTest::newRow("366 days") << 366 * day << "1y ago";
        // The limit for years is exclusive: 366 days read as a year, while 365 days still count in
        // months, and 365 / 30 gives 12.
        QTest::newRow("exactly 365 days") << 365 * day << "12mo ago";
        QTest::newRow("31 days") << 31 * day << "1mo ago";
        // The limit for months is exclusive as well, so 30 days stay in days and 31 days become
        // one month.
        QTest::newRow("30 days") << 30 * day << "30d ago";
        QTest::newRow("1 day") << day << "1d ago";
        QTest::newRow("5 hours") << qint64(5 * 3600) << "5h ago";
        QTest::newRow("59 minutes") << qint64(59 * 60) << "59m ago";
        QTest::newRow("1 minute") << qint64(60) << "1m ago";
        // Below a full minute no number is shown. Times in the future, as in the next row, share
        // this label instead of giving a negative count.
        QTest::newRow("59 seconds") << qint64(59) << "just now";
        QTest::newRow("in the future") << qint64(-3 * day) << "just now";
    }
    void relativeTimeLabels()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, label);
        // The negation turns "seconds ago" into an earlier moment; the row with -3 days therefore
        // ends up three days after kNow.
        QCOMPARE(relativeTime(kNow.addSecs(-secondsAgo), kNow), label);
    }

    void joinDateInItsOwnZone()
    {
        // Half past eleven at night in UTC is already January 6 in zones an hour or more ahead.
        // The expected January 5 holds on such machines only if the date is not converted to local
        // time.
        QCOMPARE(joinDate(*DateTime::parse(QStringLiteral("2025-01-05T23:30:00Z"))), QStringLiteral("Jan 5, 2025"));
    }
};

// Starts a QCoreApplication without any GUI, so these tests need no display.
QTEST_GUILESS_MAIN(TstRosterView)
#include "tst_roster_view.moc"
