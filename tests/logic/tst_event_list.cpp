// The events tab's list: search, the six orders (the recommended one above all), and the live,
// past and running rules that differ by a day.
#include "logic/event_list.h"

#include <QTest>

using namespace quorvel;

namespace {

// Noon on 21 March 2026, local time.
const DateTime kNow = *DateTime::fromFields(2026, 3, 21, 12, 0, 0, 0, false);

// Days may be fractions, as in the row that ended eight hours ago, and may be negative for the
// past. One day is counted as 86400 seconds.
DateTime daysFromNow(double days) { return kNow.addSecs(qint64(days * 86400)); }

// The name defaults to the code, so tests that order by name can list codes as the expected
// result. A district passed as QString() is present but empty, which is not the same as the
// default of none.
EventData ev(const QString &code, double startDays, double endDays,
             const std::optional<QString> &district = std::nullopt, const QString &name = QString())
{
    EventData e;
    e.eventCode = code;
    e.name = name.isEmpty() ? code : name;
    e.startDate = daysFromNow(startDays);
    e.endDate = daysFromNow(endDays);
    e.districtCode = district;
    return e;
}

// Codes are unique within each test's list, so this order stands for the order of the events.
QStringList codesOf(const QList<EventData> &events)
{
    QStringList codes;
    for (const EventData &e : events)
        codes.append(e.eventCode);
    return codes;
}

// The query carries its own idea of now, fixed at kNow, so results do not depend on the day the
// tests run.
EventListQuery query(EventSort sort, const std::optional<QString> &selected = std::nullopt,
                     const QString &text = QString())
{
    return EventListQuery{text, sort, selected, kNow};
}

} // namespace

