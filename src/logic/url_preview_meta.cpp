/*
 * Reads a link preview out of a page's HTML with regular expressions, without building a document
 * tree. parseUrlPreview cuts the page to its first previewHeadChars characters, finds the "<meta"
 * positions once and shares them among its metaContent lookups. Those take their compiled patterns
 * from a cache that lives as long as the program and has no lock, so calls must not overlap on
 * several threads. For each field the candidates stand in order of preference, and the first that
 * is not blank wins.
 */
#include "logic/url_preview_meta.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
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
    // The returned reference points into this hash and may be invalidated by the next insertion,
    // so metaContent finishes with one key before another is asked for.
    static QHash<QString, MetaPatterns> cache;
    auto it = cache.find(key);
    if (it == cache.end()) {
        // Escaping makes the key match literally. As the pattern has quotes on both sides of it,
        // "og:image" does not match "og:image:width".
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

// Where each "<meta" tag begins, found once per page.
QList<qsizetype> metaTagStarts(const QString &head)
{
    static const QString meta = QStringLiteral("<meta");
    QList<qsizetype> starts;
    for (qsizetype at = head.indexOf(meta, 0, Qt::CaseInsensitive); at >= 0;
         at = head.indexOf(meta, at + meta.size(), Qt::CaseInsensitive))
        starts.append(at);
    return starts;
}

// The first match of the pattern, tried only where a "<meta" tag begins. Each try sees the text
// up to the next tag (at most 16,384 characters), so a page costs a few short matches per tag
// rather than a pass over the whole page per tag.
std::optional<QString> firstMetaMatch(const QString &head, const QList<qsizetype> &starts,
                                      const QRegularExpression &pattern)
{
    constexpr qsizetype window = 16384;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype at = starts.at(i);
        // With tags at 100 and 40000, the first try sees the text from 100 up to 16484. The last
        // tag has no successor, so the end of the text bounds it instead.
        const qsizetype end = std::min(i + 1 < starts.size() ? starts.at(i + 1) : head.size(), at + window);
        // Anchoring keeps a failed try from sliding forward through the rest of the window.
        const QRegularExpressionMatch m = pattern.match(QStringView(head).sliced(at, end - at), 0,
                                                        QRegularExpression::NormalMatch,
                                                        QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch())
            return m.captured(1);
    }
    return std::nullopt;
}

// Declared ahead because extractMetaContent calls it before its definition.
std::optional<QString> metaContent(const QString &head, const QList<qsizetype> &starts, const QString &key);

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
    // Trimming comes last, so a text of nothing but "&nbsp;" ends up empty, which metaContent and
    // extractTitleTag treat as missing.
    return out.trimmed();
}

std::optional<QString> extractMetaContent(const QString &head, const QString &key)
{
    return metaContent(head, metaTagStarts(head), key);
}

namespace {

std::optional<QString> metaContent(const QString &head, const QList<qsizetype> &starts, const QString &key)
{
    const MetaPatterns &patterns = patternsFor(key);
    // All tags are searched with the key's attribute first before the other order is tried, so
    // such a tag wins even over an earlier one written the other way round. A value that decodes
    // to nothing also moves on to the other order, not to the next tag.
    for (const QRegularExpression *pattern : {&patterns.attributeFirst, &patterns.contentFirst}) {
        const std::optional<QString> raw = firstMetaMatch(head, starts, *pattern);
        if (!raw)
            continue;
        const QString decoded = decodeHtmlEntities(*raw);
        if (!decoded.isEmpty())
            return decoded;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> extractTitleTag(const QString &head)
{
    // The dot matches line breaks too, so a title may span lines, and the lazy group stops at the
    // first closing tag.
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
    // A value without a scheme is relative to the page: "/a.png" takes over the page's scheme and
    // host, "//host/a.png" only its scheme.
    return (image.scheme().isEmpty() ? page.resolved(image) : image).toString(QUrl::FullyEncoded);
}

std::optional<UrlPreviewData> parseUrlPreview(const QString &page, const QUrl &pageUrl)
{
    const QString head = page.left(previewHeadChars);
    const QList<qsizetype> starts = metaTagStarts(head);
    const auto meta = [&head, &starts](const char *key) { return metaContent(head, starts, QLatin1String(key)); };
    UrlPreviewData data;
    // The list is evaluated in full before firstNonEmpty picks from it, so the title tag is read
    // even when a meta title wins.
    data.title = firstNonEmpty({meta("og:title"), meta("twitter:title"), extractTitleTag(head)});
    data.description = firstNonEmpty({meta("og:description"), meta("twitter:description"), meta("description")});
    const std::optional<QString> image = firstNonEmpty({meta("og:image"), meta("twitter:image"), meta("twitter:image:src")});
    data.siteName = firstNonEmpty({meta("og:site_name"), meta("twitter:site")});
    // A site name alone is not enough for a preview.
    if (!data.title && !data.description && !image)
        return std::nullopt;
    data.imageUrl = resolvePreviewImageUrl(image, pageUrl);
    data.url = pageUrl.toString(QUrl::FullyEncoded);
    data.host = pageUrl.host();
    return data;
}

} // namespace quorvel
