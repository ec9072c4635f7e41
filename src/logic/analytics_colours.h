#pragma once

#include <QtGlobal>

namespace quorvel::analytics {

// Named colours of the analytics screens, as ARGB values (the screens turn them into QColor).
inline constexpr quint32 kAllianceRed = 0xFFD32F2F;
inline constexpr quint32 kAllianceBlue = 0xFF1976D2;
inline constexpr quint32 kGreen = 0xFF4CAF50;
inline constexpr quint32 kOrange = 0xFFFF9800;
inline constexpr quint32 kAmber = 0xFFFFC107;
inline constexpr quint32 kGrey = 0xFF9E9E9E;
inline constexpr quint32 kBlue = 0xFF2196F3;
inline constexpr quint32 kPurple = 0xFF9C27B0;
inline constexpr quint32 kRed = 0xFFF44336;
inline constexpr quint32 kTeal = 0xFF009688;

// Climb levels: 3 or more green, 2 orange, 1 amber, 0 or less grey.
quint32 climbLevelColour(qint64 level);
// A 0-to-1 quality: green from 0.7, orange from 0.4, red below.
quint32 qualityColour(double ratio);
// Reliability by disable rate: green below 0.1, orange below 0.25, red from 0.25.
quint32 reliabilityColour(double disableRate);
// A compared team's colour by its position: blue, green, orange, purple in the chips and metric
// rows (modulo 4); the chart adds red and teal (modulo 6).
quint32 compareTeamColour(qsizetype position, bool inChart = false);

} // namespace quorvel::analytics
