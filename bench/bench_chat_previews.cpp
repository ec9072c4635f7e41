// Figures for link previews (issue 22), side by side in one run:
//  - reading the preview of a 220,000-character page (meta tags spread through it, the og tags
//    near its end): under 20 ms;
//  - a cache lookup in a full cache (500 entries, least recently used first to go): under 1 us,
//    beside a lookup that misses and a store that pushes the oldest entry out.
#include "logic/url_preview_cache.h"
#include "logic/url_preview_meta.h"

#include <QString>
#include <QUrl>
#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// A page of the given length: a head of ordinary meta tags and scripts, the preview's tags near
// the end, filler text in between.
QString pageOf(qsizetype length)
{
    QString page = QStringLiteral("<html><head><title>Match results &amp; notes</title>");
    for (int i = 0; i < 200; ++i)
        page += QStringLiteral("<meta name=\"generator-%1\" content=\"value %1\"><link rel=\"preload\" href=\"/a%1.js\">").arg(i);
    const QString tail = QStringLiteral(
        "<meta property=\"og:title\" content=\"Robots &amp; Rankings\">"
        "<meta content=\"Week 3 recap\" name=\"twitter:description\">"
        "<meta property=\"og:image\" content=\"/img/cover.png\"><meta property=\"og:site_name\" content=\"FRC News\">");
    while (page.size() < length - tail.size())
        page += QStringLiteral("<p>Lorem ipsum dolor sit amet, meta consectetur adipiscing elit.</p>\n");
    page.truncate(length - tail.size());
    return page + tail;
}

void BM_ExtractPreview(benchmark::State &state)
{
    const QString page = pageOf(state.range(0));
    const QUrl url(QStringLiteral("https://news.example.org/week-3"));
    for (auto _ : state) {
        std::optional<UrlPreviewData> preview = parseUrlPreview(page, url);
        benchmark::DoNotOptimize(preview);
        if (!preview || !preview->title)
            state.SkipWithError("no preview");
    }
    state.counters["chars"] = double(page.size());
}
BENCHMARK(BM_ExtractPreview)->Arg(220000)->Unit(benchmark::kMillisecond);

UrlPreviewCache fullCache(QStringList &keys)
{
    UrlPreviewCache cache(500);
    for (int i = 0; i < 500; ++i) {
        keys.append(QStringLiteral("https://site%1.example.org/page").arg(i));
        UrlPreviewData data;
        data.url = keys.last();
        data.title = QStringLiteral("Page %1").arg(i);
        cache.remember(keys.last(), data, 0);
    }
    return cache;
}

void BM_CacheLookupHit(benchmark::State &state)
{
    QStringList keys;
    UrlPreviewCache cache = fullCache(keys);
    qsizetype i = 0;
    for (auto _ : state) {
        auto entry = cache.lookup(keys.at(i++ % keys.size()), 1);
        benchmark::DoNotOptimize(entry);
    }
    state.counters["entries"] = double(cache.size());
}
BENCHMARK(BM_CacheLookupHit)->Unit(benchmark::kNanosecond);

void BM_CacheLookupMiss(benchmark::State &state)
{
    QStringList keys;
    UrlPreviewCache cache = fullCache(keys);
    const QString absent = QStringLiteral("https://absent.example.org/page");
    for (auto _ : state) {
        auto entry = cache.lookup(absent, 1);
        benchmark::DoNotOptimize(entry);
    }
}
BENCHMARK(BM_CacheLookupMiss)->Unit(benchmark::kNanosecond);

void BM_CacheStoreEvicting(benchmark::State &state)
{
    QStringList keys;
    UrlPreviewCache cache = fullCache(keys);
    QStringList fresh;
    for (int i = 0; i < 1000; ++i)
        fresh.append(QStringLiteral("https://new%1.example.org/").arg(i));
    qsizetype i = 0;
    for (auto _ : state)
        cache.remember(fresh.at(i++ % fresh.size()), std::nullopt, 0);
    state.counters["entries"] = double(cache.size());
}
BENCHMARK(BM_CacheStoreEvicting)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
