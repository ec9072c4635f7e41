/*
 * Fetches the manual index and the season manifests as JSON over HTTP and keeps each accepted body
 * in a cache. fetchIndex() and fetchManifest() only describe what is wanted; fetchDocument() takes
 * that through cache, download and parser, and turns to a stored copy of any age when the request
 * or the parsing fails. Each fetch shares ownership of the State, so the cache and HTTP client
 * last until it ends, even if the repository goes first. Failures travel as Fetched values.
 */
#include "services/document_repository.h"

#include "base/json_read.h"
#include "platform/timings.h"
#include "services/content_host.h"
#include "services/plain_http_client.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <exception>

namespace quorvel {

Q_LOGGING_CATEGORY(lcDocuments, "quorvel.documents")

namespace {

const QString kIndexFailed = QStringLiteral("Failed to load manual index");
const QString kManifestFailed = QStringLiteral("Failed to load manifest");
const QString kMissingManifest = QStringLiteral("Missing manifest URL");

// The JSON of a text, or why it is not JSON.
std::optional<QJsonDocument> decode(const QString &text, QString &error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = parseError.errorString();
        return std::nullopt;
    }
    return doc;
}

} // namespace

struct DocumentRepository::State {
    State(PreferencesStore &prefs, QString base)
        : baseUrl(std::move(base))
        , cache(prefs)
    {}
    QString baseUrl;
    CacheService cache;
    PlainHttpClient http;
};

DocumentRepository::DocumentRepository(PreferencesStore &prefs, std::optional<QString> baseUrl)
{
    // Read once: a later change of the content host's base does not reach a repository already
    // built.
    QString base = baseUrl.value_or(ContentHost::manifestsBase());
    // The stored base has no trailing slash, because fetchIndex() and resolveManifestUri() add
    // their own.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    state_ = std::make_shared<State>(prefs, base);
}

QString DocumentRepository::baseUrl() const { return state_->baseUrl; }

Fetched<QList<Season>> DocumentRepository::parseIndex(const QString &text)
{
    QString error;
    const auto doc = decode(text, error);
    if (!doc) {
        // A lone number, text or literal is JSON too, just not an index.
        QString scalarError;
        // fromJson() can refuse a bare scalar, so the text is tried again inside brackets: 42 may
        // fail alone, but [42] parses and counts as a wrong format. An empty text ends here too,
        // as [] is valid. Text broken either way, such as an unclosed object, keeps the first
        // parse error.
        if (decode(QLatin1Char('[') + text + QLatin1Char(']'), scalarError))
            return Fetched<QList<Season>>::failure(QStringLiteral("Unexpected manual index format"));
        return Fetched<QList<Season>>::failure(error);
    }
    try {
        // Two shapes are accepted: a bare array of seasons, or an object that SeasonIndex reads.
        if (doc->isArray()) {
            QList<Season> seasons;
            for (const QJsonValue &item : doc->array()) {
                // One item of another type fails the whole index instead of giving a shorter list.
                if (!item.isObject())
                    throw JsonReadError("a season is not an object");
                seasons.append(Season::fromJson(item.toObject()));
            }
            return Fetched<QList<Season>>::success(seasons);
        }
        if (doc->isObject())
            return Fetched<QList<Season>>::success(SeasonIndex::fromJson(doc->object()).seasons);
    } catch (const std::exception &e) {
        return Fetched<QList<Season>>::failure(QString::fromUtf8(e.what()));
    }
    return Fetched<QList<Season>>::failure(QStringLiteral("Unexpected manual index format"));
}

Fetched<SeasonManifest> DocumentRepository::parseManifest(const QString &text)
{
    QString error;
    const auto doc = decode(text, error);
    if (!doc)
        return Fetched<SeasonManifest>::failure(error);
    if (!doc->isObject())
        return Fetched<SeasonManifest>::failure(QStringLiteral("The manifest is not a JSON object"));
    try {
        return Fetched<SeasonManifest>::success(SeasonManifest::fromJson(doc->object()));
    } catch (const std::exception &e) {
        return Fetched<SeasonManifest>::failure(QString::fromUtf8(e.what()));
    }
}

std::optional<QUrl> DocumentRepository::resolveManifestUri(const QString &text) const
{
    return resolveManifestUri(text, state_->baseUrl);
}

std::optional<QUrl> DocumentRepository::resolveManifestUri(const QString &text, const QString &baseUrl)
{
    QString address = text.trimmed();
    if (address.isEmpty())
        return std::nullopt;
    // A bare name gets the suffix: "2025" becomes "2025.json", while "2025.json" and
    // "list?year=2025" stay as they are.
    if (!address.contains(QLatin1Char('.')) && !address.contains(QLatin1Char('?')))
        address += QStringLiteral(".json");
    // An address with a scheme is returned as it is, whatever the scheme; download() decides
    // whether it may be fetched.
    const QUrl reference(address);
    if (!reference.scheme().isEmpty())
        return reference;
    // Without the added slash, resolved() would replace the base's last segment: "2025.json"
    // against "/files/manifests/frc" would give "/files/manifests/2025.json" instead of
    // "/files/manifests/frc/2025.json".
    return QUrl(baseUrl + QLatin1Char('/')).resolved(reference);
}

