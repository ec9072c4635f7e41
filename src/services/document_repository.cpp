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
    QString base = baseUrl.value_or(ContentHost::manifestsBase());
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    state_ = std::make_shared<State>(prefs, base);
}

QString DocumentRepository::baseUrl() const { return state_->baseUrl; }

Fetched<QList<Season>> DocumentRepository::parseIndex(const QString &text)
{
    QString error;
    const auto doc = decode(text, error);
    if (!doc)
        return Fetched<QList<Season>>::failure(error);
    try {
        if (doc->isArray()) {
            QList<Season> seasons;
            for (const QJsonValue &item : doc->array()) {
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
    if (!address.contains(QLatin1Char('.')) && !address.contains(QLatin1Char('?')))
        address += QStringLiteral(".json");
    const QUrl reference(address);
    if (!reference.scheme().isEmpty())
        return reference;
    return QUrl(baseUrl + QLatin1Char('/')).resolved(reference);
}

QString DocumentRepository::manifestCacheKey(const QString &addressText)
{
    return QStringLiteral("manual_manifest_")
        + QString::fromLatin1(QCryptographicHash::hash(addressText.toUtf8(), QCryptographicHash::Sha256).toHex());
}

namespace {

using State = DocumentRepository::State;

// The body of a 200 reply, or why there is none. Addresses other than https (http on loopback)
// fail as a refused reply would.
QCoro::Task<Fetched<QString>> download(std::shared_ptr<State> state, QUrl url, QString statusError)
{
    if (!ContentHost::isAllowedAddress(url)) {
        qCWarning(lcDocuments).noquote() << "[DocumentRepository] refused address" << url.scheme() + QStringLiteral(":");
        co_return Fetched<QString>::failure(statusError);
    }
    HttpRequest request;
    request.url = url;
    const HttpResult result = co_await state->http.send(request, Timings::current().documentTimeout);
    if (!result.ok())
        co_return Fetched<QString>::failure(result.error());
    if (result.statusCode() != 200)
        co_return Fetched<QString>::failure(statusError);
    co_return Fetched<QString>::success(QString::fromUtf8(result.response().body));
}

QCoro::Task<Fetched<QList<Season>>> fetchIndexOf(std::shared_ptr<State> state)
{
    const QString &indexKey = DocumentRepository::indexKey;
    CacheService &cache = state->cache;
    if (cache.isFresh(indexKey, DocumentRepository::indexTtl)) {
        if (const auto entry = cache.getCachedEntry(indexKey))
            co_return DocumentRepository::parseIndex(entry->text);
    }
    Fetched<QList<Season>> fetched = Fetched<QList<Season>>::failure(kIndexFailed);
    try {
        const Fetched<QString> body =
            co_await download(state, QUrl(state->baseUrl + QStringLiteral("/index.json")), kIndexFailed);
        if (body.ok()) {
            fetched = DocumentRepository::parseIndex(*body.value);
            if (fetched.ok())
                cache.putCachedEntry(indexKey, *body.value);
        } else {
            fetched = Fetched<QList<Season>>::failure(body.error);
        }
    } catch (const std::exception &e) {
        fetched = Fetched<QList<Season>>::failure(QString::fromUtf8(e.what()));
    }
    if (fetched.ok())
        co_return fetched;
    qCWarning(lcDocuments).noquote() << "[DocumentRepository] index:" << fetched.error;
    if (const auto entry = cache.getCachedEntry(indexKey))
        co_return DocumentRepository::parseIndex(entry->text);
    co_return fetched;
}

QCoro::Task<Fetched<SeasonManifest>> fetchManifestOf(std::shared_ptr<State> state, QString manifestUrl)
{
    CacheService &cache = state->cache;
    const auto address = DocumentRepository::resolveManifestUri(manifestUrl, state->baseUrl);
    if (!address)
        co_return Fetched<SeasonManifest>::failure(kMissingManifest);
    const QString key = DocumentRepository::manifestCacheKey(address->toString(QUrl::FullyEncoded));
    if (cache.isFresh(key, DocumentRepository::manifestTtl)) {
        if (const auto entry = cache.getCachedEntry(key))
            co_return DocumentRepository::parseManifest(entry->text);
    }
    Fetched<SeasonManifest> fetched = Fetched<SeasonManifest>::failure(kManifestFailed);
    try {
        const Fetched<QString> body = co_await download(state, *address, kManifestFailed);
        if (body.ok()) {
            fetched = DocumentRepository::parseManifest(*body.value);
            if (fetched.ok())
                cache.putCachedEntry(key, *body.value);
        } else {
            fetched = Fetched<SeasonManifest>::failure(body.error);
        }
    } catch (const std::exception &e) {
        fetched = Fetched<SeasonManifest>::failure(QString::fromUtf8(e.what()));
    }
    if (fetched.ok())
        co_return fetched;
    qCWarning(lcDocuments).noquote() << "[DocumentRepository] manifest:" << fetched.error;
    if (const auto entry = cache.getCachedEntry(key))
        co_return DocumentRepository::parseManifest(entry->text);
    co_return fetched;
}

} // namespace

QCoro::Task<Fetched<QList<Season>>> DocumentRepository::fetchIndex() { return fetchIndexOf(state_); }

QCoro::Task<Fetched<SeasonManifest>> DocumentRepository::fetchManifest(QString manifestUrl)
{
    return fetchManifestOf(state_, std::move(manifestUrl));
}

} // namespace quorvel
