/*
 * Prepares what the recommendation card shows: the two picks with the member's swaps applied, and
 * the texts, tints and summary row around them. PickSwaps stores only the overrides and takes the
 * current recommendation as an argument each time. After a new recommendation dropClashes has to
 * run before the picks are read, or one team could fill both slots.
 */
#include "logic/alliance_view.h"

#include "logic/shown_numbers.h"

#include <QStringList>

namespace quorvel {

// The reference points into this object or into `recommended`, so it is good only until the slot's
// override changes or that recommendation is gone.
const PickEntry &PickSwaps::effective(int slot, const Recommendation &recommended) const
{
    if (overrides_.at(slot))
        return *overrides_.at(slot);
    return slot == 0 ? recommended.pick1 : recommended.pick2;
}

void PickSwaps::tap(int slot, const PickEntry &tapped, const Recommendation &recommended)
{
    const QString &number = tapped.stats.teamNumber;
    const QString &recommendedNumber = (slot == 0 ? recommended.pick1 : recommended.pick2).stats.teamNumber;
    // Teams are compared by number, so an entry with a newer score still counts as the same team.
    // With an override set, effective() is that override, and tapping it again undoes the choice.
    if (isOverridden(slot) && number == effective(slot, recommended).stats.teamNumber)
        overrides_.at(slot).reset();
    else if (number != recommendedNumber)
        overrides_.at(slot) = tapped;
    else
        overrides_.at(slot).reset();
}

void PickSwaps::dropClashes(const Recommendation &recommended)
{
    // Dropping one override may bring back a recommended team that another override names.
    for (bool changed = true; changed;) {
        changed = false;
        // Slot 0 is checked first: if both slots were overridden with the same team, slot 0 loses
        // its override and slot 1 keeps its own, unless the recommended first pick is that team
        // too. Each further round needs a dropped override, and there are only two, so the loop
        // ends.
        for (int slot = 0; slot < 2; ++slot) {
            if (isOverridden(slot)
                && overrides_.at(slot)->stats.teamNumber == effective(1 - slot, recommended).stats.teamNumber) {
                overrides_.at(slot).reset();
                changed = true;
            }
        }
    }
}

QString allianceCardSubtitle(double score, qint64 matchCount, bool pitScouted)
{
    QString text = fixedText(score * 100, 0) + QStringLiteral("% Match · ") + QString::number(matchCount)
                   + QStringLiteral(" Match");
    if (matchCount != 1)
        text += QStringLiteral("es");
    if (pitScouted)
        text += QStringLiteral(" · Pit Scouted");
    return text;
}

QString capitalisedRole(const QString &role)
{
    if (role.isEmpty())
        return role;
    return role.left(1).toUpper() + role.mid(1);
}

double gradeBadgeOpacity(const QString &grade, bool rankingCard)
{
    // Only the plus sign counts, so a plain "S" is fainter than an "F+".
    if (grade.endsWith(QLatin1Char('+')))
        return rankingCard ? 0.25 : 0.22;
    return 0.12;
}

AllianceTrio allianceTrio(const TeamStats &mine, const TeamStats &pick1, const TeamStats &pick2)
{
    AllianceTrio trio;
    trio.defenseSum = mine.avgDefense + pick1.avgDefense + pick2.avgDefense;
    trio.skillSum = mine.avgDriverSkill + pick1.avgDriverSkill + pick2.avgDriverSkill;
    // The same bound of 10 as the ratings check in computeRecommended; changed in one place only,
    // the card would contradict the recommendation.
    trio.defenseGood = trio.defenseSum >= 10;
    trio.skillGood = trio.skillSum >= 10;
    QStringList roles;
    for (const TeamStats *t : {&mine, &pick1, &pick2})
        if (!t->preferredRole.isEmpty())
            roles.append(t->preferredRole);
    // removeDuplicates returns how many entries it took out, so a single role gives false and two
    // equal ones true. With no roles the optional stays empty.
    if (!roles.isEmpty())
        trio.rolesClash = roles.removeDuplicates() > 0;
    return trio;
}

} // namespace quorvel
