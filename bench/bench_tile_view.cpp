// Drawing the location picker's map: a 768 x 768 view (3 x 3 tiles) from tiles on disk (read,
// decoded, drawn) and from tiles already decoded (drawn only), against one 60 Hz frame.
#include "logic/map_geometry.h"
#include "services/tile_loader.h"
#include "widgets/tile_map_view.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// Writes nine generated PNG tiles to the paths where the tile loader keeps its cache, then times a
// map view that shows exactly those nine. One shared fixture owns the temporary directory and the
// loader, and hands out views centred on the middle tile. The first benchmark makes a new view
// each round and times decoding plus drawing, while the second decodes once before the loop and
// times drawing alone. Both render into a reused image and report the frame budget as a counter
// beside the measured time.
constexpr int kZoom = 15;
constexpr int kX0 = 2014;
constexpr int kY0 = 14397;
constexpr double kFrameMs = 1000.0 / 60.0;

// A detailed tile picture, so decoding costs what a real map tile does.
QByteArray tilePng(int x, int y)
{
    QImage image(kTileSize, kTileSize, QImage::Format_RGB32);
    // The background differs for each of the nine tiles: x % 5 gives 4, 0, 1 for columns 2014 to
    // 2016, and y % 3 gives 0, 1, 2 for the rows.
    image.fill(QColor(0xE8, 0xEE - (x % 5) * 4, 0xD8 + (y % 3) * 6));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        p.setPen(QPen(QColor((i * 37) % 255, (i * 91) % 255, 200), 1 + i % 4));
        p.drawLine(QPointF((i * 53 + x) % 256, 0), QPointF((i * 29 + y) % 256, 256));
    }
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Fixture {
    QTemporaryDir dir;
    // Declared after `dir`, because its initializer needs the directory's path.
    TileLoader loader{QUrl(QStringLiteral("https://tiles.invalid")), dir.path()};

    Fixture()
    {
        for (int y = kY0; y < kY0 + 3; ++y)
            for (int x = kX0; x < kX0 + 3; ++x) {
                const QString path = loader.cachePath(TileKey{kZoom, x, y});
                QDir().mkpath(QFileInfo(path).absolutePath());
                QFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write(tilePng(x, y));
            }
    }

    // A view that shows exactly the nine tiles.
    std::unique_ptr<TileMapView> view()
    {
        auto v = std::make_unique<TileMapView>(&loader);
        v->resize(3 * kTileSize, 3 * kTileSize);
        // The centre lies 1.5 tiles in from the block's top left corner, so the view's edges fall
        // on tile borders: with 256-pixel tiles, 2015.5 * 256 - 384 = 2014 * 256.
        const GeoPoint center = fromWorldPixel(WorldPixel{(kX0 + 1.5) * kTileSize, (kY0 + 1.5) * kTileSize}, kZoom);
        v->moveTo(center, kZoom);
        return v;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void report(benchmark::State &state)
{
    state.counters["frame_ms"] = kFrameMs;
    state.counters["tiles"] = 9;
}

void BM_TileView3x3_FromDiskCache(benchmark::State &state)
{
    QImage target(3 * kTileSize, 3 * kTileSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto view = fixture().view();
        if (view->decodeCachedNow() != 9)
            state.SkipWithError("the disk cache did not give nine tiles");
        view->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    report(state);
}

void BM_TileView3x3_Decoded(benchmark::State &state)
{
    QImage target(3 * kTileSize, 3 * kTileSize, QImage::Format_ARGB32_Premultiplied);
    auto view = fixture().view();
    view->decodeCachedNow();
    for (auto _ : state) {
        view->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    report(state);
}

BENCHMARK(BM_TileView3x3_FromDiskCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileView3x3_Decoded)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform when the application is constructed, so this has to come first.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
