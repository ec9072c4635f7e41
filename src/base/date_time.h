#pragma once

#include <QDateTime>
#include <QString>
#include <compare>
#include <optional>

namespace quorvel {

// A point in time with microseconds, marked as local or UTC. The mark only decides how the
// time is written and shown; comparison is by instant.
class DateTime {
public:
    DateTime() = default;
    static DateTime fromMicros(qint64 microsSinceEpoch, bool utc = false);
    static DateTime fromQDateTime(const QDateTime &dt);
    // Local or UTC time from calendar fields; nullopt when the fields name no valid time.
    static std::optional<DateTime> fromFields(int year, int month, int day, int hour, int minute, int second, int micro,
                                              bool utc);

    // Reads extended or basic ISO-8601 date-time text. Text without Z or an offset is local time.
    static std::optional<DateTime> parse(const QString &text);

    qint64 microsSinceEpoch() const { return micros_; }
    qint64 msecsSinceEpoch() const;
    bool isUtc() const { return utc_; }
    DateTime toUtc() const { return fromMicros(micros_, true); }
    DateTime toLocal() const { return fromMicros(micros_, false); }
    QDateTime toQDateTime() const;

    DateTime addMicros(qint64 micros) const { return fromMicros(micros_ + micros, utc_); }
    DateTime addMSecs(qint64 ms) const { return addMicros(ms * 1000); }
    DateTime addSecs(qint64 s) const { return addMicros(s * 1000000); }

    // "2026-03-14T09:05:30.250", microseconds appended when not zero, "Z" only for UTC.
    QString toIsoString() const;

    bool operator==(const DateTime &other) const { return micros_ == other.micros_; }
    std::strong_ordering operator<=>(const DateTime &other) const { return micros_ <=> other.micros_; }

private:
    qint64 micros_ = 0;
    bool utc_ = false;
};

} // namespace quorvel
