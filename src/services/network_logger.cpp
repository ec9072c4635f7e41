/*
 * Keeps a bounded in-memory record of HTTP exchanges whose headers and bodies are masked and
 * shortened before they are stored. beginRequest appends an entry and hands back its id;
 * completeRequest or failRequest later looks the entry up by that id and fills in the outcome,
 * from which status() and durationMicros() are derived. An id whose entry has been dropped or
 * cleared is ignored. Changes go through scheduleNotify, which gathers a burst into one changed()
 * signal, and listeners then fetch a fresh copy with entries().
 */
#include "services/network_logger.h"

#include "base/join_code_mask.h"
#include "platform/clock.h"
#include "platform/timings.h"

#include <QUuid>
#include <algorithm>

namespace quorvel {

namespace {

const QString kMask = QStringLiteral("••••••••");

// Headers whose values are credentials.
bool isCredentialHeader(const QString &name)
{
    const QString lower = name.toLower();
    return lower == QLatin1String("authorization") || lower == QLatin1String("proxy-authorization")
        || lower == QLatin1String("cookie") || lower == QLatin1String("set-cookie");
}

// Yields the text stored in place of a credential. "Bearer abc" becomes the word "Bearer", a space
// and the mask; a value without a space, such as a bare token, is masked whole, and so are both
// cookie headers. The mask has one fixed length, so the log does not show how long the credential
// was.
QString maskValue(const QString &name, const QString &value)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("authorization") || lower == QLatin1String("proxy-authorization")) {
        // Keep the scheme word ("Bearer") so the log still says what kind of credential was sent.
        const QString trimmed = value.trimmed();
        const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
        if (space > 0)
            return trimmed.left(space) + QLatin1Char(' ') + kMask;
    }
    return kMask;
}

// Header names keep the case they came with and QMap compares them exactly, so the cheap lookup of
// the lower-case name comes first and a scan that ignores case follows. With no such header the
// result is nullopt, which isTextLike takes for text.
std::optional<QString> contentType(const QMap<QString, QString> &headers)
{
    const auto exact = headers.constFind(QStringLiteral("content-type"));
    if (exact != headers.cend())
        return exact.value();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        if (it.key().toLower() == QLatin1String("content-type"))
            return it.value();
    return std::nullopt;
}

bool isTextLike(const std::optional<QString> &type)
{
    if (!type)
        return true;
    const QString lower = type->toLower();
    // Substring matching also covers parameters and suffixed types: "application/problem+json;
    // charset=utf-8" matches on "json", while "image/png" matches nothing and its body is omitted.
    for (const char *marker : {"json", "text", "xml", "html", "x-www-form-urlencoded", "graphql", "javascript", "yaml"})
        if (lower.contains(QLatin1String(marker)))
            return true;
    return false;
}

// "[omitted: ...]" and "[truncated ...]" with the body's length in characters.
QString omittedText(const std::optional<QString> &type, qsizetype chars)
{
    return QStringLiteral("[omitted: non-text content-type %1; %2 chars]")
        .arg(type.value_or(QStringLiteral("unknown")))
        .arg(chars);
}

QString truncatedText(qsizetype chars)
{
    return QStringLiteral("[truncated to %1 chars of %2]\n").arg(NetworkLogger::maxBodyChars).arg(chars);
}

// The length in UTF-16 units of the text the bytes decode to, decoded a piece at a time; the
// pieces end before a byte that begins a character, so none is cut in two.
qsizetype utf16Length(const QByteArray &utf8)
{
    constexpr qsizetype kPiece = 1 << 20;
    qsizetype length = 0;
    for (qsizetype at = 0; at < utf8.size();) {
        qsizetype end = std::min(at + kPiece, utf8.size());
        // A UTF-8 character has at most three continuation bytes, so three steps back are enough.
        // If a four-byte character starts at byte 1048575, the first end, 1048576, falls on a
        // continuation byte and moves back by one.
        for (int back = 0; back < 3 && end < utf8.size() && (quint8(utf8.at(end)) & 0xC0) == 0x80; ++back)
            --end;
        length += QString::fromUtf8(QByteArrayView(utf8).sliced(at, end - at)).size();
        at = end;
    }
    return length;
}

} // namespace

QString requestStatusText(RequestStatus status)
{
    switch (status) {
    case RequestStatus::pending: return QStringLiteral("RequestStatus.pending");
    case RequestStatus::success: return QStringLiteral("RequestStatus.success");
    case RequestStatus::clientError: return QStringLiteral("RequestStatus.clientError");
    case RequestStatus::serverError: return QStringLiteral("RequestStatus.serverError");
    case RequestStatus::networkError: return QStringLiteral("RequestStatus.networkError");
    }
    return QString();
}

QString NetworkEntry::shortPath() const
{
    const QString path = url.path();
    if (path.size() <= 40)
        return path;
    return QStringLiteral("…") + path.right(38);
}

std::optional<qint64> NetworkEntry::durationMicros() const
{
    if (!endedAt)
        return std::nullopt;
    return endedAt->microsSinceEpoch() - startedAt.microsSinceEpoch();
}

// The order decides: a recorded error wins over a status code, and an entry with neither is still
// pending.
RequestStatus NetworkEntry::status() const
{
    if (error)
        return RequestStatus::networkError;
    if (!statusCode)
        return RequestStatus::pending;
    if (*statusCode >= 200 && *statusCode <= 299)
        return RequestStatus::success;
    if (*statusCode >= 400 && *statusCode <= 499)
        return RequestStatus::clientError;
    return RequestStatus::serverError;
}

