#include "logic/shown_numbers.h"

#include <cmath>
#include <limits>

namespace quorvel {

QString fixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0.0;
    QString text = QString::number(value, 'f', decimals);
    // "-0.0": a small negative value rounds to a zero that keeps its sign.
    if (text.startsWith(QLatin1Char('-'))) {
        bool allZero = true;
        for (qsizetype i = 1; i < text.size() && allZero; ++i)
            allZero = text.at(i) == QLatin1Char('0') || text.at(i) == QLatin1Char('.');
        if (allZero)
            text.remove(0, 1);
    }
    return text;
}

qint64 wholeNumber(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double rounded = std::round(value);
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (rounded >= limit)
        return std::numeric_limits<qint64>::max();
    if (rounded < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(rounded);
}

qint64 percentOf(double ratio) { return wholeNumber(ratio * 100.0); }

QString wholeText(double value) { return QString::number(wholeNumber(value)); }

QString percentText(double ratio) { return QString::number(percentOf(ratio)); }

} // namespace quorvel
