#pragma once

#include "base/date_time.h"
#include "logic/frame_stats.h"

#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>

#include <chrono>

namespace quorvel {

// Texts and shapes of the developer tools, apart from the widgets that show them.

enum class FpsBand { good, fair, poor }; // green from 55, orange from 40, red below
FpsBand fpsBand(double fps);

QString oneDecimal(double value);                        // 55.56 -> "55.6"
QString uptimeText(std::chrono::microseconds uptime);     // "1h 2m 5s"
QString monthDayTimeText(const DateTime &time);           // "3/5 09:04:07", local time
QString clockTimeText(const DateTime &time);              // "14:03:09", local time
QString lagSpikeText(const LagSpike &spike);              // "build 12.3 ms  raster 8.1 ms  → 20.4 ms"
QString lagSpikeCardTitle();                              // "Lag Spikes (>17 ms)"
QString jankChipText(qint64 jankFrames, qint64 totalFrames); // "3 (7.5%)"
// The fps bar's scale reaches the monitor's cap, so every figure shown fits on it.
double fpsBarFraction(double fps);                        // fps / 120 within 0..1
QString fpsScaleEndText();                                // "120 fps"

// The frame chart for a w x h area, y growing downwards, samples oldest first.
struct FrameChartShape {
    double budgetY = 0;
    QList<QRectF> bars;
    QList<bool> overBudget; // per bar
};
FrameChartShape frameChartShape(const QList<double> &samples, double width, double height);

// The request log's texts.
QString requestCountText(int count);                      // "<n> requests", never singular
QString cutResponseBody(const QString &body);             // 2000 characters, then "\n… (truncated)"
QString headerLines(const QMap<QString, QString> &headers); // "<name>: <value>" per line
QString durationText(qint64 micros);                      // "<whole ms> ms"

// The options list's texts.
QString countedNoun(qint64 n, const QString &singular, const QString &plural);
QString userIdSubtitle(const QString &userId);            // first 8 characters + "…", or "Not set"
// The manual cache's files: "<digits>.pdf" and nothing else.
bool isCachedManualFileName(const QString &name);

} // namespace quorvel
