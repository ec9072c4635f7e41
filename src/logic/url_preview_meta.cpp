#include "logic/url_preview_meta.h"

#include <QHash>
#include <QRegularExpression>
#include <initializer_list>

namespace quorvel {

namespace {

struct MetaPatterns {
    QRegularExpression attributeFirst;
    QRegularExpression contentFirst;
};

// Both searches for a key, anchored at a "<meta": the key's attribute then "content", or the
// other way round. Values hold no quote of either kind.
const MetaPatterns &patternsFor(const QString &key)
{
    static QHash<QString, MetaPatterns> cache;
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QString k = QRegularExpression::escape(key);
        const auto options = QRegularExpression::CaseInsensitiveOption;
        MetaPatterns p{
            QRegularExpression(QStringLiteral(R"(<meta[^>]*?(?:property|name)=["']%1["'][^>]*?content=["']([^"']+)["'])")
                                   .arg(k),
                               options),
            QRegularExpression(QStringLiteral(R"(<meta[^>]*?content=["']([^"']+)["'][^>]*?(?:property|name)=["']%1["'])")
                                   .arg(k),
                               options)};
        p.attributeFirst.optimize();
        p.contentFirst.optimize();
        it = cache.insert(key, std::move(p));
    }
    return *it;
}

// The first match of the pattern, tried only where a "<meta" tag begins.
std::optional<QString> firstMetaMatch(const QString &head, const QRegularExpression &pattern)
{
    static const QString meta = QStringLiteral("<meta");
    qsizetype at = head.indexOf(meta, 0, Qt::CaseInsensitive);
    while (at >= 0) {
        const QRegularExpressionMatch m =
            pattern.match(head, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch())
            return m.captured(1);
        at = head.indexOf(meta, at + meta.size(), Qt::CaseInsensitive);
    }
    return std::nullopt;
}

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

std::optional<QString> firstNonEmpty(std::initializer_list<std::optional<QString>> values)
{
    for (const auto &v : values)
        if (const auto kept = nonEmpty(v))
            return kept;
    return std::nullopt;
}

} // namespace

std::optional<QUrl> normalizePreviewUrl(const QString &address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(QLatin1String("www.")))
        text.prepend(QLatin1String("https://"));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return QUrl(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
}

QString decodeHtmlEntities(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&#39;"), QLatin1String("'"));
    out.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    return out.trimmed();
}

std::optional<QString> extractMetaContent(const QString &head, const QString &key)
{
    const MetaPatterns &patterns = patternsFor(key);
    for (const QRegularExpression *pattern : {&patterns.attributeFirst, &patterns.contentFirst}) {
        const std::optional<QString> raw = firstMetaMatch(head, *pattern);
        if (!raw)
            continue;
        const QString decoded = decodeHtmlEntities(*raw);
        if (!decoded.isEmpty())
            return decoded;
    }
    return std::nullopt;
}

std::optional<QString> extractTitleTag(const QString &head)
{
    static const QRegularExpression title(QStringLiteral(R"(<title[^>]*>(.*?)</title>)"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = title.match(head);
    if (!m.hasMatch())
        return std::nullopt;
    const QString text = decodeHtmlEntities(m.captured(1));
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> resolvePreviewImageUrl(const std::optional<QString> &value, const QUrl &page)
{
    if (!value || value->isEmpty())
        return std::nullopt;
    const QUrl image(*value, QUrl::StrictMode);
    if (!image.isValid())
        return std::nullopt;
    return (image.scheme().isEmpty() ? page.resolved(image) : image).toString(QUrl::FullyEncoded);
}

std::optional<UrlPreviewData> parseUrlPreview(const QString &page, const QUrl &pageUrl)
{
    const QString head = page.left(previewHeadChars);
    const auto meta = [&head](const char *key) { return extractMetaContent(head, QLatin1String(key)); };
    UrlPreviewData data;
    data.title = firstNonEmpty({meta("og:title"), meta("twitter:title"), extractTitleTag(head)});
    data.description = firstNonEmpty({meta("og:description"), meta("twitter:description"), meta("description")});
    const std::optional<QString> image = firstNonEmpty({meta("og:image"), meta("twitter:image"), meta("twitter:image:src")});
    data.siteName = firstNonEmpty({meta("og:site_name"), meta("twitter:site")});
    if (!data.title && !data.description && !image)
        return std::nullopt;
    data.imageUrl = resolvePreviewImageUrl(image, pageUrl);
    data.url = pageUrl.toString(QUrl::FullyEncoded);
    data.host = pageUrl.host();
    return data;
}

} // namespace quorvel
