#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

namespace quorvel {

class PlainHttpClient;

// One tile of the standard Web-Mercator tiling.
struct TileKey {
    int z = 0;
    int x = 0;
    int y = 0;
    bool operator==(const TileKey &) const = default;
    bool isValid() const;
};
inline size_t qHash(const TileKey &key, size_t seed = 0) { return qHashMulti(seed, key.z, key.x, key.y); }

// Fetches raster tiles ("<base>/{z}/{x}/{y}.png") and keeps every fetched tile in a folder on
// disk, so a tile is fetched once. At most a few requests run at a time; the rest wait in line
// and a view may drop from the line what it no longer shows. A tile that failed is not asked for
// again for a while. Only PNG and JPEG bodies are kept.
class TileLoader : public QObject {
    Q_OBJECT
public:
    // An empty cache folder keeps nothing on disk. A base that is neither https nor http on a
    // loopback host fetches nothing (every tile fails).
    TileLoader(QUrl base, QString cacheDir, QObject *parent = nullptr);
    ~TileLoader() override;

    // The tile server of the build, unless the environment's QUORVEL_TILE_URL names an allowed
    // one (scripts/run.sh points it at the dev backend it starts).
    static QUrl defaultBase();
    static QString defaultCacheDir();
    static QByteArray userAgent();

    QUrl tileUrl(const TileKey &key) const;
    QString cachePath(const TileKey &key) const; // empty without a cache folder
    // The stored bytes of a tile, read from disk; empty when not stored.
    QByteArray readCached(const TileKey &key) const;

    // Answers with tileReady (from the cache or the server) or tileFailed, later, from the event
    // loop. A tile already asked for is not asked for twice.
    void request(const TileKey &key);
    // Drops waiting requests for tiles outside `wanted`.
    void keepOnly(const QSet<TileKey> &wanted);

    int maxParallel() const { return maxParallel_; }
    void setMaxParallel(int n) { maxParallel_ = n < 1 ? 1 : n; }

Q_SIGNALS:
    void tileReady(quorvel::TileKey key, QByteArray bytes);
    void tileFailed(quorvel::TileKey key);

private:
    void pump();
    QCoro::Task<void> fetch(TileKey key);
    void store(const TileKey &key, const QByteArray &bytes) const;
    bool recentlyFailed(const TileKey &key) const;

    QUrl base_;
    QString cacheDir_;
    PlainHttpClient *http_ = nullptr; // owned as a child
    QList<TileKey> queue_;
    QSet<TileKey> pending_; // queued or fetching
    int running_ = 0;
    int maxParallel_ = 4;
    QHash<TileKey, QElapsedTimer> failed_;
};

// PNG or JPEG, by the first bytes.
bool looksLikeTileImage(const QByteArray &bytes);

} // namespace quorvel
