/*
 * Builds the strings the chat screens show for times, conversation rows and addresses found in
 * text. Age labels work on elapsed time and turn to a calendar date after a week, while day labels
 * compare local calendar dates. extractUrls and stripUrlsFromText share one pattern, so they agree
 * on where an address begins. Nothing is kept between calls except compiled patterns.
 */
#include "logic/chat_format.h"

#include "logic/us_dates.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

namespace quorvel {

namespace {

// Goes through the absolute instant in milliseconds, so date() on the result is the calendar day
// in the device's zone.
QDateTime local(const DateTime &t) { return QDateTime::fromMSecsSinceEpoch(t.msecsSinceEpoch(), Qt::LocalTime); }

const QRegularExpression &urlRegex()
{
    static const QRegularExpression re(QStringLiteral("((?:https?:\\/\\/|www\\.)[^\\s<>()]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool pathEndsWith(const QString &address, std::initializer_list<const char *> endings)
{
    const QUrl url(address);
    const QString path = (url.isValid() && !url.scheme().isEmpty() ? url.path() : address).toLower();
    for (const char *ending : endings)
        if (path.endsWith(QLatin1String(ending)))
            return true;
    return false;
}

} // namespace

QString formatTimestamp(const DateTime &time, const DateTime &now)
{
    // Each unit is cut down, not rounded: 119 seconds is "1m", 1439 minutes "23h", 1440 minutes
    // "1d" and 10080 minutes already a date. A time later than now gives a negative age and reads
    // "now".
    const qint64 ageSeconds = (now.microsSinceEpoch() - time.microsSinceEpoch()) / 1000000;
    const qint64 minutes = ageSeconds / 60;
    if (minutes < 1)
        return QStringLiteral("now");
    if (minutes < 60)
        return QString::number(minutes) + QLatin1Char('m');
    if (minutes / 60 < 24)
        return QString::number(minutes / 60) + QLatin1Char('h');
    if (minutes / 1440 < 7)
        return QString::number(minutes / 1440) + QLatin1Char('d');
    const QDate date = local(time).date();
    return QStringLiteral("%1/%2").arg(date.month()).arg(date.day());
}

QString formatConversationPreview(const std::optional<ChatMessage> &message)
{
    if (!message)
        return QString();
    // Comes before the content check, so text still held by a deleted message does not appear in
    // the list.
    if (message->deleted)
        return QStringLiteral("[message deleted]");
    const QString content = message->content.value_or(QString()).trimmed();
    if (!content.isEmpty()) {
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        // Line breaks and tabs count as white space here, so a message of several lines stays on
        // one row.
        return QString(content).replace(spaces, QStringLiteral(" "));
    }
    if (message->embeds.isEmpty())
        return QString();
    const auto any = [&message](const char *type) {
        for (const ChatEmbed &e : message->embeds)
            if (e.objectType == QLatin1String(type))
                return true;
        return false;
    };
    // A picture anywhere among the embeds wins over a video, whatever their order. Only when there
    // is neither does the first embed give its title.
    if (any("image"))
        return QStringLiteral("[photo]");
    if (any("video"))
        return QStringLiteral("[video]");
    return QStringLiteral("[shared %1]").arg(message->embeds.constFirst().displayTitle());
}

QString formatDateLabel(const DateTime &time, const DateTime &now)
{
    const QDate day = local(time).date();
    const QDate today = local(now).date();
    if (day == today)
        return QStringLiteral("Today");
    // A calendar day back, so a day of 23 or 25 hours (a clock change) still finds yesterday.
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    return usdates::yearMonthDay(time.toLocal());
}

QString formatMessageTime(const DateTime &time, const DateTime &now)
{
    const DateTime shown = time.toLocal();
    // Compares calendar days, not 24 hours: at 00:10 a message from 23:50 already carries its
    // date.
    if (isSameDay(time, now))
        return usdates::hourMinute(shown);
    return usdates::monthDay(shown) + QStringLiteral(", ") + usdates::hourMinute(shown);
}

bool isSameDay(const DateTime &a, const DateTime &b) { return local(a).date() == local(b).date(); }

QStringList extractUrls(const std::optional<QString> &text)
{
    QStringList taken;
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return taken;
    static const QRegularExpression trailing(QStringLiteral("[)\\],.!?;:]+$"));
    // The limit counts accepted addresses, so rejected or repeated ones do not use up a place.
    for (auto it = urlRegex().globalMatch(trimmed); it.hasNext() && taken.size() < 3;) {
        QString candidate = it.next().captured(1).trimmed();
        candidate.remove(trailing);
        // Has to precede the scheme check below, which would otherwise reject an address written
        // without a scheme.
        if (candidate.startsWith(QLatin1String("www.")))
            candidate.prepend(QStringLiteral("https://"));
        const QUrl url(candidate, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            continue;
        if (!taken.contains(candidate))
            taken.append(candidate);
    }
    return taken;
}

QString stripUrlsFromText(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return QString();
    QString out = *text;
    out.remove(urlRegex());
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    static const QRegularExpression breaks(QStringLiteral("\\n{3,}"));
    out.replace(blanks, QStringLiteral(" "));
    // Three or more line breaks become two, which leaves one empty line; single breaks and
    // paragraphs survive.
    out.replace(breaks, QStringLiteral("\n\n"));
    return out.trimmed();
}

bool isDirectImageUrl(const QString &address)
{
    return pathEndsWith(address, {".png", ".jpg", ".jpeg", ".gif", ".webp"});
}

bool isDirectVideoUrl(const QString &address) { return pathEndsWith(address, {".mp4"}); }

} // namespace quorvel
