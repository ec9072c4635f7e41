#include "services/deep_link_service.h"

#include "base/join_code_mask.h"
#include "base/log.h"
#include "platform/link_source.h"

#include <QStringList>
#include <exception>

namespace quorvel {

namespace {

// Path segments as a link's reader sees them: the leading slash dropped, empty segments kept
// (so "/join/" is "join" and ""), each one percent-decoded on its own so that an encoded "/"
// stays inside its segment.
QStringList pathSegments(const QUrl &link)
{
    QString path = link.path(QUrl::FullyEncoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.isEmpty())
        return {};
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString &segment : segments)
        segment = QUrl::fromPercentEncoding(segment.toUtf8());
    return segments;
}

std::optional<QString> codeFrom(const QString &segment)
{
    QString code = segment.toUpper().trimmed();
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

} // namespace

DeepLinkService::DeepLinkService(QObject *parent)
    : QObject(parent)
{}

DeepLinkService::~DeepLinkService() { dispose(); }

QString DeepLinkService::webHost() { return QStringLiteral(QUORVEL_WEB_HOST).toLower(); }

std::optional<QString> DeepLinkService::parseJoinCode(const QUrl &link)
{
    if (!link.isValid())
        return std::nullopt;
    const QString scheme = link.scheme();
    const QStringList segments = pathSegments(link);

    // Web form: https or http on our host, "/join/<code>".
    if ((scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && link.host().compare(webHost(), Qt::CaseInsensitive) == 0 && segments.size() >= 2
        && segments.first() == QLatin1String("join"))
        return codeFrom(segments.at(1));

    // Application form: "quorvel://join/<code>".
    if (scheme == QLatin1String("quorvel") && link.host().compare(QLatin1String("join"), Qt::CaseInsensitive) == 0
        && !segments.isEmpty())
        return codeFrom(segments.first());

    return std::nullopt;
}

void DeepLinkService::init(LinkSource &source, QObject *receiver, JoinCodeHandler handler)
{
    dispose();
    receiver_ = receiver;
    hasReceiver_ = receiver != nullptr;
    handler_ = std::move(handler);

    // Later links first, so that none slips through while the first one is handled.
    linkConnection_ = connect(&source, &LinkSource::linkReceived, this, &DeepLinkService::handleUri);
    errorConnection_ = connect(&source, &LinkSource::failed, this, [](const QString &error) {
        qCWarning(lcApp).noquote() << QStringLiteral("DeepLinkService: stream error: ") + error;
    });

    // The link that started the program joins once, not again on every later init.
    if (initialLinkTaken_)
        return;
    initialLinkTaken_ = true;
    std::optional<QUrl> initial;
    try {
        initial = source.initialLink();
    } catch (const std::exception &error) {
        qCWarning(lcApp).noquote() << QStringLiteral("DeepLinkService: initial link error: ")
                + QString::fromUtf8(error.what());
        return;
    }
    if (initial)
        handleUri(*initial);
}

void DeepLinkService::dispose()
{
    disconnect(linkConnection_);
    disconnect(errorConnection_);
    linkConnection_ = {};
    errorConnection_ = {};
}

void DeepLinkService::handleUri(const QUrl &link)
{
    const std::optional<QString> code = parseJoinCode(link);
    if (!code)
        return;
    // A receiver that has gone takes no codes; without one the handler stands alone.
    if (!handler_ || (receiver_.isNull() && hasReceiver_))
        return;
    qCDebug(lcApp).noquote() << QStringLiteral("DeepLinkService: incoming join code ") + maskJoinCode(*code);
    handler_(*code);
}

} // namespace quorvel
