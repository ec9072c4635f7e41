// The game manual's costs: caching a 50 MB PDF (streamed to disk) against reading the same reply
// whole, by the rise in peak memory; reading a 200-season index and a 500-section manifest; and
// the section of every page of a 1,000-page manual with 500 sections.
#include "core_main.h"
#include "logic/manual_targets.h"
#include "services/document_repository.h"
#include "services/pdf_cache_manager.h"
#include "services/plain_http_client.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace quorvel;

namespace {

// Times PDF downloads and manual parsing, with memory use beside the time for the downloads. A
// local HTTP server on the same thread streams the body, so the event loop spun by wait() drives
// server and client together, and the server's own buffers count in the measured peak. The two
// download benchmarks wrap that wait in peakRiseMb, which compares memory readings from Linux's
// /proc. The other three build their JSON text before the timed loop, so that they time the parser
// or the page lookup alone.
constexpr qint64 kPdfBytes = 50LL * 1024 * 1024;
constexpr qint64 kChunk = 64 * 1024;

// Serves one PDF-looking body of kPdfBytes, written a chunk at a time as the socket drains, so
// the server side never holds the body.
class StreamingServer : public QObject {
public:
    // Port 0 lets the system pick a free port. url() reads it back, so it is meaningful only once
    // listen() has run here.
    StreamingServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so they are taken
            // until null comes back.
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // A request may arrive in several pieces. The property marks that the header
                    // has gone out, so later pieces are read and dropped. It is set before the
                    // write because the bytesWritten handler counts from it.
                    if (socket->property("sent").isValid())
                        return;
                    socket->setProperty("sent", qint64(0));
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: "
                                  + QByteArray::number(kPdfBytes) + "\r\nConnection: close\r\n\r\n");
                });
                // Writing the header starts this chain: each drain report queues the next chunk.
                // Header bytes are not counted in "sent", which covers the body alone.
                connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
                    qint64 sent = socket->property("sent").toLongLong();
                    // With at most one chunk still waiting, another is added, so the socket buffer
                    // holds about 128 KB at most. Without this check the queue could grow towards
                    // the whole body and spoil the memory figure.
                    if (socket->bytesToWrite() > kChunk || sent >= kPdfBytes)
                        return;
                    QByteArray chunk(int(std::min(kChunk, kPdfBytes - sent)), 'x');
                    // The marker is eight bytes and replaces eight, so the chunk keeps its size
                    // and the total still matches Content-Length.
                    if (sent == 0)
                        chunk.replace(0, 8, "%PDF-1.4");
                    socket->write(chunk);
                    sent += chunk.size();
                    socket->setProperty("sent", sent);
                    // disconnectFromHost() lets the queued bytes drain before it closes, so the
                    // last chunk is not cut off.
                    if (sent >= kPdfBytes)
                        socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/2026.pdf").arg(server_.serverPort())); }

private:
    QTcpServer server_;
};

// Peak resident memory in kB since the last reset.
qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The field is given with its colon. For "VmHWM:   81234 kB", the prefix is cut, the blanks
    // trimmed and the first word read, giving 81234. A missing field gives -1, as an unreadable
    // file does.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Writing 5 to clear_refs makes the kernel set VmHWM back to the current resident size. If the
// file cannot be opened, nothing is reset and VmHWM still carries the process's earlier peak.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Takes the task by value so that it lives in this coroutine's frame while suspended. loop and
// done are the caller's locals and must outlast it.
QCoro::Task<void> finishThenQuit(QCoro::Task<void> task, QEventLoop *loop, bool *done)
{
    co_await std::move(task);
    *done = true;
    loop->quit();
}

// Turns the event loop until the task has ended.
void wait(QCoro::Task<void> task)
{
    QEventLoop loop;
    bool done = false;
    // QCoro tasks start at once, so the task may end before exec() is reached. A quit() sent to a
    // loop that is not running is lost, and exec() would then never return; the flag guards
    // against that.
    auto running = finishThenQuit(std::move(task), &loop, &done);
    if (!done)
        loop.exec();
}

// A failed request gives size 0, which the caller's comparison with kPdfBytes then reports as an
// error.
QCoro::Task<void> fetchSize(PlainHttpClient *client, HttpRequest request, qint64 *size)
{
    const HttpResult result = co_await client->send(request, std::chrono::seconds(60));
    *size = result.ok() ? result.response().body.size() : 0;
}

// The rise of peak memory, in MB, while `run` runs.
template<typename F>
double peakRiseMb(F run)
{
    resetPeak();
    // Read after the reset, when peak and current size are about equal, so the difference is what
    // run() added. From 40960 kB to a peak of 92160 kB gives 50 MB.
    const qint64 before = statusKb("VmRSS:");
    run();
    return double(statusKb("VmHWM:") - before) / 1024.0;
}

