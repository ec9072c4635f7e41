#pragma once

#include "logic/address_policy.h"
#include "logic/url_preview_cache.h"
#include "logic/url_preview_meta.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace quorvel {

class GuardedFetcher;
template<typename T>
class SingleFlight;

// Link previews: fetches a page the member's message links to (straight from its server, never
// through the backend), reads its title, description, picture and site name, and remembers the
// outcome. One request per address at a time, shared by every asker. Never fails: every failure
// is "nothing", remembered as a miss.
class UrlPreviewService : public QObject {
    Q_OBJECT
public:
    explicit UrlPreviewService(AddressPolicy policy = AddressPolicy::production(), QObject *parent = nullptr);
    ~UrlPreviewService() override;

    static constexpr qint64 maxBodyBytes = 256 * 1024;
    static constexpr std::chrono::milliseconds fetchBound{8000};

    QCoro::Task<std::optional<UrlPreviewData>> fetch(QString address);

    // How many page fetches started (for tests of sharing and caching).
    int fetchesStarted() const { return fetchesStarted_; }

private:
    using Flight = SingleFlight<std::optional<UrlPreviewData>>;
    QCoro::Task<std::optional<UrlPreviewData>> fetchInternal(QUrl url);
    void remember(const QString &address, const std::optional<UrlPreviewData> &data);

    GuardedFetcher *fetcher_;
    UrlPreviewCache cache_;
    QHash<QString, std::shared_ptr<Flight>> inFlight_;
    int fetchesStarted_ = 0;
};

} // namespace quorvel
