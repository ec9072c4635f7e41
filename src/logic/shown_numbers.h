#pragma once

#include <QString>

namespace quorvel {

// Fixed notation with `decimals` digits after the point, halves away from zero (0.45 gives
// "0.5", 12.25 gives "12.3"; 4.55 is stored just below the half and gives "4.5"). A value that
// shows as zero has no minus sign, and a value that is not finite shows as zero.
QString fixedText(double value, int decimals);

// The nearest whole number, halves away from zero. A value that is not finite gives 0; one
// outside the 64-bit range gives the nearest bound.
qint64 wholeNumber(double value);

// A ratio as a whole percentage: wholeNumber(ratio × 100).
qint64 percentOf(double ratio);

// The text forms of the two above.
QString wholeText(double value);
QString percentText(double ratio);

} // namespace quorvel
