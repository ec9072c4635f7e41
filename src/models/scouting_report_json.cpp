/*
 * Converts report times between text and microseconds since the epoch. Parsing takes the fixed
 * written form apart by hand, counts its fields as if they were UTC, then subtracts the local
 * offset unless the text ends in Z; formatting goes the same way back. Each direction keeps its
 * own table of offsets by hour in the codec, where an empty entry marks an hour that is left to
 * DateTime. The two readers at the end put the current time in place of text that gives no time.
 */
#include "models/scouting_report_json.h"

#include "base/json_read.h"
#include "platform/clock.h"

#include <QDateTime>

namespace quorvel::detail {

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
constexpr qint64 kMicrosPerHour = 3600 * kMicrosPerSecond;
constexpr qint64 kMicrosPerDay = 24 * kMicrosPerHour;

// Rounds down where plain division rounds toward zero, so times before 1970 fall into the right
// hour or day: floorDiv(-1, 24) is -1, not 0.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
qint64 daysFromCivil(qint64 y, int m, int d)
{
    // January and February count as months of the year before, which puts the leap day at the very
    // end of a counted year.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // Day of the year counted from 1 March: 1 March gives 0 and 1 January gives 306.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The last constant moves day 0 to 1970-01-01: that date has era 4 and doe 135080, and 584388
    // + 135080 - 719468 is 0.
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil, working through the same eras and years that start in March.
void civilFromDays(qint64 z, qint64 &year, int &month, int &day)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // The corrections take the leap days out before dividing by 365; without them the last day of
    // a leap year would spill into the next year.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2);
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12 because it indexes the table; parseWrittenForm tests the month before
// it calls this.
int daysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

struct Fields {
    int year, month, day, hour, minute, second, micro;
    bool utc;
};

// The written form only: "YYYY-MM-DDTHH:MM:SS.mmm", three more digits optional, "Z" optional.
std::optional<Fields> parseWrittenForm(const QString &text)
{
    const qsizetype n = text.size();
    const bool utc = n > 0 && text.at(n - 1) == QLatin1Char('Z');
    const qsizetype core = utc ? n - 1 : n;
    // Three fraction digits make 23 characters and six make 26. This test also keeps every fixed
    // index below inside the text.
    if (core != 23 && core != 26)
        return std::nullopt;
    const QChar *c = text.constData();
    // Accepts ASCII digits only, so signs, spaces and other scripts' digits make the form fail.
    const auto digits = [c](int from, int count, int &out) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t ch = c[i].unicode();
            if (ch < u'0' || ch > u'9')
                return false;
            v = v * 10 + (ch - u'0');
        }
        out = v;
        return true;
    };
    if (c[4] != u'-' || c[7] != u'-' || c[10] != u'T' || c[13] != u':' || c[16] != u':' || c[19] != u'.')
        return std::nullopt;
    Fields f{};
    f.utc = utc;
    int fraction = 0;
    if (!digits(0, 4, f.year) || !digits(5, 2, f.month) || !digits(8, 2, f.day) || !digits(11, 2, f.hour)
        || !digits(14, 2, f.minute) || !digits(17, 2, f.second) || !digits(20, int(core) - 20, fraction))
        return std::nullopt;
    // ".250" becomes 250 * 1000 = 250000 microseconds, while ".250125" is already 250125.
    f.micro = core == 23 ? fraction * 1000 : fraction;
    // Anything unusual (24:00, invalid days) goes the general way.
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > daysInMonth(f.year, f.month) || f.hour > 23 || f.minute > 59
        || f.second > 59)
        return std::nullopt;
    return f;
}

// The fields read as if they were UTC, in microseconds since the epoch.
qint64 fieldsAsUtc(const Fields &f)
{
    return daysFromCivil(f.year, f.month, f.day) * kMicrosPerDay + qint64(f.hour) * kMicrosPerHour
        + (qint64(f.minute) * 60 + f.second) * kMicrosPerSecond + f.micro;
}

// Fills the digits from right to left, then moves the caller's pointer past them. The value must
// not be negative, and digits beyond the width are lost.
void pad(char16_t *&out, qint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    out += width;
}

std::optional<qint64> localOffsetAt(qint64 utcMicros)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(floorDiv(utcMicros, 1000), Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    return qint64(local.offsetFromUtc()) * kMicrosPerSecond;
}

} // namespace

