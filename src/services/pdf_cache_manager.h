#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace quorvel {

class Clock;
class PlainHttpClient;

// One download under way; callers that join it wait for finished().
class PdfDownload : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void finished();
};

// The season manuals on disk: "<folder>/<year>.pdf", fresh for 7 days after it was written. A
// download streams into "<year>.pdf.tmp" and replaces the cached copy only when it is whole and
// reads as a PDF; one year is never downloaded twice at once, all callers share the one download.
// One manager serves the process (instance()); tests install their own over a folder of theirs.
class PdfCacheManager : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 freshSeconds = 604800;

    // A null clock means Clock::instance().
    explicit PdfCacheManager(QString folder, const Clock *clock = nullptr, QObject *parent = nullptr);
    ~PdfCacheManager() override;

    // Where the program keeps the manuals: the application's private data folder + "/manuals",
    // never the member's documents. The developer tools' cache clearing uses the same folder.
    static QString defaultFolder();

    static PdfCacheManager &instance();
    // Replaces the process's manager (tests); nullptr goes back to one over defaultFolder().
    static void install(std::shared_ptr<PdfCacheManager> manager);

    QString folder() const { return folder_; }
    // "<folder>/<year>.pdf"; empty for a year of 0 or less, which is never cached.
    QString cachedPath(int year) const;

    // The cached copy when it is fresh.
    std::optional<QString> getCached(int year) const;
    // Downloads the year's PDF unless a fresh copy is there; joins a download already under way.
    // Reports nothing: a failed download leaves the older copy and no ".tmp" behind.
    QCoro::Task<void> cachePdf(int year, QUrl pdfUrl);

    bool isDownloading(int year) const { return inFlight_.contains(year); }

private:
    bool isFresh(const QString &path) const;

    QString folder_;
    const Clock *clock_;
    std::shared_ptr<PlainHttpClient> http_;
    QHash<int, std::shared_ptr<PdfDownload>> inFlight_;
};

} // namespace quorvel
