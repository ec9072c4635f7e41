/*
 * Maps a reminder to and from a flat JSON object with the same four keys both ways, filling gaps
 * on reading with defaults.
 */
#include "models/drive_reminder.h"

#include "base/json_read.h"
#include "platform/clock.h"

namespace quorvel {

DriveReminder DriveReminder::fromJson(const QJsonObject &json)
{
    using L = QLatin1String;
    DriveReminder r;
    r.id = readStrictText(json.value(L("id")), QStringLiteral("id"));
    r.text = readStrictText(json.value(L("text")), QStringLiteral("text"));
    r.phase = readStrictText(json.value(L("phase")), QStringLiteral("phase"), QStringLiteral("all"));
    // value_or evaluates its argument first, so the clock is read even when the stored time is
    // used.
    r.createdAt =
        readOptionalTimeText(json.value(L("createdAt")), QStringLiteral("createdAt")).value_or(Clock::instance().now());
    return r;
}

QJsonObject DriveReminder::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("text"), text},
        {QStringLiteral("phase"), phase},
        {QStringLiteral("createdAt"), createdAt.toIsoString()},
    };
}

} // namespace quorvel
