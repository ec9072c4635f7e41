#pragma once

#include <QMap>
#include <QString>
#include <QUrl>

namespace quorvel {

// The backend's addresses: every request path is joined onto the base address and the API
// prefix. The base is the build setting QUORVEL_BACKEND_URL unless something else was set.
class ApiConfig {
public:
    ApiConfig() = delete;

    // The address of a path (a leading "/" is added when missing); an empty query map gives an
    // address without a query. The path may hold percent-encoded segments (see apiPath).
    static QUrl uri(const QString &path, const QMap<QString, QString> &query = {});
    // Where the chat WebSocket lives: the base address with the path "/ws".
    static QUrl rootUri();

    static QUrl baseUri();
    static QString apiPrefix(); // normalised: "" for the configured "/"

    // Points every address at another base (tests: the stand-in on 127.0.0.1) with a prefix as
    // configured before normalising. Returns false, changing nothing, when the base is not
    // allowed.
    static bool setBase(const QUrl &base, const QString &configuredPrefix = QStringLiteral("/"));
    // Back to the build setting.
    static void resetBase();

    // An absolute https address, or http on a loopback host; no query or fragment.
    static bool isAllowedBase(const QUrl &base);
    // Where uploaded bytes may go (an address the server hands out): https, or http on a
    // loopback host; never with user info.
    static bool isAllowedUploadAddress(const QString &address);

private:
    static QString normalizePrefix(const QString &configured);
    static QString mergePaths(const QString &basePath, const QString &prefix, const QString &path);
};

} // namespace quorvel
