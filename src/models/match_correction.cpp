/*
 * Gives each correction flag its fixed text, and empty text for a value outside the enum.
 */
#include "models/match_correction.h"

namespace quorvel {

QString matchCorrectionFlagText(MatchCorrectionFlag flag)
{
    // There is no default case, so compilers can warn about an unhandled flag.
    switch (flag) {
    case MatchCorrectionFlag::scoreMismatch: return QStringLiteral("MatchCorrectionFlag.scoreMismatch");
    case MatchCorrectionFlag::duplicateTeam: return QStringLiteral("MatchCorrectionFlag.duplicateTeam");
    case MatchCorrectionFlag::missingTeam: return QStringLiteral("MatchCorrectionFlag.missingTeam");
    }
    return QString();
}

} // namespace quorvel
