#pragma once

#include "models/manual_models.h"
#include "services/cache_service.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace quorvel {

class PreferencesStore;

// A value, or the text of why there is none.
template<typename T>
struct Fetched {
    std::optional<T> value;
    QString error;

    static Fetched success(T v) { return Fetched{std::move(v), QString()}; }
    static Fetched failure(QString message) { return Fetched{std::nullopt, std::move(message)}; }
    bool ok() const { return value.has_value(); }
};

// The game-manual index and the season manifests from the content host. The last good text of
// each is kept through CacheService and answers while it is young (12 hours for the index,
// 6 for a manifest), and at any age when the host cannot deliver. A reply is read before it is
// stored, so a broken document never replaces a good copy.
class DocumentRepository {
public:
    // The base defaults to the content host's manifests address.
    explicit DocumentRepository(PreferencesStore &prefs, std::optional<QString> baseUrl = std::nullopt);
    DocumentRepository(const DocumentRepository &) = delete;
    DocumentRepository &operator=(const DocumentRepository &) = delete;

    static constexpr qint64 indexTtl = 43200;
    static constexpr qint64 manifestTtl = 21600;
    static inline const QString indexKey = QStringLiteral("manual_index");

    QString baseUrl() const;

    // The seasons of the index.
    QCoro::Task<Fetched<QList<Season>>> fetchIndex();
    // The manifest at a season's manifest address.
    QCoro::Task<Fetched<SeasonManifest>> fetchManifest(QString manifestUrl);

    // Index text as seasons: a list of season objects, or an object with "seasons".
    static Fetched<QList<Season>> parseIndex(const QString &text);
    static Fetched<SeasonManifest> parseManifest(const QString &text);
    // The manifest's address: ".json" added to a bare name, relative text resolved against the
    // base; nullopt for empty text.
    std::optional<QUrl> resolveManifestUri(const QString &text) const;
    static std::optional<QUrl> resolveManifestUri(const QString &text, const QString &baseUrl);
    // "manual_manifest_" + the SHA-256 of the address text in 64 lower-case hex digits.
    static QString manifestCacheKey(const QString &addressText);

    struct State;

private:
    // Shared with the calls under way, so that a call outlives a repository dropped meanwhile.
    std::shared_ptr<State> state_;
};

} // namespace quorvel
