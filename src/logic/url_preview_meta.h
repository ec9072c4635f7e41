#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace quorvel {

// What a link preview shows of a page.
struct UrlPreviewData {
    QString url;  // the normalized page address
    QString host; // the page address's host
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> imageUrl; // absolute
    std::optional<QString> siteName;

    bool operator==(const UrlPreviewData &) const = default;
};

// Only the first this many characters of a page are searched.
inline constexpr qsizetype previewHeadChars = 220000;

// Trimmed; "https://" before a lower-case "www."; an http(s) address with a host written in its
// standard form, or nothing.
std::optional<QUrl> normalizePreviewUrl(const QString &address);

// The first meta tag naming the key ("property" or "name") with a non-empty "content", in
// either attribute order; decoded. Absent when there is none.
std::optional<QString> extractMetaContent(const QString &head, const QString &key);
// The text of the first title element, decoded; absent when empty.
std::optional<QString> extractTitleTag(const QString &head);
// &amp; first, then &lt; &gt; &quot; &#39; &nbsp;, then trimmed.
QString decodeHtmlEntities(const QString &text);
// The picture's address made absolute against the page; absent when empty or unreadable.
std::optional<QString> resolvePreviewImageUrl(const std::optional<QString> &value, const QUrl &page);

// The preview of a page's text (searched in its first 220,000 characters); absent when it has no
// title, description or picture.
std::optional<UrlPreviewData> parseUrlPreview(const QString &page, const QUrl &pageUrl);

} // namespace quorvel
