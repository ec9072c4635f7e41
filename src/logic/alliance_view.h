#pragma once

#include "logic/alliance_recommendation.h"

#include <QString>
#include <array>
#include <optional>

namespace quorvel {

// The member's backup choices on the recommendation card: per slot (0 Pick 1, 1 Pick 2) an
// override that keeps the score and grade it had when chosen.
class PickSwaps {
public:
    // The slot's override, else the recommended partner of that slot.
    const PickEntry &effective(int slot, const Recommendation &recommended) const;
    bool isOverridden(int slot) const { return overrides_.at(slot).has_value(); }

    // A tap on a backup row of the slot's swap sheet: the current overriding team or the
    // recommended team reverts the slot; any other team becomes its override.
    void tap(int slot, const PickEntry &tapped, const Recommendation &recommended);
    void revert(int slot) { overrides_.at(slot).reset(); }

    // At every rebuild with a new recommendation: an override naming the team that now stands in
    // the other slot is dropped, so one team never shows as both picks.
    void dropClashes(const Recommendation &recommended);

private:
    std::array<std::optional<PickEntry>, 2> overrides_;
};

// The card's subtitle: "87% Match · 3 Matches · Pit Scouted" ("1 Match" for exactly one).
QString allianceCardSubtitle(double score, qint64 matchCount, bool pitScouted);
// A stored role with its first letter in upper case.
QString capitalisedRole(const QString &role);
// A grade badge's tint opacity: 22% (25% on the ranking cards) for a "+" grade, 12% otherwise.
double gradeBadgeOpacity(const QString &grade, bool rankingCard);

// The row under the three teams of the recommendation: the sums of defence and driver ratings
// (good from 10) and, when any team has a role, whether two roles clash (exact comparison).
struct AllianceTrio {
    double defenseSum = 0.0;
    double skillSum = 0.0;
    bool defenseGood = false;
    bool skillGood = false;
    std::optional<bool> rolesClash; // none when no team has a role
};
AllianceTrio allianceTrio(const TeamStats &mine, const TeamStats &pick1, const TeamStats &pick2);

} // namespace quorvel
