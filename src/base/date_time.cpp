/*
 * Stores a time as microseconds since the epoch with a flag for UTC or local reading. Calendar
 * work is left to QDateTime, which stops at milliseconds, so the last three digits are split off
 * and carried separately both ways. Text goes through parse to fromFields, which checks the
 * ranges, and comes back out through toIsoString.
 */
#include "base/date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace quorvel {

namespace {

// C++ division rounds toward zero, which is wrong for times before 1970: -1500 / 1000 gives -1,
// and the correction for a remainder with unlike signs makes it -2.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

QString pad(qint64 value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

QString yearText(int year)
{
    // Years outside four digits get a sign and six digits: 12345 becomes "+012345" and -5 becomes
    // "-000005".
    if (year >= 0 && year <= 9999)
        return pad(year, 4);
    // Widened before negating, because the smallest int has no positive counterpart.
    const QString digits = pad(year < 0 ? -qint64(year) : year, 6);
    return (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + digits;
}

} // namespace

DateTime DateTime::fromMicros(qint64 microsSinceEpoch, bool utc)
{
    DateTime d;
    d.micros_ = microsSinceEpoch;
    d.utc_ = utc;
    return d;
}

DateTime DateTime::fromQDateTime(const QDateTime &dt)
{
    // Only the UTC spec sets the flag; a time with another offset or zone keeps its instant but is
    // read as local.
    return fromMicros(dt.toMSecsSinceEpoch() * 1000, dt.timeSpec() == Qt::UTC);
}

std::optional<DateTime> DateTime::fromFields(int year, int month, int day, int hour, int minute, int second, int micro,
                                             bool utc)
{
    // ISO years count through 0; QDate has no year 0 (its year -1 is ISO year 0).
    const QDate date(year <= 0 ? year - 1 : year, month, day);
    // Hour 24 passes here for the end-of-day case below; second 60 does not.
    if (!date.isValid() || hour < 0 || hour > 24 || minute < 0 || minute > 59 || second < 0 || second > 59 || micro < 0
        || micro > 999999)
        return std::nullopt;
    // 24:00 is the midnight that ends the day.
    const bool endOfDay = hour == 24;
    if (endOfDay && (minute != 0 || second != 0 || micro != 0))
        return std::nullopt;
    const QTime time(endOfDay ? 0 : hour, minute, second, micro / 1000);
    // 24:00 on 31 December becomes 00:00 on 1 January.
    QDateTime dt(endOfDay ? date.addDays(1) : date, time, utc ? Qt::UTC : Qt::LocalTime);
    if (!dt.isValid())
        return std::nullopt;
    // QTime took only the whole milliseconds: of 123456 microseconds it holds 123, and the
    // remaining 456 are added here.
    return fromMicros(dt.toMSecsSinceEpoch() * 1000 + micro % 1000, utc);
}

qint64 DateTime::msecsSinceEpoch() const { return floorDiv(micros_, 1000); }

QDateTime DateTime::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch(), utc_ ? Qt::UTC : Qt::LocalTime);
}

QString DateTime::toIsoString() const
{
    const QDateTime dt = toQDateTime();
    const QDate date = dt.date();
    const QTime time = dt.time();
    // Flooring keeps this within 0 to 999 before the epoch too: -1 lies in millisecond -1 and
    // leaves 999.
    const qint64 micro = micros_ - floorDiv(micros_, 1000) * 1000;
    // Undoes the shift in fromFields: QDate's year -1 is written as 0000.
    const int isoYear = date.year() < 0 ? date.year() + 1 : date.year();
    QString text = yearText(isoYear) + QLatin1Char('-') + pad(date.month(), 2) + QLatin1Char('-') + pad(date.day(), 2)
        + QLatin1Char('T') + pad(time.hour(), 2) + QLatin1Char(':') + pad(time.minute(), 2) + QLatin1Char(':')
        + pad(time.second(), 2) + QLatin1Char('.') + pad(time.msec(), 3);
    // Whole milliseconds keep three digits, as in ".123"; otherwise six are written, as in
    // ".123004".
    if (micro != 0)
        text += pad(micro, 3);
    // A local time gets no offset, so parse reads it back in the local zone of the machine it runs
    // on.
    if (utc_)
        text += QLatin1Char('Z');
    return text;
}

std::optional<DateTime> DateTime::parse(const QString &text)
{
    // Year of 4-6 digits (optionally signed), date parts with or without hyphens, an optional time
    // introduced by T or a space, and an optional Z or numeric offset.
    static const QRegularExpression re(QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                                                      "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                                                      "(?: ?([zZ])|(?: ?([+-])(\\d\\d)(?::?(\\d\\d))?))?)?$"));
    // In "20240131" the year group first tries more digits, then gives them back until month and
    // day fit, which leaves 2024.
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int year = m.captured(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    int micro = 0;
    if (!m.captured(7).isEmpty()) {
        // Up to microseconds; further digits are dropped.
        const QString fraction = (m.captured(7) + QStringLiteral("00000")).left(6);
        // "5" is padded to "500000", and "1234567" is cut to "123456".
        micro = fraction.toInt();
    }
    const bool hasZ = !m.captured(8).isEmpty();
    const bool hasOffset = !m.captured(9).isEmpty();
    if (!hasZ && !hasOffset)
        return fromFields(year, month, day, hour, minute, second, micro, false);

    // With an offset the fields are first read as if they were UTC, then shifted.
    auto utc = fromFields(year, month, day, hour, minute, second, micro, true);
    if (!utc)
        return std::nullopt;
    if (hasOffset) {
        const int offHours = m.captured(10).toInt();
        const int offMinutes = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
        if (offMinutes > 59)
            return std::nullopt;
        // Two hours are 7200000000 microseconds, beyond 32 bits, hence the widening before the
        // product.
        const qint64 offset = (qint64(offHours) * 60 + offMinutes) * 60 * 1000000;
        // A positive offset is ahead of UTC and is subtracted: 12:00+02:00 is 10:00 UTC.
        return utc->addMicros(m.captured(9) == QLatin1String("+") ? -offset : offset);
    }
    return utc;
}

} // namespace quorvel
