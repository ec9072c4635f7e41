/*
 * Holds one process-wide base address, either the build setting or a replacement that has passed
 * the address check, and works out the manifests' address from it at each call, so a changed base
 * shows in the next one.
 */
#include "services/content_host.h"

#include "base/api_config.h"

#include <optional>

namespace quorvel {

namespace {

std::optional<QUrl> &override()
{
    static std::optional<QUrl> base;
    return base;
}

} // namespace

QUrl ContentHost::base() { return override().value_or(QUrl(QStringLiteral(QUORVEL_CONTENT_URL))); }

bool ContentHost::setBase(const QUrl &base)
{
    if (!isAllowedAddress(base))
        return false;
    override() = base;
    return true;
}

void ContentHost::resetBase() { override().reset(); }

QString ContentHost::manifestsBase()
{
    QString text = base().toString(QUrl::FullyEncoded);
    // Strips every trailing slash, so a base ending in "//" still gives exactly one before
    // "files".
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text + QStringLiteral("/files/manifests/frc");
}

bool ContentHost::isAllowedAddress(const QUrl &url)
{
    // The same rule as for addresses the backend hands out for uploads.
    return ApiConfig::isAllowedUploadAddress(url.toString(QUrl::FullyEncoded));
}

} // namespace quorvel
