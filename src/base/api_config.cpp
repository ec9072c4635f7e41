/*
 * Holds one base address and prefix for the whole process and joins request paths onto them. The
 * first value comes from the build setting, checked at compile time; a later one must pass
 * isAllowedBase in setBase. Addresses are built from the current value on each call, so a change
 * affects only those made afterwards.
 */
#include "base/api_config.h"

#include "base/log.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrlQuery>
#include <string_view>

namespace quorvel {

namespace {

// The build setting is checked when the program is built: https, or http on a loopback host.
constexpr bool allowedBuildBase(std::string_view url)
{
    constexpr std::string_view https = "https://";
    constexpr std::string_view http = "http://";
    // The scheme alone is not enough: at least one character must follow it.
    if (url.substr(0, https.size()) == https)
        return url.size() > https.size();
    if (url.substr(0, http.size()) != http)
        return false;
    const std::string_view rest = url.substr(http.size());
    // IPv6 is matched before the host is cut out, because cutting at the first ":" would leave
    // only "[".
    if (rest.substr(0, 6) == "[::1]:" || rest == "[::1]" || rest.substr(0, 6) == "[::1]/")
        return true;
    const std::string_view host = rest.substr(0, rest.find_first_of(":/"));
    if (host == "localhost")
        return true;
    if (host.substr(0, 4) != "127.")
        return false;
    // The "127." test alone would let the name 127.evil.org through; only digits and dots may
    // follow.
    for (char c : host)
        if (!(c == '.' || (c >= '0' && c <= '9')))
            return false;
    return true;
}
static_assert(allowedBuildBase(QUORVEL_BACKEND_URL),
              "QUORVEL_BACKEND_URL must be an https address (http only for a loopback host)");
// Samples that pin the rule itself: a change to allowedBuildBase that breaks one of them stops the
// build.
static_assert(allowedBuildBase("http://127.0.0.1:8787") && allowedBuildBase("https://api.example.org")
              && !allowedBuildBase("http://api.example.org") && !allowedBuildBase("http://127.evil.org"));

struct Config {
    QUrl base;
    QString prefix;
};

Config buildConfig()
{
    // The configured prefix is "/", which normalises to the empty text.
    return Config{QUrl(QStringLiteral(QUORVEL_BACKEND_URL)), QString()};
}

// Returns the stored object itself, which setBase and resetBase assign through.
Config &config()
{
    static Config current = buildConfig();
    return current;
}

QUrl withPath(QUrl url, const QString &path)
{
    // Paths arrive with their arguments percent-encoded already; keep those escapes as they are.
    url.setPath(path, QUrl::TolerantMode);
    // A null string removes the query together with its "?"; an empty one would leave the "?"
    // behind.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

} // namespace

// "api/" and "/api" both become "/api", while "" and "/" become the empty text.
QString ApiConfig::normalizePrefix(const QString &configured)
{
    QString prefix = configured.trimmed();
    if (!prefix.startsWith(QLatin1Char('/')))
        prefix.prepend(QLatin1Char('/'));
    if (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    return prefix == QLatin1String("/") ? QString() : prefix;
}

// Joins the parts with single slashes: base "/srv/", prefix "/api" and path "/teams" give
// "/srv/api/teams". Slashes at the edges of each part go, so a path's trailing slash is lost; with
// no part left the result is "/".
QString ApiConfig::mergePaths(const QString &basePath, const QString &prefix, const QString &path)
{
    static const QRegularExpression edgeSlashes(QStringLiteral("^/+|/+$"));
    QStringList parts;
    if (!basePath.isEmpty())
        parts.append(basePath);
    // A path that already carries the prefix does not get it twice. Comparing with a "/" added
    // keeps "/apis/x" from passing as a path under "/api".
    if (!prefix.isEmpty() && !path.startsWith(prefix + QLatin1Char('/')) && path != prefix)
        parts.append(prefix);
    parts.append(path);
    QStringList kept;
    for (QString part : parts) {
        part.remove(edgeSlashes);
        if (!part.isEmpty())
            kept.append(part);
    }
    return QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

QUrl ApiConfig::uri(const QString &path, const QMap<QString, QString> &query)
{
    // The leading slash must be there before merging, since the prefix test compares from it.
    const QString full = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    const Config &c = config();
    QUrl url = withPath(c.base, mergePaths(c.base.path(QUrl::FullyEncoded), c.prefix, full));
    if (!query.isEmpty()) {
        // Keys and values are fully percent-encoded so that "&", "=", "+" and "#" keep no meaning.
        QUrlQuery q;
        // A QMap runs in key order, so equal queries give equal addresses.
        for (auto it = query.cbegin(); it != query.cend(); ++it)
            q.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(it.key())),
                           QString::fromLatin1(QUrl::toPercentEncoding(it.value())));
        url.setQuery(q);
    }
    return url;
}

QUrl ApiConfig::rootUri()
{
    const Config &c = config();
    // Leaves out the API prefix but keeps the base's own path and scheme: a base path "/srv" gives
    // "/srv/ws".
    return withPath(c.base, mergePaths(c.base.path(QUrl::FullyEncoded), QString(), QStringLiteral("/ws")));
}

QUrl ApiConfig::baseUri() { return config().base; }

QString ApiConfig::apiPrefix() { return config().prefix; }

bool ApiConfig::isAllowedBase(const QUrl &base)
{
    if (!base.isValid() || base.host().isEmpty() || base.hasQuery() || base.hasFragment() || !base.userInfo().isEmpty())
        return false;
    if (base.scheme() == QLatin1String("https"))
        return true;
    if (base.scheme() != QLatin1String("http"))
        return false;
    // QHostAddress only parses literal addresses and looks up no names, so a host name other than
    // localhost fails here.
    return base.host() == QLatin1String("localhost") || QHostAddress(base.host()).isLoopback();
}

bool ApiConfig::isAllowedUploadAddress(const QString &address)
{
    // Strict parsing rejects a malformed address instead of repairing it. Unlike a base, an upload
    // address may have a query.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http")
        && (url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback());
}

bool ApiConfig::setBase(const QUrl &base, const QString &configuredPrefix)
{
    if (!isAllowedBase(base)) {
        // User info is cut from the logged address, as it may hold a password.
        qCWarning(lcNet).noquote() << "ApiConfig: refused base address" << base.toString(QUrl::RemoveUserInfo);
        return false;
    }
    config() = Config{base, normalizePrefix(configuredPrefix)};
    return true;
}

void ApiConfig::resetBase() { config() = buildConfig(); }

} // namespace quorvel