void BM_CachePdf50MbStreamed(benchmark::State &state)
{
    StreamingServer server;
    QTemporaryDir dir;
    double rise = 0;
    for (auto _ : state) {
        PdfCacheManager cache(dir.path());
        // With the old file gone, the size check below can pass only on a file written in this
        // iteration.
        QFile::remove(cache.cachedPath(2026));
        rise = peakRiseMb([&] { wait(cache.cachePdf(2026, server.url())); });
        if (QFile(cache.cachedPath(2026)).size() != kPdfBytes)
            state.SkipWithError("the PDF was not cached");
    }
    // rise is overwritten in each iteration, so the counter shows the last one.
    state.counters["peak_rise_MB"] = rise;
    state.counters["size_MB"] = double(kPdfBytes) / (1024 * 1024);
}
BENCHMARK(BM_CachePdf50MbStreamed)->Iterations(2)->Unit(benchmark::kMillisecond);

// The same reply read whole into memory, for comparison.
void BM_Download50MbWhole(benchmark::State &state)
{
    StreamingServer server;
    double rise = 0;
    for (auto _ : state) {
        PlainHttpClient client;
        HttpRequest request;
        request.url = server.url();
        qint64 size = 0;
        rise = peakRiseMb([&] { wait(fetchSize(&client, request, &size)); });
        if (size != kPdfBytes)
            state.SkipWithError("the body did not arrive");
    }
    state.counters["peak_rise_MB"] = rise;
    state.counters["size_MB"] = double(kPdfBytes) / (1024 * 1024);
}
BENCHMARK(BM_Download50MbWhole)->Iterations(2)->Unit(benchmark::kMillisecond);

QString indexOf(int seasons)
{
    QJsonArray list;
    // Years run from 1900 without repeats. For 200 seasons that is 1900 to 2099, with every third
    // one archived, starting at the first.
    for (int i = 0; i < seasons; ++i)
        list.append(QJsonObject{{"year", 1900 + i},
                                {"title", QStringLiteral("Season %1 game manual").arg(i)},
                                {"status", i % 3 ? "published" : "archived"},
                                {"manifestUrl", QStringLiteral("%1.json").arg(1900 + i)}});
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"schemaVersion", 1}, {"seasons", list}}).toJson(QJsonDocument::Compact));
}

QString manifestOf(int sections)
{
    QJsonArray list;
    // Sections cover two pages each with no gaps: section 0 has pages 1 and 2, section 499 has
    // pages 999 and 1000. The page lookup benchmark relies on this to find a section for pages 1
    // to 1000.
    for (int i = 0; i < sections; ++i)
        list.append(QJsonObject{{"slug", QStringLiteral("section-%1").arg(i)},
                                {"title", QStringLiteral("Section %1 - Rules of part %1").arg(i)},
                                {"description", QStringLiteral("What section %1 covers").arg(i)},
                                {"startPage", 1 + i * 2},
                                {"endPage", 2 + i * 2}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"pdfUrl", "https://c.example/2026.pdf"},
                                                       {"publishedAt", "2026-01-10T12:00:00Z"},
                                                       {"sections", list}})
                                 .toJson(QJsonDocument::Compact));
}

void BM_ParseIndex200Seasons(benchmark::State &state)
{
    const QString text = indexOf(200);
    for (auto _ : state)
        benchmark::DoNotOptimize(DocumentRepository::parseIndex(text));
}
BENCHMARK(BM_ParseIndex200Seasons)->Unit(benchmark::kMillisecond);

void BM_ParseManifest500Sections(benchmark::State &state)
{
    const QString text = manifestOf(500);
    for (auto _ : state)
        benchmark::DoNotOptimize(DocumentRepository::parseManifest(text));
}
BENCHMARK(BM_ParseManifest500Sections)->Unit(benchmark::kMillisecond);

void BM_SectionForEveryPage1000Pages500Sections(benchmark::State &state)
{
    // The parsed value is dereferenced unchecked, so manifestOf() must keep producing text that
    // parseManifest() accepts.
    const SectionNavigator navigator(DocumentRepository::parseManifest(manifestOf(500)).value->sections);
    // One iteration is 1,000 lookups; divide the reported time by 1,000 for a single page.
    for (auto _ : state)
        for (int page = 1; page <= 1000; ++page)
            benchmark::DoNotOptimize(navigator.sectionForPage(page));
}
BENCHMARK(BM_SectionForEveryPage1000Pages500Sections)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return quorvel::bench::runCoreBenchmarks(argc, argv); }
