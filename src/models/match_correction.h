#pragma once

#include <QString>

namespace quorvel {

// Why the event page's correction check flags a match. The flags decide whether a correction is
// made; they are not kept in it.
enum class MatchCorrectionFlag { scoreMismatch, duplicateTeam, missingTeam };

// "MatchCorrectionFlag.scoreMismatch"
QString matchCorrectionFlagText(MatchCorrectionFlag flag);

// A match marked for report correction. Kept in memory only, so it has no JSON form.
struct MatchCorrection {
    // The official match's key, or "manual_" and the match number for a match marked by hand
    // that has no official match of that number.
    QString matchKey;
    QString matchNumber;
    // Marked by a member in the reports view rather than found by the event page's check: the
    // check keeps it; only resolving the match removes it.
    bool byHand = false;

    bool operator==(const MatchCorrection &) const = default;
};

} // namespace quorvel
