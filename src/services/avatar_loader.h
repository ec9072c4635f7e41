#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

class PlainHttpClient;

// Fetches member pictures for the roster and the profile sheet: only http(s) addresses, at most
// maxBytes each, kept in memory while the program runs and in a small disk cache (the newest
// maxDiskFiles pictures) so the next start needs no network for them. Decoding is the caller's.
// Pictures that failed are not asked for again while the program runs.
class AvatarLoader : public QObject {
    Q_OBJECT
public:
    // `cacheDir` empty: no disk cache.
    explicit AvatarLoader(QString cacheDir, QObject *parent = nullptr);
    ~AvatarLoader() override;

    static constexpr qint64 maxBytes = 5 * 1024 * 1024;
    static constexpr int maxDiskFiles = 200;
    static constexpr int maxMemoryEntries = 100;

    // "<the application's cache folder>/avatars".
    static QString defaultCacheDir();
    static bool isLoadableAddress(const QString &address);

    // The bytes when they are at hand (memory or disk); otherwise starts fetching them once and
    // gives nothing: loaded() or failed() follows.
    std::optional<QByteArray> request(const QString &address);
    bool hasFailed(const QString &address) const { return failed_.contains(address); }
    // Marks a picture that could not be decoded, and drops it from both caches.
    void reportUnusable(const QString &address);

Q_SIGNALS:
    void loaded(const QString &address);
    void failed(const QString &address);

private:
    QCoro::Task<void> fetch(QString address);
    QString diskPath(const QString &address) const;
    void remember(const QString &address, const QByteArray &bytes);
    void storeOnDisk(const QString &address, const QByteArray &bytes);
    void pruneDisk();

    QString cacheDir_;
    PlainHttpClient *http_ = nullptr; // owned as a child
    QHash<QString, QByteArray> memory_;
    QStringList memoryOrder_; // oldest first
    QSet<QString> inFlight_;
    QSet<QString> failed_;
};

} // namespace quorvel
