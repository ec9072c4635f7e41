/*
 * Checks how an event's teams are located, filtered and ordered, using teams built in memory. The
 * shared list kTeams is only read, and its entries are chosen so that one query, "25", meets a
 * searchable field in some teams and an ignored field in another. Filtering and sorting happen in
 * the same call, so the expected numbers check both. The results are reduced to team numbers
 * before they are compared.
 */
#include "logic/event_team_list.h"

#include <QTest>

using namespace quorvel;

namespace {

// Fields not named here keep their defaults; the decoy sets the ones a search must skip.
EventTeam team(qint64 number, const QString &nickname, const QString &city = QString())
{
    EventTeam t;
    t.teamNumber = number;
    t.nickname = nickname;
    t.city = city;
    return t;
}

// Every field a search must ignore holds "25".
EventTeam decoy(qint64 number)
{
    EventTeam t = team(number, QStringLiteral("Decoys"), QStringLiteral("Springfield"));
    t.stateProv = QStringLiteral("District 25");
    t.country = QStringLiteral("Land 25");
    t.nameFull = QStringLiteral("Sponsor 25 & Friends");
    t.robotName = QStringLiteral("Bot 25");
    return t;
}

// Keeps the order of the list, so a comparison checks the sorting as well as the filter.
QList<qint64> numbersOf(const QList<EventTeam> &teams)
{
    QList<qint64> numbers;
    for (const EventTeam &t : teams)
        numbers.append(t.teamNumber);
    return numbers;
}

// The numbers are deliberately out of order. For "25", 1251 and 254 match by number, 3 by nickname
// and 4 by city, while the decoy, number 7, must stay out.
const QList<EventTeam> kTeams{
    team(1251, QStringLiteral("TechTigers")),
    decoy(7),
    team(254, QStringLiteral("The Cheesy Poofs"), QStringLiteral("San Jose")),
    team(1678, QStringLiteral("Citrus Circuits"), QStringLiteral("Davis")),
    team(3, QStringLiteral("Team 25 Fans")),
    team(4, QStringLiteral("Locals"), QStringLiteral("Route 25 Town")),
    team(118, QStringLiteral("Robonauts"), QStringLiteral("League City")),
};

} // namespace

class TstEventTeamList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void locationText_data()
    {
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("text");
        QTest::newRow("all three") << "Davis"
                                   << "CA"
                                   << "USA"
                                   << "Davis, CA, USA";
        // An empty part takes its comma with it, so no double or trailing separator is left.
        QTest::newRow("no state") << "Davis"
                                  << ""
                                  << "USA"
                                  << "Davis, USA";
        QTest::newRow("only country") << ""
                                      << ""
                                      << "Canada"
                                      << "Canada";
        QTest::newRow("none") << ""
                              << ""
                              << ""
                              << "";
    }
    void locationText()
    {
        QFETCH(QString, city);
        QFETCH(QString, state);
        QFETCH(QString, country);
        QFETCH(QString, text);
        EventTeam t;
        t.city = city;
        t.stateProv = state;
        t.country = country;
        QCOMPARE(eventteams::locationText(t), text);
    }

    // The query reaches the filter lower-cased, as the tab keeps it.
    void filterAndOrder_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("numbers");
        // An empty query keeps every team, the decoy included, and still sorts by number and not
        // by text: 118 comes after 7.
        QTest::newRow("no query: all, by number") << "" << QList<qint64>{3, 4, 7, 118, 254, 1251, 1678};
        QTest::newRow("digits anywhere, nickname, city; never state, country, full name, robot")
            << "25" << QList<qint64>{3, 4, 254, 1251};
        // The query is lower case but the nickname is not, so the filter has to ignore the case of
        // the field.
        QTest::newRow("nickname, any case") << "cheesy" << QList<qint64>{254};
        QTest::newRow("city") << "davis" << QList<qint64>{1678};
        // "sponsor" occurs only in the decoy's full name, so a hit here would mean that field is
        // being searched.
        QTest::newRow("full name ignored") << "sponsor" << QList<qint64>{};
        QTest::newRow("number prefix") << "11" << QList<qint64>{118};
    }
    void filterAndOrder()
    {
        QFETCH(QString, query);
        QFETCH(QList<qint64>, numbers);
        QCOMPARE(numbersOf(eventteams::filteredTeams(kTeams, query)), numbers);
    }

    void equalNumbersKeepTheirOrder()
    {
        // Both teams numbered 5 must keep their input order, b before a. A sort that is not
        // stable, or one that breaks ties by nickname, could put a first.
        const QList<EventTeam> teams{team(5, QStringLiteral("b")), team(2, QStringLiteral("x")),
                                     team(5, QStringLiteral("a"))};
        const QList<EventTeam> sorted = eventteams::filteredTeams(teams, QString());
        // Team 2 moves to the front, so the two equal numbers are at positions 1 and 2.
        QCOMPARE(sorted.at(1).nickname, QStringLiteral("b"));
        QCOMPARE(sorted.at(2).nickname, QStringLiteral("a"));
    }
};

QTEST_GUILESS_MAIN(TstEventTeamList)
#include "tst_event_team_list.moc"