class TstEventList : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void menuAndChipLabels()
    {
        QStringList menu;
        QStringList chips;
        // Going through the menu order checks that order and both kinds of label at once. The
        // labels differ only in the spaces around the arrow of the two alphabetical entries.
        for (const EventSort sort : eventSortMenuOrder()) {
            menu.append(eventSortMenuLabel(sort));
            chips.append(eventSortChipLabel(sort));
        }
        QCOMPARE(menu, (QStringList{"Recommended", "Date \u2191", "Date \u2193", "A \u2192 Z", "Z \u2192 A", "Type"}));
        QCOMPARE(chips, (QStringList{"Recommended", "Date \u2191", "Date \u2193", "A\u2192Z", "Z\u2192A", "Type"}));
    }

    // Running (rank 0) includes both ends; live is strict at the start and lasts a day past the end.
    void liveRunningAndPast_data()
    {
        // The rows test the rank without a selected district, so only 0 for running and 2 for the
        // rest can appear here; the district rank has its own tests below.
        QTest::addColumn<EventData>("e");
        QTest::addColumn<int>("rank");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("past");
        QTest::newRow("inside") << ev("a", -1, 1) << 0 << true << false;
        // At the very start an event already ranks as running but is not yet live.
        QTest::newRow("starts now") << ev("a", 0, 2) << 0 << false << false;
        QTest::newRow("ends now") << ev("a", -2, 0) << 0 << true << false;
        // Eight hours past the end the event no longer ranks as running, yet it is still live and
        // not past.
        QTest::newRow("ended eight hours ago") << ev("a", -3, -8.0 / 24) << 2 << true << false;
        // Exactly one day after the end is neither live nor past, as both comparisons are strict
        // there.
        QTest::newRow("ended exactly a day ago") << ev("a", -3, -1) << 2 << false << false;
        QTest::newRow("ended two days ago") << ev("a", -4, -2) << 2 << false << true;
        QTest::newRow("future") << ev("a", 3, 5) << 2 << false << false;
        // An event without dates counts as past and never ranks as running.
        QTest::newRow("no dates") << EventData{} << 2 << false << true;
    }
    void liveRunningAndPast()
    {
        QFETCH(EventData, e);
        QFETCH(int, rank);
        QFETCH(bool, live);
        QFETCH(bool, past);
        QCOMPARE(recommendRank(e, kNow, std::nullopt), rank);
        QCOMPARE(isEventLive(e, kNow), live);
        QCOMPARE(isEventPast(e, kNow), past);
    }

    // The running event first; then the selected event's district, nearest start first on
    // either side of now; then the rest by the same distance.
    void recommendedOrder()
    {
        // The start offsets give the distances. Among the running events ne-running is 0 days away
        // and running 1, and they lead whatever their district. NE then follows with 5, 10 and 20
        // days, and the rest with 2, 9 and 40, so near comes after ne-selected although it starts
        // sooner.
        const QList<EventData> events{
            ev("far", 40, 42),
            ev("ne-later", 10, 12, QStringLiteral("NE")),
            ev("near", 2, 4, QStringLiteral("CHS")),
            ev("ne-selected", -20, -18, QStringLiteral("NE")),
            ev("running", -1, 1, QStringLiteral("FIM")),
            ev("ne-before", -5, -3, QStringLiteral("NE")),
            ev("ne-running", 0, 2, QStringLiteral("NE")),
            ev("past", -9, -7),
        };
        QCOMPARE(codesOf(sortedEvents(events, query(EventSort::recommended, QStringLiteral("ne-selected")))),
                 (QStringList{"ne-running", "running", "ne-before", "ne-later", "ne-selected", "near", "past", "far"}));

        // Without a selection, or with one from another season, nobody ranks by district.
        const QStringList byDistance{"ne-running", "running",  "near",        "ne-before",
                                     "past",       "ne-later", "ne-selected", "far"};
        // With no district group, everything after the two running events is one sequence by
        // distance: 2, 5, 9, 10, 20 and 40 days.
        QCOMPARE(codesOf(sortedEvents(events, query(EventSort::recommended))), byDistance);
        // A selected code that is not in the list gives no district, and the order is the same as
        // with no selection.
        QCOMPARE(codesOf(sortedEvents(events, query(EventSort::recommended, QStringLiteral("2025xx")))), byDistance);
    }

    // The district comes from the whole season, even when the search hides the selected event;
    // a selected event with an empty district code groups nothing.
    void districtComesFromTheWholeSeason()
    {
        // The search for "regional" removes sel, but NE must still be read from it. That is why
        // ne2, 20 days away, comes before gen, which is only 1 day away.
        const QList<EventData> events{ev("gen", 1, 2, std::nullopt, QStringLiteral("Regional")),
                                      ev("sel", 30, 31, QStringLiteral("NE"), QStringLiteral("Selected")),
                                      ev("ne2", 20, 21, QStringLiteral("NE"), QStringLiteral("Regional NE"))};
        QCOMPARE(codesOf(sortedEvents(
                     events, query(EventSort::recommended, QStringLiteral("sel"), QStringLiteral("regional")))),
                 (QStringList{"ne2", "gen"}));

        // Both sel and x have an empty district. If empty codes matched each other, x would move
        // ahead of gen; instead plain distance decides, with 1, 20 and 30 days.
        const QList<EventData> blank{ev("gen", 1, 2), ev("sel", 30, 31, QString()), ev("x", 20, 21, QString())};
        QCOMPARE(codesOf(sortedEvents(blank, query(EventSort::recommended, QStringLiteral("sel")))),
                 (QStringList{"gen", "x", "sel"}));
    }

    void plainOrders_data()
    {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QStringList>("expected");
        // Upper-case letters have lower character codes than lower-case ones, so Zeta comes before
        // alpha. A name that is the start of another, as beta is of beta2, comes first.
        QTest::newRow("A-Z by character code") << int(EventSort::az) << QStringList{"Zeta", "alpha", "beta", "beta2"};
        QTest::newRow("Z-A") << int(EventSort::za) << QStringList{"beta2", "beta", "alpha", "Zeta"};
        // The starts are -8, -3, 5 and 9 days, and past events are ordered along with future ones.
        QTest::newRow("date up") << int(EventSort::dateAsc) << QStringList{"beta", "beta2", "alpha", "Zeta"};
        QTest::newRow("date down") << int(EventSort::dateDesc) << QStringList{"Zeta", "alpha", "beta2", "beta"};
        // Types go alphabetically: Championship, District, Regional. The two Regionals are then
        // ordered by start, beta at -8 before alpha at 5.
        QTest::newRow("type then start") << int(EventSort::type) << QStringList{"beta2", "Zeta", "beta", "alpha"};
    }
    void plainOrders()
    {
        QFETCH(int, sort);
        QFETCH(QStringList, expected);
        QList<EventData> events{ev("alpha", 5, 6), ev("Zeta", 9, 10), ev("beta", -8, -7), ev("beta2", -3, -2)};
        events[0].type = QStringLiteral("Regional");
        events[1].type = QStringLiteral("District");
        events[2].type = QStringLiteral("Regional");
        events[3].type = QStringLiteral("Championship");
        QCOMPARE(codesOf(sortedEvents(events, query(EventSort(sort)))), expected);
    }

    // The lower-cased query is looked for in the lower-cased name, code and location, as given.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // The expected lists are in date order, because the slot sorts by ascending start after
        // filtering.
        QTest::newRow("empty keeps all") << QString() << QStringList{"2026nhgr", "2026nect", "2026gaal", "2026casj"};
        // Each hit comes from a different field: the name "NE District", the code 2026nect and the
        // location Kennesaw.
        QTest::newRow("ne in name, code or location")
            << QStringLiteral("ne") << QStringList{"2026nhgr", "2026nect", "2026gaal"};
        QTest::newRow("code") << QStringLiteral("casj") << QStringList{"2026casj"};
        // The trailing space is part of the search, and no name, code or location contains "casj"
        // followed by one.
        QTest::newRow("not trimmed") << QStringLiteral("casj ") << QStringList{};
        QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList{};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        auto at = [](const QString &code, double start, const QString &name, const QString &location) {
            EventData e = ev(code, start, start + 2, std::nullopt, name);
            e.location = location;
            return e;
        };
        // The events are stored latest first, the reverse of the expected order, so a list
        // returned unsorted would fail.
        const QList<EventData> events{at("2026casj", 7, "Silicon Valley Regional", "San Jose, CA"),
                                      at("2026gaal", 5, "Peachtree Regional", "Kennesaw, GA"),
                                      at("2026nect", 3, "Hartford", "Hartford, CT"),
                                      at("2026nhgr", 1, "NE District Granite State", "Salem, NH")};
        QCOMPARE(codesOf(sortedEvents(events, query(EventSort::dateAsc, std::nullopt, text))), expected);
    }

    // The given season comes first, followed by the five before it.
    void seasons() { QCOMPARE(offeredSeasons(2026), (QList<int>{2026, 2025, 2024, 2023, 2022, 2021})); }
};

QTEST_MAIN(TstEventList)
#include "tst_event_list.moc"
