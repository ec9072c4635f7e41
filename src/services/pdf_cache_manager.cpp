/*
 * Keeps one PDF per year on disk and fetches a new one only when the copy is missing or too old. A
 * lookup derives the path from the year and judges the file by its modification time, with no
 * index in memory. cachePdf() streams through TempWriter, which checks the content as it arrives,
 * and a rename then puts the complete file in place. inFlight_ lets later callers for the same
 * year wait on the first one's download. Failures go only to the log, so a caller learns the
 * outcome by asking getCached() afterwards.
 */
#include "services/pdf_cache_manager.h"

#include "base/until_signal.h"
#include "platform/clock.h"
#include "platform/timings.h"
#include "services/content_host.h"
#include "services/plain_http_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <exception>
#include <filesystem>
#include <system_error>

namespace quorvel {

Q_LOGGING_CATEGORY(lcPdfCache, "quorvel.pdfcache")

namespace {

std::shared_ptr<PdfCacheManager> &installed()
{
    static std::shared_ptr<PdfCacheManager> manager;
    return manager;
}

const QByteArray kPdfMagic = QByteArrayLiteral("%PDF-");

// One download into the temporary file: open on the first piece of a 200 reply, refuse a body
// that does not begin as a PDF.
struct TempWriter {
    QFile file;
    QByteArray start; // the first bytes, until there are enough to check
    qint64 written = 0;
    QString failure;

    bool take(const HttpResponse &head, const QByteArray &piece)
    {
        // Checked before the file is opened, so an error page such as a 404 never touches the
        // temporary file.
        if (head.statusCode != 200) {
            failure = QStringLiteral("status %1").arg(head.statusCode);
            return false;
        }
        if (!file.isOpen() && !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            failure = file.errorString();
            return false;
        }
        // The signature may be split over pieces, so it is compared as far as it has come: "%P"
        // passes as a beginning, then "DF-1.7" adds only "DF-" and completes it. A body beginning
        // "GIF8" is refused before a byte is written.
        if (start.size() < kPdfMagic.size()) {
            start += piece.left(kPdfMagic.size() - start.size());
            if (!kPdfMagic.startsWith(start.left(kPdfMagic.size()))) {
                failure = QStringLiteral("not a PDF");
                return false;
            }
        }
        // A short count or -1 means the write failed. QFile buffers, so a full disk may show only
        // at the flush() after the stream.
        if (file.write(piece) != piece.size()) {
            failure = file.errorString();
            return false;
        }
        written += piece.size();
        return true;
    }
};

} // namespace

PdfCacheManager::PdfCacheManager(QString folder, const Clock *clock, QObject *parent)
    : QObject(parent)
    , folder_(std::move(folder))
    , clock_(clock)
    , http_(std::make_shared<PlainHttpClient>())
{}

PdfCacheManager::~PdfCacheManager() = default;

QString PdfCacheManager::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/manuals");
}

PdfCacheManager &PdfCacheManager::instance()
{
    // Also reached after install(nullptr), which empties the pointer. The reference returned is
    // good only while that manager stays installed or is held elsewhere.
    if (!installed())
        installed() = std::make_shared<PdfCacheManager>(defaultFolder());
    return *installed();
}

void PdfCacheManager::install(std::shared_ptr<PdfCacheManager> manager) { installed() = std::move(manager); }

QString PdfCacheManager::cachedPath(int year) const
{
    if (year <= 0)
        return QString();
    return folder_ + QLatin1Char('/') + QString::number(year) + QStringLiteral(".pdf");
}

bool PdfCacheManager::isFresh(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const Clock &clock = clock_ ? *clock_ : Clock::instance();
    // Counted from the file's last write, so the age survives a restart. Exactly 604800000 ms is
    // still fresh; one millisecond more is not.
    const qint64 ageMs = clock.now().msecsSinceEpoch() - info.lastModified().toMSecsSinceEpoch();
    return ageMs <= freshSeconds * 1000;
}

std::optional<QString> PdfCacheManager::getCached(int year) const
{
    const QString path = cachedPath(year);
    if (path.isEmpty() || !isFresh(path))
        return std::nullopt;
    return path;
}