std::optional<DateTime> ReportTimeCodec::parse(const QString &text)
{
    const auto f = parseWrittenForm(text);
    if (!f)
        return DateTime::parse(text);
    const qint64 asUtc = fieldsAsUtc(*f);
    if (f->utc)
        return DateTime::fromMicros(asUtc, true);

    // Local time: the offset of this local hour, found once. It is remembered only when the
    // offset stays the same from three hours before the hour to three hours after it: then no
    // other offset can give this wall time (no summer-time change moves clocks by more than that),
    // so the hour is neither skipped nor repeated and every time in it has that one offset. Hours
    // near a change go the general way each time.
    const qint64 hourKey = floorDiv(asUtc, kMicrosPerHour);
    auto it = localToUtc_.constFind(hourKey);
    if (it == localToUtc_.constEnd()) {
        std::optional<qint64> offset;
        if (const auto first = DateTime::fromFields(f->year, f->month, f->day, f->hour, 0, 0, 0, false)) {
            const qint64 start = first->microsSinceEpoch();
            // Wall time minus true time: if 09:00 local begins at 07:00 UTC, the candidate is two
            // hours.
            const qint64 candidate = hourKey * kMicrosPerHour - start;
            constexpr qint64 margin = 3 * kMicrosPerHour;
            // A failed look-up is empty and never equals the candidate, so it too leaves the hour
            // to DateTime.
            if (localOffsetAt(start - margin) == candidate
                && localOffsetAt(start + kMicrosPerHour + margin) == candidate)
                offset = candidate;
        }
        // An empty result is stored as well, so the checks for an hour near a change run only once
        // per codec.
        it = localToUtc_.insert(hourKey, offset);
    }
    if (*it)
        return DateTime::fromMicros(asUtc - **it, false);
    return DateTime::fromFields(f->year, f->month, f->day, f->hour, f->minute, f->second, f->micro, false);
}

QString ReportTimeCodec::format(const DateTime &time)
{
    const qint64 micros = time.microsSinceEpoch();
    qint64 offset = 0;
    if (!time.isUtc()) {
        const qint64 hourKey = floorDiv(micros, kMicrosPerHour);
        auto it = utcToLocal_.constFind(hourKey);
        if (it == utcToLocal_.constEnd()) {
            const qint64 hourStart = hourKey * kMicrosPerHour;
            std::optional<qint64> a = localOffsetAt(hourStart);
            // Compares the first and last moment of the UTC hour. If the offset changes in
            // between, one value cannot serve the whole hour and the entry stays empty.
            const std::optional<qint64> b = localOffsetAt(hourStart + kMicrosPerHour - 1);
            if (a != b)
                a.reset();
            it = utcToLocal_.insert(hourKey, a);
        }
        if (!*it)
            return time.toIsoString();
        offset = **it;
    }
    const qint64 local = micros + offset;
    // Rounding down keeps the time within the day from zero up to just under one day, also before
    // 1970, as pad needs.
    const qint64 days = floorDiv(local, kMicrosPerDay);
    qint64 inDay = local - days * kMicrosPerDay;
    qint64 year;
    int month, day;
    civilFromDays(days, year, month, day);
    // The year field has exactly four digits, so other years are left to DateTime.
    if (year < 0 || year > 9999)
        return time.toIsoString();

    // The longest result is 27 characters: 10 for the date, 1 for T, 8 for the time, 7 for the
    // point and six digits, 1 for Z.
    char16_t buffer[28];
    char16_t *out = buffer;
    pad(out, year, 4);
    *out++ = u'-';
    pad(out, month, 2);
    *out++ = u'-';
    pad(out, day, 2);
    *out++ = u'T';
    pad(out, inDay / kMicrosPerHour, 2);
    inDay %= kMicrosPerHour;
    *out++ = u':';
    pad(out, inDay / (60 * kMicrosPerSecond), 2);
    inDay %= 60 * kMicrosPerSecond;
    *out++ = u':';
    pad(out, inDay / kMicrosPerSecond, 2);
    inDay %= kMicrosPerSecond;
    *out++ = u'.';
    pad(out, inDay / 1000, 3);
    // The last three digits appear only when they are not all zero: 250125 microseconds gives
    // ".250125", 250000 gives ".250".
    if (inDay % 1000 != 0)
        pad(out, inDay % 1000, 3);
    if (time.isUtc())
        *out++ = u'Z';
    return QString(reinterpret_cast<const QChar *>(buffer), out - buffer);
}

DateTime readReportTimestamp(const QJsonValue &value, ReportTimeCodec *codec)
{
    if (value.isUndefined() || value.isNull())
        return Clock::instance().now();
    if (!value.isString())
        throw JsonReadError("\"timestamp\" is not text");
    return readReportTimeText(value.toString(), codec);
}

DateTime readReportTimeText(const QString &text, ReportTimeCodec *codec)
{
    // Without a codec each text goes straight to DateTime and no offsets are remembered.
    if (auto parsed = codec ? codec->parse(text) : DateTime::parse(text))
        return *parsed;
    return Clock::instance().now();
}

} // namespace quorvel::detail