NetworkLogger::NetworkLogger(QObject *parent)
    : QObject(parent)
{
    notifyTimer_.setSingleShot(true);
    connect(&notifyTimer_, &QTimer::timeout, this, &NetworkLogger::changed);
}

QList<NetworkEntry> NetworkLogger::entries() const
{
    QList<NetworkEntry> copy;
    copy.reserve(entries_.size());
    for (auto it = entries_.crbegin(); it != entries_.crend(); ++it)
        copy.append(*it);
    return copy;
}

std::optional<QString> NetworkLogger::sanitizeBody(const std::optional<QString> &body,
                                                   const std::optional<QString> &type)
{
    if (!body)
        return std::nullopt;
    if (!isTextLike(type))
        return omittedText(type, body->size());
    // Join codes are masked before the cut, so no part of one is left at the edge.
    const QString masked = maskJoinCodesInJson(*body);
    // The note stands in front of the kept text, so the result is longer than maxBodyChars. It
    // gives the unmasked length: a body of 5000 characters yields "[truncated to 2000 chars of
    // 5000]", a line break and the first 2000 masked characters.
    if (masked.size() > maxBodyChars)
        return truncatedText(body->size()) + masked.left(maxBodyChars);
    return masked;
}

std::optional<QString> NetworkLogger::sanitizeBody(const QByteArray &body, const std::optional<QString> &type)
{
    if (!isTextLike(type))
        return omittedText(type, utf16Length(body));
    // The masked head from as little of the body as it takes (a character takes at most three
    // bytes per UTF-16 unit; a code that the head's end cuts asks for a longer head), one
    // character more than is kept, which tells whether the masked body is longer.
    for (qsizetype take = 3 * (maxBodyChars + 1) + 256;; take *= 4) {
        // take starts at 3 * 2001 + 256 = 6259 bytes and grows to 25036 and beyond while
        // maskJoinCodesInJsonHead returns nothing. Once it covers the body, whole says that no
        // more text follows.
        const bool whole = take >= body.size();
        const std::optional<QString> head =
            maskJoinCodesInJsonHead(QString::fromUtf8(whole ? body : body.left(take)), maxBodyChars + 1, whole);
        if (head)
            return head->size() > maxBodyChars ? truncatedText(utf16Length(body)) + head->left(maxBodyChars) : *head;
    }
}

QMap<QString, QString> NetworkLogger::maskHeaders(const QMap<QString, QString> &headers)
{
    QMap<QString, QString> copy;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        copy.insert(it.key(), isCredentialHeader(it.key()) ? maskValue(it.key(), it.value()) : it.value());
    return copy;
}

QString NetworkLogger::beginRequest(const QString &method, const QUrl &url, const QMap<QString, QString> &headers,
                                    const std::optional<QString> &body)
{
    NetworkEntry entry;
    entry.requestBody = sanitizeBody(body, contentType(headers));
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.method = method;
    entry.url = url;
    entry.requestHeaders = maskHeaders(headers);
    entry.startedAt = Clock::instance().now();
    entries_.append(entry);
    // The 101st entry pushes out the oldest, even if its request is still running; completing that
    // request later finds no entry and does nothing.
    while (entries_.size() > maxEntries)
        entries_.removeFirst();
    scheduleNotify();
    return entry.id;
}

// The pointer leads into entries_, so it holds only until the list is changed; callers fill the
// entry in at once. nullptr means the id is unknown, pushed out or cleared.
NetworkEntry *NetworkLogger::find(const QString &id)
{
    for (auto &entry : entries_)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

void NetworkLogger::completeRequest(const QString &id, int statusCode, const QMap<QString, QString> &headers,
                                    const std::optional<QString> &body)
{
    if (NetworkEntry *entry = find(id))
        complete(*entry, statusCode, headers, sanitizeBody(body, contentType(headers)));
}

void NetworkLogger::completeRequest(const QString &id, int statusCode, const QMap<QString, QString> &headers,
                                    const QByteArray &body)
{
    if (NetworkEntry *entry = find(id))
        complete(*entry, statusCode, headers, sanitizeBody(body, contentType(headers)));
}

void NetworkLogger::complete(NetworkEntry &entry, int statusCode, const QMap<QString, QString> &headers,
                             std::optional<QString> sanitizedBody)
{
    entry.responseBody = std::move(sanitizedBody);
    entry.statusCode = statusCode;
    // Response headers can carry credentials too ("Set-Cookie").
    entry.responseHeaders = maskHeaders(headers);
    entry.endedAt = Clock::instance().now();
    scheduleNotify();
}

void NetworkLogger::failRequest(const QString &id, const QString &error)
{
    NetworkEntry *entry = find(id);
    if (!entry)
        return;
    entry->error = error;
    entry->endedAt = Clock::instance().now();
    scheduleNotify();
}

void NetworkLogger::clear()
{
    entries_.clear();
    scheduleNotify();
}

// A running timer is left alone rather than restarted: the first change opens the window, later
// ones join it, and changed() fires when it ends. Restarting would let steady traffic put the
// signal off for as long as it lasts.
void NetworkLogger::scheduleNotify()
{
    if (notifyTimer_.isActive())
        return;
    notifyTimer_.start(Timings::current().networkLogNotify);
}

} // namespace quorvel