QString DocumentRepository::manifestCacheKey(const QString &addressText)
{
    // The hash gives a key of fixed length, the prefix and 64 hex digits, however long the address
    // is.
    return QStringLiteral("manual_manifest_")
        + QString::fromLatin1(QCryptographicHash::hash(addressText.toUtf8(), QCryptographicHash::Sha256).toHex());
}

namespace {

using State = DocumentRepository::State;

// The body of a 200 reply, or why there is none. Addresses other than https (http on loopback)
// fail as a refused reply would.
QCoro::Task<Fetched<QString>> download(std::shared_ptr<State> state, QUrl url, QString statusError)
{
    // Checked here because both the index and the manifests pass through this point, also
    // manifests whose address came complete from a document. The log gets the scheme only.
    if (!ContentHost::isAllowedAddress(url)) {
        qCWarning(lcDocuments).noquote() << "[DocumentRepository] refused address" << url.scheme() + QStringLiteral(":");
        co_return Fetched<QString>::failure(statusError);
    }
    HttpRequest request;
    request.url = url;
    const HttpResult result = co_await state->http.send(request, Timings::current().documentTimeout);
    if (!result.ok())
        co_return Fetched<QString>::failure(result.error());
    // Any other status fails, 204 included; a request that got no reply keeps its own error text
    // instead.
    if (result.statusCode() != 200)
        co_return Fetched<QString>::failure(statusError);
    co_return Fetched<QString>::success(QString::fromUtf8(result.response().body));
}

// One stored document: the young stored copy without a request; else the host's reply, stored
// only once it reads; else the stored copy of any age; else the failure.
struct DocumentFetch {
    QString key;
    qint64 ttl;
    QUrl url;
    QString statusError;
};

template<typename T>
QCoro::Task<Fetched<T>> fetchDocument(std::shared_ptr<State> state, DocumentFetch wanted,
                                      Fetched<T> (*parse)(const QString &))
{
    // This reference stays valid across the await because the coroutine's own state parameter
    // keeps the cache alive.
    CacheService &cache = state->cache;
    if (cache.isFresh(wanted.key, wanted.ttl)) {
        if (const auto entry = cache.getCachedEntry(wanted.key))
            co_return parse(entry->text);
    }
    Fetched<T> fetched = Fetched<T>::failure(wanted.statusError);
    try {
        const Fetched<QString> body = co_await download(state, wanted.url, wanted.statusError);
        if (body.ok()) {
            fetched = parse(*body.value);
            // Stored only after parsing, so an unreadable reply cannot replace the last good copy.
            if (fetched.ok())
                cache.putCachedEntry(wanted.key, *body.value);
        } else {
            fetched = Fetched<T>::failure(body.error);
        }
    } catch (const std::exception &e) {
        fetched = Fetched<T>::failure(QString::fromUtf8(e.what()));
    }
    if (fetched.ok())
        co_return fetched;
    qCWarning(lcDocuments).noquote() << "[DocumentRepository]" << wanted.key << "failed:" << fetched.error;
    // With a stored copy the caller does not see the failure above; only the log records it.
    if (const auto entry = cache.getCachedEntry(wanted.key))
        co_return parse(entry->text);
    co_return fetched;
}

// fetchManifest() is not a coroutine, so its early failure needs a task that is already a result.
QCoro::Task<Fetched<SeasonManifest>> missingManifest() { co_return Fetched<SeasonManifest>::failure(kMissingManifest); }

} // namespace

QCoro::Task<Fetched<QList<Season>>> DocumentRepository::fetchIndex()
{
    // Everything the task needs is handed over by value here, so it does not depend on this object
    // afterwards.
    return fetchDocument<QList<Season>>(
        state_, DocumentFetch{indexKey, indexTtl, QUrl(state_->baseUrl + QStringLiteral("/index.json")), kIndexFailed},
        &DocumentRepository::parseIndex);
}

QCoro::Task<Fetched<SeasonManifest>> DocumentRepository::fetchManifest(QString manifestUrl)
{
    const auto address = resolveManifestUri(manifestUrl);
    if (!address)
        return missingManifest();
    // The key comes from the resolved address, so "2025" and "2025.json" share one stored copy.
    return fetchDocument<SeasonManifest>(
        state_, DocumentFetch{manifestCacheKey(address->toString(QUrl::FullyEncoded)), manifestTtl, *address, kManifestFailed},
        &DocumentRepository::parseManifest);
}

} // namespace quorvel
