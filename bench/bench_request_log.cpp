// What the request log costs the GUI thread for one reply: the authenticated client records every
// exchange with its body (cut to 2,000 characters), and a season's report pull answers megabytes.
// The reply as text, decoded and masked whole (as it was logged), beside the reply as received,
// of which only the kept head is decoded and masked.
#include "core_main.h"
#include "bench_reports.h"
#include "services/network_logger.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

QByteArray pullReply(int count)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        const ScoutingReport r = bench::makeMatchReport(i);
        items.append(QJsonObject{{QStringLiteral("report_id"), r.id}, {QStringLiteral("data"), r.toJson()}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("reports"), items}}).toJson(QJsonDocument::Compact);
}

void recordPull(benchmark::State &state, bool asText)
{
    const QByteArray body = pullReply(int(state.range(0)));
    const QMap<QString, QString> headers{{QStringLiteral("content-type"), QStringLiteral("application/json")}};
    const QUrl url(QStringLiteral("http://127.0.0.1/api/reports/match"));
    NetworkLogger logger;
    for (auto _ : state) {
        const QString id = logger.beginRequest(QStringLiteral("GET"), url, {}, QString());
        if (asText)
            logger.completeRequest(id, 200, headers, QString::fromUtf8(body));
        else
            logger.completeRequest(id, 200, headers, body);
    }
    state.counters["body_mb"] = double(body.size()) / 1e6;
}

void BM_RecordPullAsText(benchmark::State &state) { recordPull(state, true); }
void BM_RecordPullAsReceived(benchmark::State &state) { recordPull(state, false); }
BENCHMARK(BM_RecordPullAsText)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_RecordPullAsReceived)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char **argv) { return quorvel::bench::runCoreBenchmarks(argc, argv); }