namespace {

// Streams the PDF into "<path>.tmp" and moves it over the cached copy when it is whole.
QCoro::Task<void> downloadInto(std::shared_ptr<PlainHttpClient> http, QString path, QUrl url)
{
    const QString tmpPath = path + QStringLiteral(".tmp");
    auto writer = std::make_shared<TempWriter>();
    writer->file.setFileName(tmpPath);
    QString failure;
    try {
        if (!ContentHost::isAllowedAddress(url)) {
            failure = QStringLiteral("refused address");
        } else if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            failure = QStringLiteral("cannot create the folder");
        } else {
            HttpRequest request;
            request.url = url;
            // The writer lives in this frame until the stream has ended.
            TempWriter *into = writer.get();
            const PlainHttpClient::BodySink sink = [into](const HttpResponse &head, const QByteArray &piece) {
                return into->take(head, piece);
            };
            const Timings &timings = Timings::current();
            // Bounded in size and in time, so a peer that streams without end fills neither
            // the disk nor holds the download open for good.
            const HttpResult result = co_await http->stream(request, sink, timings.pdfTimeout, timings.pdfCapBytes);
            // The sink's own reason comes first: refusing a piece also fails the exchange, whose
            // error would say less. The later checks catch what no single piece shows: a body that
            // ended within the signature, one shorter than announced (say 900 of 1000 bytes), or
            // buffered data that cannot be written.
            if (!writer->failure.isEmpty())
                failure = writer->failure;
            else if (!result.ok())
                failure = result.error();
            else if (result.statusCode() != 200)
                failure = QStringLiteral("status %1").arg(result.statusCode());
            else if (writer->start != kPdfMagic)
                failure = QStringLiteral("not a PDF");
            else if (result.response().contentLength && *result.response().contentLength != writer->written)
                failure = QStringLiteral("%1 of %2 bytes").arg(writer->written).arg(*result.response().contentLength);
            else if (!writer->file.flush())
                failure = writer->file.errorString();
        }
        writer->file.close();
        if (failure.isEmpty()) {
            std::error_code error;
            // Replaces an older copy, which QFile::rename would refuse to do. The file is closed
            // by now, since Windows may not rename one that is open.
            std::filesystem::rename(std::filesystem::path(tmpPath.toStdString()),
                                    std::filesystem::path(path.toStdString()), error);
            if (error)
                failure = QString::fromStdString(error.message());
        }
    } catch (const std::exception &e) {
        // Turned into a logged failure rather than passed on, because cachePdf() must still remove
        // its entry and wake the callers that joined.
        failure = QString::fromUtf8(e.what());
    }
    writer->file.close();
    if (!failure.isEmpty()) {
        QFile::remove(tmpPath);
        qCWarning(lcPdfCache).noquote() << "[PdfCacheManager] download of" << QFileInfo(path).fileName()
                                        << "failed:" << failure;
    }
}

} // namespace

QCoro::Task<void> PdfCacheManager::cachePdf(int year, QUrl pdfUrl)
{
    const QString path = cachedPath(year);
    if (path.isEmpty() || isFresh(path))
        co_return;
    // The joining caller's address is not used, and it does not retry if the shared download
    // fails. Its own shared_ptr keeps the PdfDownload alive once the entry is removed.
    if (const auto running = inFlight_.value(year)) {
        co_await untilSignal(running.get(), &PdfDownload::finished);
        co_return;
    }
    // Recorded before the first wait, so a second call in the meantime joins this one.
    auto download = std::make_shared<PdfDownload>();
    inFlight_.insert(year, download);
    QPointer<PdfCacheManager> self(this);
    co_await downloadInto(http_, path, pdfUrl);
    // The manager may be destroyed during the wait; the download holds its own client, path and
    // address. The entry goes before the signal, so a caller woken by finished() can start a new
    // download if it asks again.
    if (self)
        self->inFlight_.remove(year);
    Q_EMIT download->finished();
}

} // namespace quorvel
