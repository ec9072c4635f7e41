// The outbox on its own, against a fake sender: which answers keep an operation, the folding
// rules, the order of sending, one flush at a time, the stored form, and fetched lists.
#include "core/report_outbox.h"

#include "base/json_read.h"
#include "log_capture.h"
#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"
#include "run_task.h"
#include "test_clock.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr ReportKind match = ReportKind::match;
constexpr ReportKind pit = ReportKind::pit;
constexpr ReportChange create = ReportChange::create;
constexpr ReportChange update = ReportChange::update;
constexpr ReportChange deletion = ReportChange::remove;

// Stands in for the server: records what it was sent and answers as scripted per "kind:id" or
// per id (accepted by default), after a delay when one is set.
struct FakeServer {
    QList<PendingReportOp> sent;
    QHash<QString, ReportOpResult> answers;
    std::chrono::milliseconds delay{0};
};

QCoro::Task<ReportOpResult> answer(FakeServer *server, PendingReportOp op)
{
    server->sent.append(op);
    if (server->delay.count() > 0)
        co_await QCoro::sleepFor(server->delay);
    const QString key = reportKindName(op.kind) + QLatin1Char(':') + op.id;
    co_return server->answers.value(key, server->answers.value(op.id, ReportOpResult{true, 201, std::nullopt}));
}

ReportOpResult status(int code) { return ReportOpResult{code >= 200 && code <= 299, code, std::nullopt}; }
ReportOpResult noReply() { return ReportOpResult{}; }

// An outbox over a fake server, with what it last wrote.
struct OutboxWorld {
    FakeServer server;
    QStringList written;
    QList<ListChange> changes;    // what each write said it changed
    QList<qsizetype> sentAtWrite; // how many operations the server had been sent at each write
    ReportOutbox outbox{[this](SessionWork, PendingReportOp op) { return answer(&server, std::move(op)); },
                        [this](const QList<QByteArray> &elements, ListChange change) {
                            written.append(QString::fromUtf8("[" + elements.join(',') + "]"));
                            changes.append(change);
                            sentAtWrite.append(server.sent.size());
                        }};

    void flush() { runTask(QCoro::Task<void>(flushTask())); }
    QCoro::Task<void> flushTask() { co_await outbox.flush(); }
    QStringList sentIds() const
    {
        QStringList ids;
        for (const PendingReportOp &op : server.sent)
            ids.append(reportChangeName(op.change) + QLatin1Char(' ') + op.id);
        return ids;
    }
    QStringList pendingIds() const
    {
        QStringList ids;
        for (const PendingReportOp &op : outbox.pending())
            ids.append(reportChangeName(op.change) + QLatin1Char(' ') + op.id);
        return ids;
    }
};

PendingReportOp op(ReportKind kind, ReportChange change, const QString &id, const QString &notes = QString())
{
    QJsonObject body;
    if (change != ReportChange::remove)
        body = QJsonObject{{"id", id}, {"notes", notes}};
    return PendingReportOp{kind, change, id, body};
}

// The outbox as the controller stored it before its operations were typed.
const char *kEarlierOutbox =
    R"([{"body":{"id":"r1","notes":"late","team_code":null},"id":"r1","kind":"match","op":"create"},)"
    R"({"body":{"id":"p1","teamNumber":"1678","team_code":"JOIN99"},"id":"p1","kind":"pit","op":"update"},)"
    R"({"body":{},"id":"r2","kind":"match","op":"delete"}])";

template<typename Report>
Report report(const QString &id, const QString &notes)
{
    Report r;
    r.id = id;
    r.notes = notes;
    return r;
}

template<typename Report>
QStringList described(const QList<Report> &reports)
{
    QStringList out;
    for (const Report &r : reports)
        out.append(r.id + QLatin1Char('=') + r.notes);
    return out;
}

} // namespace

