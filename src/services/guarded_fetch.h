#pragma once

#include "logic/address_policy.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace quorvel {

struct GuardedFetchOptions {
    QByteArray accept = "*/*";
    QByteArray userAgent = "Quorvel";
    std::chrono::milliseconds total{8000}; // the whole exchange, redirects included
    qint64 maxBytes = 256 * 1024;
    // At the cap: keep what was read and stop (a page's head), or fail (a picture).
    bool keepTruncated = true;
    int maxRedirects = 5;
    // Addresses of this origin skip the address policy (the backend's own files).
    std::optional<QUrl> trustedOrigin;
};

struct GuardedFetchResult {
    bool ok = false; // a reply came (of any status)
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    bool truncated = false;
    QUrl finalUrl;
    QString error;
};

// A GET of an address someone else chose (a link in a message, a picture): http(s) only; the
// host is resolved and every address checked against the policy before a connection is made, and
// the request goes to the checked address (the name stays in the Host header and the certificate
// check); redirects are followed by hand, each hop checked again. No cookies are kept or sent, no
// credentials, no request log; proxies are not used, so the checked address is the one reached.
class GuardedFetcher : public QObject {
    Q_OBJECT
public:
    explicit GuardedFetcher(AddressPolicy policy, QObject *parent = nullptr);
    ~GuardedFetcher() override;

    QCoro::Task<GuardedFetchResult> get(QUrl url, GuardedFetchOptions options);

    const AddressPolicy &policy() const { return policy_; }

private:
    AddressPolicy policy_;
    QPointer<QNetworkAccessManager> nam_;
};

// Whether an address someone else chose may be handed to a component that connects by itself
// (the video player): http(s) with a host, and either of the trusted origin or naming only
// machines the policy admits. The name is resolved here, within `bound`.
QCoro::Task<bool> admitsAddress(QUrl url, AddressPolicy policy, std::optional<QUrl> trustedOrigin,
                                std::chrono::milliseconds bound);

} // namespace quorvel
