// A sync run's two report pulls, from the requests to both lists read into JSON objects, with
// 1,000, 5,000 and 20,000 reports in each list: against the stand-in, which announces each
// body's length, and against a server that sends both bodies chunked, without a length. Each
// server answers from a thread of its own, as a server in another process would. Only
// SyncService::pullReports is used, so the same source builds before and after (bench/compare.sh).
#include "bench_reports.h"
#include "core_main.h"
#include "server_thread.h"

#include "run_task.h"
#include "services/sync_service.h"
#include "stand_in_auth.h"
#include "stand_in_backend.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <benchmark/benchmark.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// {"reports": [...]} of `count` match reports as the server lists them.
QByteArray reportList(int count)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        const ScoutingReport report = bench::makeMatchReport(i);
        items.append(QJsonObject{{"report_id", report.id}, {"data", report.toJson()}});
    }
    return QJsonDocument(QJsonObject{{"reports", items}}).toJson(QJsonDocument::Compact);
}

// Answers every request with the same body, chunked, and closes the connection.
class ChunkedServer : public QObject {
public:
    explicit ChunkedServer(const QByteArray &body)
    {
        QByteArray chunked = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                             "Connection: close\r\n\r\n";
        for (qsizetype at = 0; at < body.size(); at += 16384) {
            const QByteArray piece = body.mid(at, 16384);
            chunked += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        answer_ = chunked + "0\r\n\r\n";
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_->nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const bool head = socket->readAll().contains("\r\n\r\n");
                    if (!head || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    socket->write(answer_);
                    socket->disconnectFromHost();
                });
            }
        });
        server_->listen(QHostAddress::LocalHost, 0);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_->serverPort())); }

private:
    QTcpServer *server_ = new QTcpServer(this); // a child, so it moves along to the server's thread
    QByteArray answer_;
};

void pullBoth(benchmark::State &state, SyncService &sync, SessionWork session)
{
    qint64 items = 0;
    for (auto _ : state) {
        const ReportSyncResult result =
            runTask(sync.pullReports(session, QStringLiteral("2026casj")), std::chrono::seconds(60));
        if (!result.matchReports || !result.pitReports) {
            state.SkipWithError("a pull failed");
            return;
        }
        items = result.matchReports->size() + result.pitReports->size();
    }
    state.counters["reports"] = double(items);
}

void BM_PullBothAnnounced(benchmark::State &state)
{
    AuthWorld w;
    w.seedTokens(QStringLiteral("u1"));
    SyncService sync(w.auth);
    const QByteArray body = reportList(int(state.range(0)));
    for (const char *path : {"/api/reports/match", "/api/reports/pit"})
        w.backend.setReply("GET", QString::fromLatin1(path), ScriptedReply::json(200, body));
    bench::ServerThread server(w.backend);
    pullBoth(state, sync, w.auth.sessionWork());
}

void BM_PullBothChunked(benchmark::State &state)
{
    AuthWorld w;
    w.seedTokens(QStringLiteral("u1"));
    SyncService sync(w.auth);
    ChunkedServer chunked(reportList(int(state.range(0))));
    ScopedApiBase base(chunked.url());
    bench::ServerThread server(chunked);
    pullBoth(state, sync, w.auth.sessionWork());
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
}

BENCHMARK(BM_PullBothAnnounced)->Apply(sizes);
BENCHMARK(BM_PullBothChunked)->Apply(sizes);

} // namespace

int main(int argc, char **argv) { return quorvel::bench::runCoreBenchmarks(argc, argv); }