class TstReportOutbox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only what a retry can cure keeps an operation waiting; a definite refusal ends it.
    void retryTable_data()
    {
        QTest::addColumn<int>("answer"); // 0: no reply
        QTest::addColumn<bool>("kept");
        QTest::newRow("no reply") << 0 << true;
        QTest::newRow("401 after the renewal") << 401 << true;
        QTest::newRow("408") << 408 << true;
        QTest::newRow("429") << 429 << true;
        QTest::newRow("500") << 500 << true;
        QTest::newRow("503") << 503 << true;
        QTest::newRow("599") << 599 << true;
        QTest::newRow("400") << 400 << false;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("422") << 422 << false;
        QTest::newRow("201 accepted") << 201 << false;
    }
    void retryTable()
    {
        QFETCH(int, answer);
        QFETCH(bool, kept);
        OutboxWorld w;
        w.server.answers.insert("r1", answer == 0 ? noReply() : status(answer));
        LogCapture log;
        w.outbox.queue({op(match, update, "r1", "v1")}, false);
        QCOMPARE(w.written.last(),
                 QString::fromUtf8(
                     QJsonDocument(QJsonArray{op(match, update, "r1", "v1").toJson()}).toJson(QJsonDocument::Compact)));
        w.flush();

        QCOMPARE(w.sentIds(), QStringList{"update r1"});
        QCOMPARE(w.outbox.pending().size(), kept ? 1 : 0);
        QCOMPARE(w.written.last(), kept ? w.written.first() : QString("[]"));
        const QString refusal = QString("AppController: the server refused the match update of report r1 (status %1); "
                                        "it is not sent again")
                                    .arg(answer);
        QCOMPARE(log.contains(refusal), !kept && answer >= 400);
        if (kept) { // and it is sent again by the next flush once the back-off wait is over
            w.server.answers.clear();
            w.outbox.resetBackoff();
            w.flush();
            QCOMPARE(w.sentIds(), QStringList({"update r1", "update r1"}));
            QVERIFY(w.outbox.isEmpty());
        }
    }

    // Oldest first; a waiting report holds its own later changes back, not those of others.
    // What waits is counted by report, by its latest change: new content apart from deletions
    // (a report edited and then deleted counts as a deletion only).
    void unsentCountsDeletionsApart()
    {
        OutboxWorld w;
        w.outbox.queue({op(match, create, "a"), op(match, update, "b"), op(match, ReportChange::remove, "b"),
                        op(ReportKind::pit, ReportChange::remove, "c"), op(match, update, "a")},
                       false);
        QCOMPARE(w.outbox.unsentReports(), (UnsentReports{1, 0, 2}));
    }

    void sendsOldestFirstAndHoldsBehindAWaitingChange()
    {
        OutboxWorld w;
        w.server.answers.insert("match:r1", status(503));
        w.outbox.queue(
            {op(match, deletion, "r1"), op(match, create, "r1"), op(pit, create, "r1"), op(match, create, "r2")},
            false);
        w.flush();
        QCOMPARE(w.sentIds(), QStringList({"delete r1", "create r1", "create r2"})); // the pit r1 is another report
        QCOMPARE(w.server.sent.at(1).kind, pit);
        QCOMPARE(w.pendingIds(), QStringList({"delete r1", "create r1"}));
    }

    void noReplyStopsTheFlushAndFailuresAreCapped()
    {
        OutboxWorld w;
        w.server.answers.insert("r1", noReply());
        w.outbox.queue({op(match, create, "r1"), op(match, create, "r2")}, false);
        w.flush();
        QCOMPARE(w.sentIds(), QStringList{"create r1"});
        QCOMPARE(w.outbox.pending().size(), 2);

        // A server in trouble gets at most 25 failing requests from one flush.
        OutboxWorld busy;
        QList<PendingReportOp> ops;
        for (int i = 0; i < 30; ++i) {
            const QString id = QString("r%1").arg(i);
            busy.server.answers.insert(id, status(500));
            ops.append(op(pit, create, id));
        }
        busy.outbox.queue(ops, false);
        busy.flush();
        QCOMPARE(busy.server.sent.size(), 25);
        QCOMPARE(busy.outbox.pending().size(), 30);
    }

    // After a curable failure the outbox waits (doubling to the cap) before it sends again; a
    // flush asked for meanwhile sends nothing; an accepted change ends the wait.
    void backsOffAfterACurableFailure()
    {
        Timings t;
        t.outboxBackoffFirst = std::chrono::milliseconds(100);
        t.outboxBackoffMax = std::chrono::milliseconds(400);
        ScopedTimings timings(t);
        OutboxWorld w;
        w.server.answers.insert("r1", status(503));
        w.outbox.queue({op(match, create, "r1")}, false);
        w.flush();
        QCOMPARE(w.server.sent.size(), 1);
        QVERIFY(w.outbox.isBackingOff());
        QCOMPARE(w.outbox.backoff(), std::chrono::milliseconds(100));

        w.server.answers.insert("r2", status(503));
        w.outbox.queue({op(match, create, "r2")}); // stored, not sent during the wait
        w.flush();
        QCOMPARE(w.server.sent.size(), 1);
        QCOMPARE(w.outbox.pending().size(), 2);

        // Each step sends the queue once.
        for (const auto &[sent, next] : {std::pair{3, 200}, std::pair{5, 400}, std::pair{7, 400}}) {
            QTRY_COMPARE_WITH_TIMEOUT(w.server.sent.size(), sent, 2000);
            QTRY_VERIFY(!w.outbox.isFlushing());
            QCOMPARE(w.outbox.backoff(), std::chrono::milliseconds(next));
        }
        QCOMPARE(w.pendingIds(), QStringList({"create r1", "create r2"}));

        w.server.answers.clear();
        w.outbox.resetBackoff(); // a manual sync
        QVERIFY(!w.outbox.isBackingOff());
        w.flush();
        QVERIFY(w.outbox.isEmpty());
        QCOMPARE(w.outbox.backoff(), std::chrono::milliseconds(0));
    }

    void laterChangesFold()
    {
        OutboxWorld w;
        w.outbox.queue({op(match, create, "a", "v1"), op(match, update, "b", "v1"), op(match, deletion, "c")}, false);
        // Onto a waiting create or update: only the newer body; after a deletion: a change of its own.
        w.outbox.queue({op(match, update, "a", "v2"), op(match, update, "b", "v2"), op(match, update, "c", "v2")},
                       false);
        QCOMPARE(w.pendingIds(), QStringList({"create a", "update b", "delete c", "update c"}));
        QCOMPARE(w.outbox.pending().at(0).body.value("notes").toString(), QString("v2"));
        QCOMPARE(w.outbox.pending().at(1).body.value("notes").toString(), QString("v2"));

        // A deletion drops the waiting changes of that report (not of the same id in the other
        // list) and is itself sent.
        w.outbox.queue({op(pit, create, "a")}, false);
        w.outbox.queue({op(match, deletion, "a")}, false);
        QCOMPARE(w.pendingIds(), QStringList({"update b", "delete c", "update c", "create a", "delete a"}));
        QCOMPARE(w.outbox.pending().at(3).kind, pit);

        // Once per change of the queue; the deletion that dropped a waiting create twice, with
        // the deletion stored before the create left.
        QCOMPARE(w.written.size(), 5);
        QVERIFY(w.written.at(3).contains(R"("id":"a","kind":"match","op":"create")"));
        QVERIFY(w.written.at(3).contains(R"("id":"a","kind":"match","op":"delete")"));
        QVERIFY(!w.written.at(4).contains(R"("id":"a","kind":"match","op":"create")"));
    }

    // Deletions a caller sends itself: stored at once (the waiting changes of their reports go),
    // kept out of fetched lists, never sent by a flush, and ended by the caller's answer: done
    // (noted as a change), refused (gone, nothing recorded) or later (the outbox sends it now).
    // An answer after a clear changes nothing.
    void claimedDeletionsWaitForTheirCaller()
    {
        OutboxWorld w;
        w.outbox.queue({op(match, create, "a"), op(match, update, "b")}, false);
        const quint64 before = w.outbox.changeMark();
        w.outbox.queueClaimed({op(match, deletion, "b"), op(match, deletion, "c"), op(match, deletion, "d")});
        QCOMPARE(w.pendingIds(), QStringList({"create a", "delete b", "delete c", "delete d"}));
        QVERIFY(w.written.last().contains(R"("id":"d","kind":"match","op":"delete")"));
        QCOMPARE(w.outbox.keptIds(match), QStringList({"a", "b", "c", "d"}));
        w.flush();
        QCOMPARE(w.sentIds(), QStringList{"create a"});

        const quint64 answered = w.outbox.changeMark();
        w.outbox.settleClaimed(match, "b", ReportOutbox::ClaimAnswer::done);
        w.outbox.settleClaimed(match, "c", ReportOutbox::ClaimAnswer::refused);
        QCOMPARE(w.changes.last().kind, ListChange::Kind::removed);
        QCOMPARE(w.outbox.changedSince(match, answered), QStringList{"b"});
        QVERIFY(w.outbox.refused().isEmpty());
        QCOMPARE(w.pendingIds(), QStringList{"delete d"});
        QCOMPARE(w.outbox.changedSince(match, before).size(), 4);

        w.outbox.settleClaimed(match, "d", ReportOutbox::ClaimAnswer::later);
        w.flush();
        QCOMPARE(w.sentIds(), QStringList({"create a", "delete d"}));
        QVERIFY(w.outbox.isEmpty());

        w.outbox.queueClaimed({op(match, deletion, "e")});
        w.outbox.clear();
        const qsizetype writes = w.written.size();
        w.outbox.settleClaimed(match, "e", ReportOutbox::ClaimAnswer::done);
        QCOMPARE(w.written.size(), writes);
        QCOMPARE(w.outbox.changedSince(match, 0), QStringList());
    }

    // Each answer takes its operation out of the stored queue at once, written as that one
    // removal: a restart at any moment sends again only what the server has not answered.
    void answeredOperationsLeaveTheStoreAtOnce()
    {
        OutboxWorld w;
        w.server.answers.insert("2", status(503)); // held: its later change waits behind it
        QList<PendingReportOp> ops;
        for (int i = 0; i < 6; ++i)
            ops.append(op(match, create, QString::number(i)));
        w.outbox.queue(ops, false);
        const qsizetype queued = w.written.size();
        w.flush();
        QCOMPARE(w.pendingIds(), QStringList{"create 2"});
        QCOMPARE(w.written.size() - queued, 5);
        for (qsizetype i = queued; i < w.written.size(); ++i) {
            QCOMPARE(w.changes.at(i).kind, ListChange::Kind::removed);
            // Stored: exactly the operations not answered when it was written.
            QStringList stored;
            for (const QJsonValue &value : QJsonDocument::fromJson(w.written.at(i).toUtf8()).array())
                stored.append(value["id"].toString());
            QStringList unanswered{"2"};
            for (qsizetype k = w.sentAtWrite.at(i); k < 6; ++k)
                unanswered.append(QString::number(k));
            unanswered.removeDuplicates();
            std::sort(unanswered.begin(), unanswered.end());
            QCOMPARE(stored, unanswered);
        }
    }

    // A refused new report is kept (its local version wins over a pull); a refused change to a
    // report the server holds is not: the pull brings the server's version back, which ends it.
    // A deletion answered 404 is done.
    void refusedNewReportsAndRefusedChanges()
    {
        OutboxWorld w;
        w.server.answers.insert("a", status(422));
        w.server.answers.insert("b", status(403));
        w.server.answers.insert("c", status(403));
        w.server.answers.insert("d", status(404));
        QList<PendingReportOp> told;
        QObject::connect(&w.outbox, &ReportOutbox::reportRefused, &w.outbox,
                         [&told](const PendingReportOp &refused, const QString &) { told.append(refused); });
        PendingReportOp deletion = op(match, ReportChange::remove, "c");
        deletion.body = QJsonObject{{"teamNumber", "1893"}};
        LogCapture log;
        w.outbox.queue({op(match, create, "a"), op(match, update, "b"), deletion, op(match, ReportChange::remove, "d")},
                       false);
        w.flush();

        QVERIFY(w.outbox.isEmpty());
        QCOMPARE(told.size(), 3);
        QCOMPARE(told.at(2).body.value("teamNumber").toString(), QString("1893"));
        QVERIFY(!log.contains("report d"));
        QCOMPARE(w.outbox.keptIds(match), QStringList{"a"});
        QCOMPARE(w.outbox.refusedChanges(match), QStringList({"b", "c"}));
        QCOMPARE(w.outbox.refusedReason(match, "b"), std::optional<QString>("status 403"));
        QCOMPARE(w.outbox.unsentReports(), (UnsentReports{0, 1}));

        const QList<ScoutingReport> fetched{report<ScoutingReport>("b", "server"),
                                            report<ScoutingReport>("c", "server")};
        const QList<ScoutingReport> local{report<ScoutingReport>("a", "local"), report<ScoutingReport>("b", "refused")};
        QCOMPARE(described(w.outbox.withWaiting(fetched, local)), QStringList({"b=server", "c=server", "a=local"}));
        w.outbox.releaseRefusedChanges(match, {"b", "c"});
        QCOMPARE(w.outbox.refusedChanges(match), QStringList());
        QCOMPARE(w.outbox.refusedReason(match, "a"), std::optional<QString>("status 422"));
    }

    // Changes and answers after a mark are named until a pull begun after them forgets them; a
    // refusal is not an answer the server's lists hold.
    void changesAfterAMark()
    {
        OutboxWorld w;
        w.server.answers.insert("r", status(403));
        const quint64 before = w.outbox.changeMark();
        w.outbox.queue({op(match, update, "a"), op(pit, create, "p")}, false);
        const quint64 queued = w.outbox.changeMark();
        QCOMPARE(w.outbox.changedSince(match, before), QStringList{"a"});
        QCOMPARE(w.outbox.changedSince(pit, before), QStringList{"p"});
        QCOMPARE(w.outbox.changedSince(match, queued), QStringList());
        w.outbox.queue({op(match, update, "r")}, false);
        const quint64 sent = w.outbox.changeMark();
        w.flush(); // "a" and "p" answered after the mark, "r" refused
        QCOMPARE(w.outbox.changedSince(match, sent), QStringList{"a"});
        QCOMPARE(w.outbox.changedSince(pit, sent), QStringList{"p"});
        w.outbox.forgetChangesUpTo(w.outbox.changeMark());
        QCOMPARE(w.outbox.changedSince(match, 0), QStringList());
    }

    // The operation on its way is neither folded into nor dropped; callers share one flush.
    void operationOnItsWayIsLeftAlone()
    {
        OutboxWorld w;
        w.server.delay = std::chrono::milliseconds(100);
        w.outbox.queue({op(match, create, "a", "v1")});
        QVERIFY(w.outbox.isFlushing());
        QTRY_COMPARE(w.server.sent.size(), 1);
        w.outbox.queue({op(match, update, "a", "v2")});
        w.outbox.queueClaimed({op(match, deletion, "a")});
        QCOMPARE(w.pendingIds(), QStringList({"create a", "delete a"}));
        w.outbox.settleClaimed(match, "a", ReportOutbox::ClaimAnswer::done);
        QCOMPARE(w.pendingIds(), QStringList({"create a"}));
        w.outbox.queue({op(match, update, "a", "v3")});
        QCOMPARE(w.pendingIds(), QStringList({"create a", "update a"}));

        QFuture<void> first = w.outbox.flush();
        QFuture<void> second = w.outbox.flush();
        QTRY_VERIFY(!w.outbox.isFlushing());
        QVERIFY(first.isFinished() && second.isFinished());
        QCOMPARE(w.sentIds(), QStringList({"create a", "update a"}));
        QCOMPARE(w.server.sent.last().body.value("notes").toString(), QString("v3"));
        QVERIFY(w.outbox.isEmpty());
        QCOMPARE(w.written.last(), QString("[]"));
    }

    // An answer for an operation that left the queue meanwhile (a sign-out cleared it) changes
    // nothing: no refusal is recorded or told, nothing is written, and it does not hold up what
    // the next account queues; a curable failure starts no wait for it either.
    void answerAfterClearChangesNothing_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("refused") << 422;
        QTest::newRow("accepted") << 201;
        QTest::newRow("server trouble") << 503;
    }
    void answerAfterClearChangesNothing()
    {
        QFETCH(int, code);
        OutboxWorld w;
        w.server.delay = std::chrono::milliseconds(50);
        w.server.answers.insert("a", status(code));
        int told = 0;
        QObject::connect(&w.outbox, &ReportOutbox::reportRefused, &w.outbox, [&told] { ++told; });
        w.outbox.queue({op(match, create, "a")});
        QTRY_COMPARE(w.server.sent.size(), 1);
        w.outbox.clear();
        const qsizetype writes = w.written.size();
        w.outbox.queue({op(pit, create, "next")}, false);
        QTRY_VERIFY(!w.outbox.isFlushing());

        QCOMPARE(told, 0);
        QVERIFY(w.outbox.refused().isEmpty());
        QCOMPARE(w.outbox.refusedReason(match, "a"), std::nullopt);
        QCOMPARE(w.outbox.unsentReports(), (UnsentReports{0, 0}));
        QCOMPARE(w.outbox.changedSince(match, 0), QStringList());
        QVERIFY(!w.outbox.isBackingOff());
        QCOMPARE(w.written.size(), writes + 2); // the next account's queue, then its answer
        QCOMPARE(w.sentIds(), QStringList({"create a", "create next"}));
    }

    // What was stored before the operations were typed reads, is written back the same, and sends.
    void earlierStoredFormReadsAndFlushes()
    {
        QList<PendingReportOp> stored;
        QStringList again;
        for (const QJsonValue &value : QJsonDocument::fromJson(kEarlierOutbox).array()) {
            stored.append(PendingReportOp::fromJson(value.toObject()));
            again.append(QString::fromUtf8(QJsonDocument(stored.last().toJson()).toJson(QJsonDocument::Compact)));
        }
        QCOMPARE(QStringLiteral("[") + again.join(QLatin1Char(',')) + QStringLiteral("]"), QString(kEarlierOutbox));

        OutboxWorld w;
        w.outbox.restore(stored);
        QVERIFY(w.written.isEmpty()); // reading writes nothing
        QCOMPARE(w.pendingIds(), QStringList({"create r1", "update p1", "delete r2"}));
        QCOMPARE(w.outbox.pending().at(1).kind, pit);
        QCOMPARE(w.outbox.pending().at(0).body.value("team_code"), QJsonValue(QJsonValue::Null));

        w.server.answers.insert("r1", status(503));
        w.flush();
        QCOMPARE(w.sentIds(), QStringList({"create r1", "update p1", "delete r2"}));
        QCOMPARE(w.written.last(), QStringLiteral("[") + again.first() + QStringLiteral("]"));
        w.server.answers.clear();
        w.outbox.resetBackoff();
        w.flush();
        QVERIFY(w.outbox.isEmpty());
        QCOMPARE(w.written.last(), QString("[]"));
    }

    // The stored names, and the operations no outbox can hold.
    void storedNames()
    {
        for (ReportKind kind : {match, pit})
            QCOMPARE(reportKindFromName(reportKindName(kind)), std::optional<ReportKind>(kind));
        for (ReportChange change : {create, update, deletion})
            QCOMPARE(reportChangeFromName(reportChangeName(change)), std::optional<ReportChange>(change));
        QCOMPARE(QStringList({reportKindName(match), reportKindName(pit)}), QStringList({"match", "pit"}));
        QCOMPARE(QStringList({reportChangeName(create), reportChangeName(update), reportChangeName(deletion)}),
                 QStringList({"create", "update", "delete"}));
        for (const auto &[kind, change] : {std::pair{"match", "upsert"}, std::pair{"robot", "create"}}) {
            const QJsonObject json{{"kind", kind}, {"op", change}, {"id", "r1"}, {"body", QJsonObject{}}};
            QVERIFY_THROWS_EXCEPTION(JsonReadError, PendingReportOp::fromJson(json));
        }
        const QJsonObject badBody{{"kind", "pit"}, {"op", "update"}, {"id", "r1"}, {"body", 5}};
        QVERIFY_THROWS_EXCEPTION(JsonReadError, PendingReportOp::fromJson(badBody));
        QCOMPARE(PendingReportOp::fromJson({{"kind", "pit"}, {"op", "delete"}, {"id", "r1"}}),
                 (PendingReportOp{pit, deletion, "r1", {}}));
    }

    // A fetched list keeps the local version of every waiting report, and no report deleted here.
    void fetchedListsKeepWaitingChanges()
    {
        OutboxWorld w;
        w.server.answers.insert("m1", noReply());
        w.outbox.queue(
            {op(match, update, "m1"), op(match, create, "m3"), op(match, deletion, "m4"), op(pit, update, "m2")},
            false);
        const QList<ScoutingReport> local{report<ScoutingReport>("m1", "local"), report<ScoutingReport>("m3", "local"),
                                          report<ScoutingReport>("m2", "local")};
        const QList<ScoutingReport> fetched{
            report<ScoutingReport>("m0", "server"), report<ScoutingReport>("m1", "server"),
            report<ScoutingReport>("m2", "server"), report<ScoutingReport>("m4", "server")};
        QCOMPARE(described(w.outbox.withWaiting(fetched, local)),
                 QStringList({"m0=server", "m1=local", "m2=server", "m3=local"}));

        const QList<PitScoutingReport> pitFetched{report<PitScoutingReport>("m2", "server")};
        const QList<PitScoutingReport> pitLocal{report<PitScoutingReport>("m2", "local")};
        QCOMPARE(described(w.outbox.withWaiting(pitFetched, pitLocal)), QStringList({"m2=local"}));
        QCOMPARE(w.outbox.waitingIds(match), QStringList({"m1", "m3", "m4"}));

        w.flush(); // m1 gets no reply: nothing else goes either
        QCOMPARE(described(w.outbox.withWaiting(fetched, local)),
                 QStringList({"m0=server", "m1=local", "m2=server", "m3=local"}));
    }
};

QTEST_GUILESS_MAIN(TstReportOutbox)
#include "tst_report_outbox.moc"
