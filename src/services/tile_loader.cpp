/*
 * Serves map tiles from disk or over HTTP and answers by signal. `request()` tries the disk first,
 * then puts the key in `queue_` and `pending_`; `pump()` starts fetches while slots are free, and
 * each `fetch()` stores its tile, emits the outcome and calls `pump()` again. `running_` counts
 * the slots in use, and `failed_` holds a timer per failed tile that blocks new attempts for a
 * while.
 */
#include "services/tile_loader.h"

#include "base/api_config.h"
#include "base/log.h"
#include "platform/timings.h"
#include "services/plain_http_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace quorvel {

namespace {

constexpr int kMaxZoom = 22;
constexpr qint64 kMaxTileBytes = 2 * 1024 * 1024;
constexpr qint64 kRetryFailedAfterMs = 30'000;

} // namespace

bool TileKey::isValid() const
{
    if (z < 0 || z > kMaxZoom)
        return false;
    // The zoom check must come first, since shifting by a negative count is undefined. Zoom 3
    // gives 8 tiles across, so x and y run from 0 to 7.
    const qint64 across = qint64(1) << z;
    return x >= 0 && y >= 0 && x < across && y < across;
}

bool looksLikeTileImage(const QByteArray &bytes)
{
    // The PNG signature or the JPEG start marker. An HTML error page sent with status 200 fails
    // here and never reaches the cache.
    return bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.startsWith("\xff\xd8\xff");
}

TileLoader::TileLoader(QUrl base, QString cacheDir, QObject *parent)
    : QObject(parent)
    , base_(std::move(base))
    , cacheDir_(std::move(cacheDir))
    , http_(new PlainHttpClient(this))
{
}

TileLoader::~TileLoader() = default;

QUrl TileLoader::defaultBase()
{
    const QUrl fromEnvironment(qEnvironmentVariable("QUORVEL_TILE_URL"));
    if (!fromEnvironment.isEmpty() && ApiConfig::isAllowedBase(fromEnvironment))
        return fromEnvironment;
    return QUrl(QStringLiteral(QUORVEL_TILE_URL));
}

QString TileLoader::defaultCacheDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("tiles"));
}

QByteArray TileLoader::userAgent() { return QByteArrayLiteral("QuorvelTileMap/" QUORVEL_VERSION " (app.quorvel.desktop)"); }

QUrl TileLoader::tileUrl(const TileKey &key) const
{
    // The empty URL is invalid, which `fetch()` treats as a failed tile without sending anything.
    if (!key.isValid() || !ApiConfig::isAllowedBase(base_))
        return {};
    QUrl url = base_;
    QString path = url.path();
    // Bases ending in `/tiles` and `/tiles/` both give `/tiles/3/5/2.png`.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/%1/%2/%3.png").arg(key.z).arg(key.x).arg(key.y));
    return url;
}

QString TileLoader::cachePath(const TileKey &key) const
{
    // Only whole numbers in range reach the path.
    if (cacheDir_.isEmpty() || !key.isValid())
        return {};
    return QDir(cacheDir_).filePath(QStringLiteral("%1/%2/%3.png").arg(key.z).arg(key.x).arg(key.y));
}

QByteArray TileLoader::readCached(const TileKey &key) const
{
    const QString path = cachePath(key);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTileBytes)
        return {};
    const QByteArray bytes = file.readAll();
    // A file that fails the test counts as not stored, so `request()` fetches the tile again and
    // `store()` replaces the file.
    return looksLikeTileImage(bytes) ? bytes : QByteArray();
}

void TileLoader::store(const TileKey &key, const QByteArray &bytes) const
{
    const QString path = cachePath(key);
    if (path.isEmpty())
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // `QSaveFile` writes to a temporary file and renames it on commit, so a failed write leaves no
    // partial tile under the final name. A failure is only logged; the tile is still delivered
    // from memory.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qCWarning(lcNet).noquote() << QStringLiteral("TileLoader: could not store a tile at ") + path;
}

bool TileLoader::recentlyFailed(const TileKey &key) const
{
    const auto it = failed_.constFind(key);
    // An expired entry stays in the table but no longer blocks; the next failure restarts its
    // timer and a success removes it.
    return it != failed_.constEnd() && it->elapsed() < kRetryFailedAfterMs;
}

void TileLoader::request(const TileKey &key)
{
    if (pending_.contains(key))
        return;
    if (!key.isValid() || recentlyFailed(key)) {
        // Posted to the event loop so the signal doesn't fire inside the caller's `request()`.
        // With `this` as context, it is dropped if the loader is destroyed first.
        QTimer::singleShot(0, this, [this, key] { Q_EMIT tileFailed(key); });
        return;
    }
    const QByteArray cached = readCached(key);
    if (!cached.isEmpty()) {
        QTimer::singleShot(0, this, [this, key, cached] { Q_EMIT tileReady(key, cached); });
        return;
    }
    // Must be set before `pump()`, because `fetch()` starts at once and clears the key when it
    // ends.
    pending_.insert(key);
    queue_.append(key);
    pump();
}

void TileLoader::keepOnly(const QSet<TileKey> &wanted)
{
    // Only waiting tiles are dropped, and without a signal; running fetches finish as usual.
    // Clearing `pending_` as well lets a later `request()` queue the tile again.
    queue_.removeIf([&](const TileKey &key) {
        if (wanted.contains(key))
            return false;
        pending_.remove(key);
        return true;
    });
}

void TileLoader::pump()
{
    while (running_ < maxParallel_ && !queue_.isEmpty()) {
        // The newest request first: it is what the view shows now.
        const TileKey key = queue_.takeLast();
        // Counted before the call, since `fetch()` gives the slot back itself. The returned task
        // isn't awaited.
        ++running_;
        fetch(key);
    }
}

QCoro::Task<void> TileLoader::fetch(TileKey key)
{
    QPointer<TileLoader> self(this);
    // Staying empty marks failure, whether from a bad URL, an exception, a status other than 200,
    // an oversized body or a body that is no image.
    QByteArray bytes;
    const QUrl url = tileUrl(key);
    if (url.isValid()) {
        HttpRequest request;
        request.url = url;
        request.headers = {{"User-Agent", userAgent()}};
        try {
            const HttpResult result = co_await http_->send(request, Timings::current().tileRequest);
            if (result.ok() && result.statusCode() == 200 && result.response().body.size() <= kMaxTileBytes &&
                looksLikeTileImage(result.response().body))
                bytes = result.response().body;
        } catch (const std::exception &e) {
            qCWarning(lcNet).noquote() << QStringLiteral("TileLoader: ") + QString::fromUtf8(e.what());
        }
    }
    // The loader may have been destroyed during the await, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    // The slot and the key are released before the signals, so a slot calling `request()` from one
    // sees the tile as no longer pending.
    --running_;
    pending_.remove(key);
    if (bytes.isEmpty()) {
        failed_[key].start();
        Q_EMIT tileFailed(key);
    } else {
        failed_.remove(key);
        store(key, bytes);
        Q_EMIT tileReady(key, bytes);
    }
    pump();
}

} // namespace quorvel
