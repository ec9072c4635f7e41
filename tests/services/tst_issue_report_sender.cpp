// Issue reports: the document, the plain request (no Authorization header), and which answers
// count as sent.
#include "run_task.h"
#include "services/issue_report_sender.h"
#include "stand_in_backend.h"
#include "test_clock.h"

#include "backend_sim/maker_site.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Keeps the wait for a silent host at 200 ms; it applies only while a ScopedTimings holds it.
Timings shortTimings()
{
    Timings t;
    t.issueReportTimeout = std::chrono::milliseconds(200);
    return t;
}

TeamData team()
{
    TeamData t;
    t.name = QStringLiteral("Stand-in Robotics");
    t.teamNumber = QStringLiteral("9999");
    t.teamCode = QStringLiteral("JOIN99");
    return t;
}

} // namespace

class TstIssueReportSender : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theDocument()
    {
        // Fixes the time written to reported_at. Nothing advances the clock, so it stays at its
        // start, 2026-01-01T00:00:00.000Z.
        ScopedTestClock clock;
        // A report from someone without an account or team. Only the ends of the description are
        // trimmed; the line break inside it is kept.
        IssueReport guest{"Network Issue", "  Sync stalls\nafter lunch \n", "", std::nullopt, std::nullopt};
        const QJsonObject g = QJsonDocument::fromJson(issueReportBody(guest)).object();
        QCOMPARE(g.value("issue_type").toString(), QStringLiteral("Network Issue"));
        QCOMPARE(g.value("description").toString(), QStringLiteral("Sync stalls\nafter lunch"));
        QCOMPARE(g.value("reported_at").toString(), QStringLiteral("2026-01-01T00:00:00.000Z"));
        const QJsonObject by = g.value("reported_by").toObject();
        // The whole object is compared, so an additional field would fail too. A missing uuid and
        // team get placeholder texts, while an empty name stays empty.
        QCOMPARE(by, (QJsonObject{{"name", ""}, {"uuid", "unknown"}, {"team", "No team"}, {"team_code", "N/A"}}));

        IssueReport member{"Feature Request", "More charts", "Ann", QString("u1"), team()};
        const QJsonObject m = QJsonDocument::fromJson(issueReportBody(member)).object().value("reported_by").toObject();
        QCOMPARE(m, (QJsonObject{{"name", "Ann"},
                                 {"uuid", "u1"},
                                 {"team", "Stand-in Robotics (#9999)"},
                                 {"team_code", "JOIN99"}}));
        // Compared as a list, so the order of the labels is fixed as well as their wording.
        QCOMPARE(issueTypeLabels(), QStringList({"Aesthetic Issue", "Scouting Issue", "Network Issue",
                                                 "Other Functionality Issue", "Feature Request"}));
    }

    void sentToTheHostWithoutCredentials()
    {
        StandInBackend backend;
        QVERIFY(backend.start());
        IssueReportSender sender(backend.baseUrl());
        QVERIFY(runTask(sender.send({"Scouting Issue", "Form froze", "Ann", QString("u1"), team()})));
        const auto posted = backend.requestsTo("POST", "/issue-reports");
        QCOMPARE(posted.size(), 1);
        QVERIFY(!posted.first().hasHeader("Authorization"));
        QCOMPARE(posted.first().header("Content-Type"), QByteArray("application/json"));
        // Looks at what the simulated site recorded, which shows that the posted document could
        // also be read at the other end.
        QCOMPARE(backend.sim().makerSite().issueReports().size(), 1);
        QCOMPARE(backend.sim().makerSite().issueReports().first().value("description").toString(),
                 QStringLiteral("Form froze"));
    }

    void onlyA2xxCounts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sent");
        QTest::newRow("201") << 201 << true;
        QTest::newRow("204") << 204 << true;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("500") << 500 << false;
    }
    void onlyA2xxCounts()
    {
        QFETCH(int, status);
        QFETCH(bool, sent);
        StandInBackend backend;
        QVERIFY(backend.start());
        // The body is the same in each row, so the status alone decides the result.
        backend.setReply("POST", "/issue-reports", sim::Reply::json(status, QByteArray("{}")));
        IssueReportSender sender(backend.baseUrl());
        QCOMPARE(runTask(sender.send({"Aesthetic Issue", "x", "", std::nullopt, std::nullopt})), sent);
    }

    void aSilentOrAbsentHostFailsWithinTheBound()
    {
        // Has to be in force before the send starts, otherwise the silent host would be waited for
        // at the normal timeout.
        ScopedTimings timings(shortTimings());
        SilentPeer silent;
        QVERIFY(silent.start());
        IssueReportSender hanging(silent.baseUrl());
        // The three seconds are an outer guard for the test. The sender's own 200 ms bound should
        // end the wait long before.
        QVERIFY(!runTask(hanging.send({"Aesthetic Issue", "x", "", std::nullopt, std::nullopt}), std::chrono::seconds(3)));

        QTcpServer closed;
        // Port 0 lets the system choose a free port. The number is read while the server listens
        // and the server is then closed, so a connection to it is refused rather than left
        // hanging.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QUrl gone(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
        closed.close();
        IssueReportSender refused(gone);
        QVERIFY(!runTask(refused.send({"Aesthetic Issue", "x", "", std::nullopt, std::nullopt})));
    }

    void onlyHttpsOrLoopback()
    {
        // The scheme is judged when the endpoint is built: plain http to a host other than
        // loopback gives an invalid address.
        QVERIFY(!IssueReportSender(QUrl("http://issues.example.org")).endpoint().isValid());
        // The base ends in a slash and the path begins with one; the result must hold only one
        // between them.
        QCOMPARE(IssueReportSender(QUrl("https://issues.example.org/")).endpoint(),
                 QUrl("https://issues.example.org/issue-reports"));
        // With an invalid endpoint send still returns a task, which yields false like any other
        // failure, so callers need no separate check.
        QVERIFY(!runTask(IssueReportSender(QUrl("http://issues.example.org"))
                             .send({"Aesthetic Issue", "x", "", std::nullopt, std::nullopt})));
    }
};

QTEST_GUILESS_MAIN(TstIssueReportSender)
#include "tst_issue_report_sender.moc"
