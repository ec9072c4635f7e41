/*
 * Turns an alliance's recorded fuel into percentage shares and the shares back into whole fuel
 * counts. Shares start from initPercentages, change one at a time through adjustPct, and meet the
 * result of robotFuel in robotShare, whose count splitFuel divides between the two periods.
 * Positions in a Percentages follow the report list they were made from, so one sorted list from
 * allianceReports has to serve throughout.
 */
#include "logic/correction_shares.h"

#include "logic/shown_numbers.h"

#include <algorithm>

namespace quorvel {

namespace {

// Recorded counts come from other devices; bounding them keeps every sum in range.
constexpr qint64 kCountBound = 1000000000000LL;

qint64 bounded(qint64 value)
{
    return std::clamp<qint64>(value, -kCountBound, kCountBound);
}

double clampPct(double value)
{
    return std::clamp(value, 0.0, 100.0);
}

} // namespace

QList<ScoutingReport> allianceReports(const QList<ScoutingReport> &reports, const QString &alliance)
{
    QList<ScoutingReport> out;
    for (const ScoutingReport &r : reports)
        if (r.alliance == alliance)
            out.append(r);
    // Stable, so reports with the same team number keep their incoming order.
    std::stable_sort(out.begin(), out.end(),
                     [](const ScoutingReport &a, const ScoutingReport &b) { return a.teamNumber < b.teamNumber; });
    return out;
}

std::optional<Percentages> initPercentages(const QList<ScoutingReport> &allianceReports)
{
    if (allianceReports.size() != 3)
        return std::nullopt;
    std::array<double, 3> fuel{};
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        fuel[i] = double(bounded(allianceReports[i].autoFuelScored) + bounded(allianceReports[i].teleopFuelScored));
        sum += fuel[i];
    }
    // A zero sum would make the divisions below yield NaN or infinity.
    if (sum == 0)
        return std::nullopt;
    Percentages pct{};
    for (int i = 0; i < 3; ++i)
        pct[i] = fuel[i] / sum * 100;
    pct[2] += 100 - (pct[0] + pct[1] + pct[2]);
    return pct;
}

Percentages adjustPct(Percentages pct, int index, double value)
{
    if (index < 0 || index > 2)
        return pct;
    const double next = clampPct(value);
    const double change = next - pct[index];
    pct[index] = next;
    int last = -1;
    for (int i = 0; i < 3; ++i) {
        if (i == index)
            continue;
        // Each of the others gives up half the change: from {10, 80, 10}, setting the first to 100
        // asks 45 of each, leaving 35 and 0 after clamping.
        pct[i] = clampPct(pct[i] - change / 2);
        last = i;
    }
    const double sum = pct[0] + pct[1] + pct[2];
    pct[last] = clampPct(pct[last] + 100 - sum);
    return pct;
}

qint64 allianceTowerPoints(const QList<ScoutingReport> &allianceReports)
{
    qint64 climbs = 0;
    qint64 endGame = 0;
    for (const ScoutingReport &r : allianceReports) {
        if (r.autoTowerLevel > 0)
            ++climbs;
        switch (r.teleopTowerLevel) {
        case 1: endGame += 10; break;
        case 2: endGame += 20; break;
        case 3: endGame += 30; break;
        default: break;
        }
    }
    return std::min<qint64>(climbs, 2) * 15 + endGame;
}

qint64 robotFuel(std::optional<qint64> officialScore, qint64 towerPoints, qint64 humanPlayerFuel)
{
    // Bounding each term before subtracting keeps the result inside 64 bits.
    const qint64 fuel = bounded(officialScore.value_or(0)) - bounded(towerPoints) - bounded(humanPlayerFuel);
    return std::clamp<qint64>(fuel, 0, kMaxRobotFuel);
}

qint64 robotShare(double pct, qint64 robotFuel)
{
    return wholeNumber(pct * double(robotFuel) / 100);
}

FuelSplit splitFuel(qint64 recordedAuto, qint64 recordedTeleop, qint64 share)
{
    const qint64 a = bounded(recordedAuto);
    const qint64 total = a + bounded(recordedTeleop);
    qint64 autoFuel = 0;
    // Recorded 10 and 30 with a share of 41 give 10.25, so 10 autonomous and 31 teleoperated. With
    // no recorded fuel the whole share goes to teleoperated.
    if (total >= 1)
        autoFuel = std::clamp<qint64>(wholeNumber(double(a * share) / double(total)), 0, std::max<qint64>(share, 0));
    return {autoFuel, share - autoFuel};
}

} // namespace quorvel
