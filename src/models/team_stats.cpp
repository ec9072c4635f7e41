#include "models/team_stats.h"

#include <algorithm>

namespace quorvel {

QList<AutoProgram> TeamStats::defaultAutoPrograms()
{
    return {AutoProgram().withAlliance(QStringLiteral("red")), AutoProgram().withAlliance(QStringLiteral("blue"))};
}

TeamStats TeamStats::fromData(const PitScoutingReport *pit, const QList<ScoutingReport> &matchReports,
                              const QString &teamNumber)
{
    TeamStats stats;
    stats.teamNumber = teamNumber;
    const qsizetype n = matchReports.size();

    // Step 1: nothing known.
    if (n == 0 && !pit)
        return stats;

    // Step 2: one pass over the match reports. Sums are real numbers so that absurd stored
    // counts cannot overflow; for real counts they are exact.
    double autoFuel = 0, teleopFuel = 0, towerLevels = 0, defense = 0, driverSkill = 0;
    qint64 climbs = 0, disabled = 0, autoSuccesses = 0, highestLevel = 0;
    for (const ScoutingReport &r : matchReports) {
        autoFuel += double(r.autoFuelScored);
        teleopFuel += double(r.teleopFuelScored);
        towerLevels += double(r.teleopTowerLevel);
        defense += r.defenseRating;
        driverSkill += r.driverSkillRating;
        if (r.teleopTowerLevel > 0)
            ++climbs;
        if (r.disabled)
            ++disabled;
        if (r.autoSuccessful)
            ++autoSuccesses;
        highestLevel = std::max(highestLevel, r.teleopTowerLevel);
    }
    const double count = double(n);
    const auto perMatch = [n, count](double sum) { return n == 0 ? 0.0 : sum / count; };

    // Step 3: fuel; the pit report's estimates stand in when there are no matches.
    stats.avgAutoFuel = n == 0 ? double(pit->estimatedAutoFuel) : autoFuel / count;
    stats.avgTeleopFuel = n == 0 ? double(pit->estimatedTeleopFuel) : teleopFuel / count;
    stats.avgTotalFuel = stats.avgAutoFuel + stats.avgTeleopFuel;
    // Step 4 and 5.
    stats.avgClimbLevel = perMatch(towerLevels);
    stats.expectedScore = stats.avgTotalFuel + 10.0 * stats.avgClimbLevel;
    // Step 6: the pit report's claim wins over what the matches show.
    if (pit)
        stats.maxClimbLevel = pit->canClimbLevel3 ? 3 : pit->canClimbLevel2 ? 2 : pit->canClimbLevel1 ? 1 : 0;
    else
        stats.maxClimbLevel = highestLevel;
    // Step 7.
    stats.climbRate = perMatch(double(climbs));
    stats.avgDefense = perMatch(defense);
    stats.avgDriverSkill = perMatch(driverSkill);
    stats.disableRate = perMatch(double(disabled));
    // Step 8 (without a pit report n > 0 here).
    stats.autoCapability = pit ? double(pit->autoCapability) : 5.0 * double(autoSuccesses) / count;
    // Step 9: the pit report's texts and lists, even an empty program list.
    if (pit) {
        stats.preferredRole = pit->preferredRole;
        stats.drivetrainType = pit->drivetrainType;
        stats.traits = pit->traits;
        stats.autoPrograms = pit->autoPrograms;
    }
    // Step 10.
    stats.matchCount = n;
    return stats;
}

} // namespace quorvel
