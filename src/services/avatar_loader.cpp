/*
 * Serves picture bytes by address from memory, then from a cache folder, then by an HTTP GET.
 * request() answers at once when either cache holds the bytes; otherwise it starts fetch(), which
 * fills both caches and reports by signal. The sets of in-flight and failed addresses keep an
 * address from being fetched again while a fetch is under way or after it failed. Caches and sets
 * are keyed by the address as given, untrimmed.
 */
#include "services/avatar_loader.h"

#include "base/log.h"
#include "services/plain_http_client.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace quorvel {

AvatarLoader::AvatarLoader(QString cacheDir, QObject *parent)
    : QObject(parent)
    , cacheDir_(std::move(cacheDir))
    , http_(new PlainHttpClient(this))
{}

AvatarLoader::~AvatarLoader() = default;

QString AvatarLoader::defaultCacheDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("avatars"));
}

bool AvatarLoader::isLoadableAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

QString AvatarLoader::diskPath(const QString &address) const
{
    if (cacheDir_.isEmpty())
        return QString();
    // The address never becomes a path: its digest names the file.
    const QByteArray digest = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(cacheDir_).filePath(QString::fromLatin1(digest));
}

std::optional<QByteArray> AvatarLoader::request(const QString &address)
{
    if (const auto it = memory_.constFind(address); it != memory_.cend())
        return *it;
    if (failed_.contains(address) || inFlight_.contains(address))
        return std::nullopt;
    if (!isLoadableAddress(address)) {
        failed_.insert(address);
        return std::nullopt;
    }
    const QString path = diskPath(address);
    if (!path.isEmpty()) {
        // A missing file has size 0 and does not open, so it falls through to the fetch, as an
        // empty or oversized one does.
        QFile file(path);
        if (file.size() <= maxBytes && file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (!bytes.isEmpty()) {
                remember(address, bytes);
                return bytes;
            }
        }
    }
    // Marked before the call: the coroutine runs at once up to its first wait, and it is fetch()
    // that takes the mark away.
    inFlight_.insert(address);
    fetch(address);
    return std::nullopt;
}

QCoro::Task<void> AvatarLoader::fetch(QString address)
{
    // The loader may be destroyed during the wait, so no member is touched afterwards until this
    // pointer is checked.
    QPointer<AvatarLoader> self(this);
    HttpRequest get;
    get.url = QUrl(address.trimmed(), QUrl::StrictMode);
    const HttpResult reply = co_await http_->send(get, std::nullopt, maxBytes);
    if (!self)
        co_return;
    inFlight_.remove(address);
    if (!reply.ok() || reply.statusCode() != 200 || reply.response().body.isEmpty()) {
        qCInfo(lcNet).noquote() << "AvatarLoader: no picture:"
                                << (reply.ok() ? QStringLiteral("status %1").arg(reply.statusCode()) : reply.error());
        // Recorded before the signal, so a slot that calls request() again starts no second fetch.
        failed_.insert(address);
        Q_EMIT failed(address);
        co_return;
    }
    remember(address, reply.response().body);
    storeOnDisk(address, reply.response().body);
    Q_EMIT loaded(address);
}

void AvatarLoader::reportUnusable(const QString &address)
{
    failed_.insert(address);
    memory_.remove(address);
    memoryOrder_.removeAll(address);
    const QString path = diskPath(address);
    if (!path.isEmpty())
        QFile::remove(path);
}

// Eviction goes by first insertion, not by last use: a repeated address keeps its place, and the
// 101st distinct one pushes out the oldest.
void AvatarLoader::remember(const QString &address, const QByteArray &bytes)
{
    if (!memory_.contains(address))
        memoryOrder_.append(address);
    memory_.insert(address, bytes);
    while (memoryOrder_.size() > maxMemoryEntries)
        memory_.remove(memoryOrder_.takeFirst());
}

void AvatarLoader::storeOnDisk(const QString &address, const QByteArray &bytes)
{
    const QString path = diskPath(address);
    if (path.isEmpty() || !QDir().mkpath(cacheDir_))
        return;
    // QSaveFile replaces the target only on commit, so a failed write leaves no half picture for
    // request() to read.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCInfo(lcNet).noquote() << "AvatarLoader: could not cache a picture:" << file.errorString();
        return;
    }
    pruneDisk();
}

void AvatarLoader::pruneDisk()
{
    QDir dir(cacheDir_);
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Time); // newest first
    // With 203 files, indexes 200 to 202, the three oldest, are deleted.
    for (qsizetype i = maxDiskFiles; i < files.size(); ++i)
        QFile::remove(files.at(i).absoluteFilePath());
}

} // namespace quorvel
