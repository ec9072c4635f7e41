/*
 * Turns performance figures, times, request data and ids into the short texts and shapes that a
 * developer tools page shows. The functions keep no state of their own and mostly build on two
 * shared helpers, oneDecimal for measurements and clockTimeText for times. frameChartShape only
 * computes geometry, leaving the drawing to its caller.
 */
#include "logic/devtools_format.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace quorvel {

// The lower limits are inclusive, so exactly 55 is good and exactly 40 is fair. NaN fails both
// tests and ends as poor.
FpsBand fpsBand(double fps)
{
    if (fps >= 55)
        return FpsBand::good;
    if (fps >= 40)
        return FpsBand::fair;
    return FpsBand::poor;
}

QString oneDecimal(double value)
{
    // Round on the decimal value, halves away from zero, so 0.05 steps do not fall to binary error.
    const double rounded = std::round(value * 10.0) / 10.0;
    // The fixed format keeps a trailing zero: 2.25 becomes "2.3" and 3 becomes "3.0".
    return QString::number(rounded, 'f', 1);
}

QString uptimeText(std::chrono::microseconds uptime)
{
    // A negative duration shows as zero. Hours are not wrapped into days: 3725 seconds give "1h 2m
    // 5s" and 30 hours stay "30h".
    const qint64 seconds = std::max<qint64>(0, uptime.count() / 1000000);
    return QStringLiteral("%1h %2m %3s").arg(seconds / 3600).arg((seconds / 60) % 60).arg(seconds % 60);
}

namespace {
QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
} // namespace

QString monthDayTimeText(const DateTime &time)
{
    // Month and day are not padded but the clock is, as in "3/7 09:05:02".
    const QDateTime t = time.toLocal().toQDateTime();
    return QStringLiteral("%1/%2 %3").arg(t.date().month()).arg(t.date().day()).arg(clockTimeText(time));
}

QString clockTimeText(const DateTime &time)
{
    const QTime t = time.toLocal().toQDateTime().time();
    return twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute()) + QLatin1Char(':') + twoDigits(t.second());
}

QString lagSpikeText(const LagSpike &spike)
{
    return QStringLiteral("build %1 ms  raster %2 ms  → %3 ms")
        .arg(oneDecimal(spike.buildMs), oneDecimal(spike.rasterMs), oneDecimal(spike.totalMs()));
}

QString lagSpikeCardTitle()
{
    return QStringLiteral("Lag Spikes (>%1 ms)").arg(qlonglong(std::round(FrameStats::budgetMs)));
}

QString jankChipText(qint64 jankFrames, qint64 totalFrames)
{
    // Avoids dividing by zero before the first frame; 3 of 40 frames give "3 (7.5%)".
    const double percent = totalFrames < 1 ? 0.0 : double(jankFrames) / double(totalFrames) * 100.0;
    return QStringLiteral("%1 (%2%)").arg(jankFrames).arg(oneDecimal(percent));
}

double fpsBarFraction(double fps) { return std::clamp(fps / FrameStats::fpsCap, 0.0, 1.0); }

QString fpsScaleEndText() { return QStringLiteral("%1 fps").arg(qlonglong(FrameStats::fpsCap)); }

FrameChartShape frameChartShape(const QList<double> &samples, double width, double height)
{
    FrameChartShape shape;
    const qsizetype n = samples.size();
    if (n == 0)
        return shape;
    // Starting from the budget keeps the budget line inside the chart even when each sample is
    // below it; the line then lies at the top edge.
    double scale = FrameStats::budgetMs;
    for (double v : samples)
        scale = std::max(scale, v);
    // The upper limit stops one huge spike from flattening the rest: a 400 ms sample fills the
    // height on a 200 ms scale.
    scale = std::clamp(scale, FrameStats::budgetMs, 200.0);
    shape.budgetY = height - height * FrameStats::budgetMs / scale;
    const double slot = width / double(n);
    // Half a unit of gap between bars, given up when the slots get too narrow for it.
    const double barWidth = std::max(0.5, slot - 0.5);
    for (qsizetype i = 0; i < n; ++i) {
        const double v = samples.at(i);
        // The lower limit leaves a visible sliver for a sample of zero.
        const double fraction = std::clamp(v / scale, 0.02, 1.0);
        shape.bars.append(QRectF(double(i) * slot, height - fraction * height, barWidth, fraction * height));
        shape.overBudget.append(v > FrameStats::budgetMs);
    }
    return shape;
}

QString requestCountText(int count) { return QStringLiteral("%1 requests").arg(count); }

QString cutResponseBody(const QString &body)
{
    constexpr qsizetype limit = 2000;
    if (body.size() <= limit)
        return body;
    return body.left(limit) + QStringLiteral("\n… (truncated)");
}

QString headerLines(const QMap<QString, QString> &headers)
{
    // QMap iterates in key order, so the lines come out sorted by header name.
    QStringList lines;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        lines.append(it.key() + QStringLiteral(": ") + it.value());
    return lines.join(QLatin1Char('\n'));
}

QString durationText(qint64 micros) { return QStringLiteral("%1 ms").arg(micros / 1000); }

QString countedNoun(qint64 n, const QString &singular, const QString &plural)
{
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? singular : plural);
}

QString userIdSubtitle(const QString &userId)
{
    if (userId.isEmpty())
        return QStringLiteral("Not set");
    return userId.left(8) + QStringLiteral("…");
}

bool isCachedManualFileName(const QString &name)
{
    // Static, so the pattern is compiled once; the anchors reject names with anything around the
    // digits and extension.
    static const QRegularExpression pattern(QStringLiteral("^\\d+\\.pdf$"));
    return pattern.match(name).hasMatch();
}

} // namespace quorvel
