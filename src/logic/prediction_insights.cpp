/*
 * Turns a match prediction and both alliances' per-robot results into at most ten short sentences.
 * buildInsights reduces each alliance to a Side of Robot figures, ranks all robots by projected
 * total, then runs a fixed series of threshold checks that append to one list. Checks that set one
 * alliance against the other sit in helpers called twice with the sides swapped. Gaps and win
 * chances come from the prediction, while per-robot and some alliance sums are worked out here.
 * The list is cut from the end, so the order of the checks is also their priority.
 */
#include "logic/prediction_insights.h"

#include "logic/descending.h"
#include "logic/shown_numbers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvel {

namespace {

// One robot as the sentences see it.
struct Robot {
    // Points into the phase list handed to Side's constructor, so a Robot and its copies are valid
    // only while that list stays alive and unchanged. It must be set before stats() or team() is
    // called.
    const TeamPhaseResult *phase = nullptr;
    bool red = true;
    double autoPts = 0.0;
    double teleopPts = 0.0;
    double climbPts = 0.0;
    double total = 0.0;

    const TeamStats &stats() const { return phase->stats; }
    const QString &team() const { return phase->stats.teamNumber; }
    QString side() const { return red ? QStringLiteral("Red") : QStringLiteral("Blue"); }
};

QString f1(double v) { return fixedText(v, 1); }

// Only the stored role is lower-cased, so the role passed in must already be in lower case.
bool hasRole(const Robot &r, QLatin1String role) { return r.stats().preferredRole.toLower() == role; }

// One alliance's figures for the sentences.
struct Side {
    QString name;
    QString other;
    std::vector<Robot> robots; // slot order
    // Points into this object's own robots vector, which must not grow or be reordered once this
    // is set. Stays null when no robot has a climb level above 0.
    const Robot *bestClimber = nullptr;
    double allianceAuto = 0.0, allianceTeleop = 0.0, allianceClimb = 0.0;
    // Counts every auto program the robots have on record, whereas the three counters below look
    // only at the one program chosen for each robot in this match.
    qsizetype autoOptions = 0;
    qint64 autoPickups = 0;
    int stayPut = 0;
    int midlineCrossers = 0;

    Side(const QList<TeamPhaseResult> &phases, bool red)
        : name(red ? QStringLiteral("Red") : QStringLiteral("Blue"))
        , other(red ? QStringLiteral("Blue") : QStringLiteral("Red"))
    {
        // All robots are stored before the second loop runs, because a later push_back could
        // reallocate the vector and leave bestClimber dangling.
        for (const TeamPhaseResult &p : phases) {
            // The values follow Robot's member order. Auto points are scaled by reliability, and
            // climb points by skill and reliability: a climb of 20 with skill 1.1 and reliability
            // 0.9 counts as 19.8.
            Robot r{&p, red, p.autonomous * p.reliability, p.adjTeleop(), p.climb * p.skill * p.reliability, p.total()};
            robots.push_back(r);
        }
        for (const Robot &r : robots) {
            allianceAuto += r.autoPts;
            allianceTeleop += r.teleopPts;
            allianceClimb += r.climbPts;
            autoOptions += r.stats().autoPrograms.size();
            // A robot without a chosen program adds to none of the three counters, so it is not
            // taken for one that stays put.
            if (const auto &program = r.phase->autoProgram) {
                autoPickups += program->pickupCount;
                stayPut += program->leavesStartZone ? 0 : 1;
                midlineCrossers += program->crossesMidline ? 1 : 0;
            }
            // Greatest climb points; equal values go to the later slot.
            if (r.stats().maxClimbLevel > 0 && !(bestClimber && bestClimber->climbPts > r.climbPts))
                bestClimber = &r;
        }
    }

    bool anyDefender() const
    {
        return std::any_of(robots.begin(), robots.end(),
                           [](const Robot &r) { return hasRole(r, QLatin1String("defense")); });
    }
};

// Adds the sentences of one rule about alliance `s`, with `o` as its opponent; an unknown rule
// adds nothing. The rule number only selects the case. Where a sentence lands in the output
// depends on when buildInsights makes the call. Team numbers are joined on outside arg(), so their
// text is never searched for place markers.
void sideSentences(const Side &s, const Side &o, QStringList &out, int rule)
{
    switch (rule) {
    case 9:
        // The lead must be more than 3: 7 options against 3 speak, 6 against 3 do not.
        if (s.autoOptions > o.autoOptions + 3)
            out << QStringLiteral("%1 has more auto options (%2 vs %3) and can adapt if something goes wrong.")
                       .arg(s.name)
                       .arg(s.autoOptions)
                       .arg(o.autoOptions);
        break;
    case 11:
        if (s.stayPut >= 1) {
            // Counts from a three-robot alliance: one robot staying put leaves "2 robots", two
            // leave "1 robot" without the plural s.
            const int rest = 3 - s.stayPut;
            out << (s.stayPut == 1 ? QStringLiteral("One %1 robot stays put").arg(s.name)
                                   : QStringLiteral("%1 %2 robots stay put").arg(s.stayPut).arg(s.name))
                    + QStringLiteral(" in auto. %1's auto score rests on %2 robot%3.")
                          .arg(s.name)
                          .arg(rest)
                          .arg(rest == 1 ? QString() : QStringLiteral("s"));
        }
        break;
    case 13:
        // The lead must be more than 2, so 6 planned pickups against 3 qualify and 5 against 3 do
        // not.
        if (s.autoPickups > o.autoPickups + 2)
            out << QStringLiteral(
                       "%1 plans to pick up %2 pieces in auto vs %3's %4. More reward, more risk of collisions.")
                       .arg(s.name)
                       .arg(s.autoPickups)
                       .arg(o.name)
                       .arg(o.autoPickups);
        break;
    case 15:
        if (s.midlineCrossers >= 2)
            out << QStringLiteral("%1 %2 robots plan to cross the midline. Could cause issues if %3 is doing the same.")
                       .arg(s.midlineCrossers)
                       .arg(s.name, o.name);
        break;
    case 23:
        if (const Robot *c = s.bestClimber) {
            // The two checks exclude each other, since a rate cannot be above 0.85 and below 0.5.
            // A best climber in between gets no sentence.
            if (c->stats().climbRate > 0.85)
                out << QStringLiteral("Team ") + c->team()
                        + QStringLiteral(" (%1) climbs %2% of the time. Reliable L%3.")
                              .arg(s.name, percentText(c->stats().climbRate))
                              .arg(c->stats().maxClimbLevel);
            if (c->stats().maxClimbLevel >= 3 && c->stats().climbRate < 0.5)
                out << QStringLiteral("Team ") + c->team()
                        + QStringLiteral(" (%1) can hit L3 but only makes it %2% of the time. A miss could hurt.")
                              .arg(s.name, percentText(c->stats().climbRate));
        }
        break;
    case 30:
        for (const Robot &r : s.robots) {
            // Stops at the first match in slot order, so an alliance gets at most one such
            // sentence even with several highly rated drivers.
            if (r.stats().avgDriverSkill >= 4.5) {
                out << QStringLiteral("Team ") + r.team()
                        + QStringLiteral(" (%1) has a high driver rating (%2/5).")
                              .arg(s.name, f1(r.stats().avgDriverSkill));
                break;
            }
        }
        break;
    case 32:
        if (s.anyDefender() && !o.anyDefender()) {
            // Cannot stay null: anyDefender() has just found a robot by the same role test. On
            // equal defense ratings the later slot wins.
            const Robot *best = nullptr;
            for (const Robot &r : s.robots) {
                if (hasRole(r, QLatin1String("defense")) && !(best && best->stats().avgDefense > r.stats().avgDefense))
                    best = &r;
            }
            out << QStringLiteral("Team ") + best->team()
                    + QStringLiteral(" (%1) plays defense (rated %2/5). %3 has no one to match it.")
                          .arg(s.name, f1(best->stats().avgDefense), o.name);
        }
        break;
    case 39:
        // The two limits leave a gap on purpose-built terms: every robot here must be under 0.05
        // and at least one opponent at 0.15 or more. An opponent whose worst rate is 0.10 triggers
        // nothing.
        if (std::all_of(s.robots.begin(), s.robots.end(), [](const Robot &r) { return r.stats().disableRate < 0.05; })
            && std::any_of(o.robots.begin(), o.robots.end(),
                           [](const Robot &r) { return r.stats().disableRate >= 0.15; }))
            out << QStringLiteral("%1 has been very consistent while %2 has had reliability issues. That gap tends to "
                                  "matter over a full match.")
                       .arg(s.name, o.name);
        break;
    case 50:
        if (std::all_of(s.robots.begin(), s.robots.end(),
                        [](const Robot &r) { return hasRole(r, QLatin1String("offense")); }))
            out << QStringLiteral("%1 is all offense. High ceiling, but they have no one to play defense if %2 puts "
                                  "pressure on them.")
                       .arg(s.name, o.name);
        break;
    case 53:
        if (s.allianceAuto + s.allianceClimb > 0.9 * s.allianceTeleop)
            out << QStringLiteral(
                       "%1 scores more in auto and endgame than in teleop. A messy mid-game won't hurt them as much.")
                       .arg(s.name);
        break;
    case 55:
        // Teleop must be more than double the rest: 70 against 20 auto plus 10 climb passes, as 70
        // > 60, while exactly 60 does not.
        if (s.allianceTeleop > 2.0 * (s.allianceAuto + s.allianceClimb))
            out << QStringLiteral(
                       "%1 lives and dies by teleop. If %2 can slow them down mid-match, the lead could evaporate.")
                       .arg(s.name, o.name);
        break;
    default: break;
    }
}

void conflictSentences(const QString &name, const QString &other, const QList<AutoConflict> &mine,
                       const QList<AutoConflict> &theirs, QStringList &out)
{
    // Speaks only when one alliance alone has conflicts. buildInsights covers the case where both
    // do with a sentence of its own, so the two never appear together.
    if (!mine.isEmpty() && theirs.isEmpty())
        out << QStringLiteral("%1 has %2 potential auto path %3. %4's auto looks clean by comparison.")
                   .arg(name)
                   .arg(mine.size())
                   .arg(mine.size() == 1 ? QStringLiteral("conflict") : QStringLiteral("conflicts"), other);
}

void severeConflict(const QString &name, const QList<AutoConflict> &conflicts, QStringList &out)
{
    // One conflict of severity 0.7 or more is enough, and further ones do not repeat the sentence.
    if (std::any_of(conflicts.begin(), conflicts.end(), [](const AutoConflict &c) { return c.severity >= 0.7; }))
        out << QStringLiteral(
                   "Two %1 robots start in nearly the same spot. A collision in auto would hurt their score.")
                   .arg(name);
}

} // namespace

QStringList buildInsights(const QList<TeamPhaseResult> &redPhases, const QList<TeamPhaseResult> &bluePhases,
                          const MatchPrediction &prediction)
{
    // Both sides live until the function returns and are never changed, which keeps the pointers
    // inside them valid.
    const Side red(redPhases, true);
    const Side blue(bluePhases, false);

    const double redAuto = prediction.redAuto(), blueAuto = prediction.blueAuto();
    const double redTeleop = prediction.redTeleop(), blueTeleop = prediction.blueTeleop();
    const double redClimb = prediction.redClimb(), blueClimb = prediction.blueClimb();
    const double redTotal = prediction.redTotal(), blueTotal = prediction.blueTotal();
    const double redWinProb = prediction.redWinProb();
    const double confidence = prediction.confidence();

    const double autoGap = std::abs(redAuto - blueAuto);
    const double teleopGap = std::abs(redTeleop - blueTeleop);
    const double climbGap = std::abs(redClimb - blueClimb);
    const double totalGap = std::abs(redTotal - blueTotal);
    // A tie names Blue, but the sentences using these leaders all need a gap above 0, so that
    // choice never shows.
    const auto leader = [](double r, double b) { return r - b > 0 ? QStringLiteral("Red") : QStringLiteral("Blue"); };
    const QString autoLeader = leader(redAuto, blueAuto);
    const QString teleopLeader = leader(redTeleop, blueTeleop);
    const QString climbLeader = leader(redClimb, blueClimb);
    // The favourite follows the projected totals, with equal totals going to Blue. The names, the
    // probability and the side searched for a support robot all hang on this one flag, so they
    // agree with each other.
    const bool redFavoured = redTotal - blueTotal > 0;
    const QString favourite = redFavoured ? QStringLiteral("Red") : QStringLiteral("Blue");
    const QString underdog = redFavoured ? QStringLiteral("Blue") : QStringLiteral("Red");
    // The prediction gives only red's chance. With blue favoured and red at 0.3, this becomes 0.7.
    const double favouredProb = redFavoured ? redWinProb : 1.0 - redWinProb;
    const QString winPct = percentText(favouredProb);
    const QString confPct = percentText(confidence);

    // Highest total first; equal totals in slot order, red before blue.
    std::vector<Robot> ranked(red.robots);
    // Copies the robots, so sorting leaves both sides in slot order and their bestClimber pointers
    // intact.
    ranked.insert(ranked.end(), blue.robots.begin(), blue.robots.end());
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Robot &a, const Robot &b) { return higherFirst(a.total, b.total); });

    QStringList out;
    // The bands do not overlap, so at most one of these four sentences is added. A chance of
    // exactly 0.8 reads as "looks stronger", and exactly 0.55 as "about even".
    if (favouredProb > 0.8)
        out << QStringLiteral("%1 is the clear favourite at %2% (+%3 pts projected).")
                   .arg(favourite, winPct, f1(totalGap));
    if (favouredProb > 0.6 && favouredProb <= 0.8)
        out << QStringLiteral("%1 looks stronger on paper (%2% win chance). %3 will need a good match to pull it off.")
                   .arg(favourite, winPct, underdog);
    if (favouredProb >= 0.45 && favouredProb <= 0.55)
        out << QStringLiteral("Numbers are about even. Hard to call this one either way.");
    if (favouredProb > 0.55 && favouredProb < 0.6)
        out << QStringLiteral(
                   "%1 has a slight edge on paper, but %2 pts is close enough that a bad robot could flip it.")
                   .arg(favourite, f1(totalGap));

    // A gap of exactly 10 falls in the milder band, and one from 2 to 3 adds nothing.
    if (autoGap > 10)
        out << QStringLiteral("%1 has a big auto lead (+%2 pts). Worth watching.").arg(autoLeader, f1(autoGap));
    if (autoGap > 3 && autoGap <= 10)
        out << QStringLiteral("%1 is ahead in auto by %2 pts.").arg(autoLeader, f1(autoGap));
    if (autoGap < 2)
        out << QStringLiteral("Auto looks roughly even. Teleop and endgame will matter more.");
    if (!ranked.empty()) {
        // Greatest auto points from the front of the ranking; equal values go to the later entry.
        const Robot *bestAuto = &ranked.front();
        for (const Robot &r : ranked) {
            if (!(bestAuto->autoPts > r.autoPts))
                bestAuto = &r;
        }
        if (bestAuto->autoPts > 20)
            out << QStringLiteral("Team ") + bestAuto->team()
                    + QStringLiteral(" (%1) puts up big auto numbers (~%2 pts).")
                          .arg(bestAuto->side(), f1(bestAuto->autoPts));
    }
    // Each of these rules is written for red, then mirrored for blue.
    for (int rule : {9, 11, 13, 15}) {
        // Each rule runs for both alliances before the next one starts, so neither side's
        // sentences are all placed ahead of the other's when the list is cut.
        sideSentences(red, blue, out, rule);
        sideSentences(blue, red, out, rule);
    }

    if (teleopGap > 20)
        out << QStringLiteral(
                   "%1 is significantly better in teleop (+%2 pts). Opponent will need good defense to compensate.")
                   .arg(teleopLeader, f1(teleopGap));
    if (teleopGap > 8 && teleopGap <= 20)
        out << QStringLiteral("%1 scores more in teleop (+%2 pts).").arg(teleopLeader, f1(teleopGap));
    // Needs a total gap above 5 as well, since the sentence claims that other phases separate the
    // alliances.
    if (teleopGap < 3 && totalGap > 5)
        out << QStringLiteral("Teleop is about even. Auto and endgame are what separates these alliances.");
    if (climbGap > 12)
        out << QStringLiteral("%1 has a big endgame lead (+%2 pts). Could matter a lot in a close match.")
                   .arg(climbLeader, f1(climbGap));
    if (climbGap > 5 && climbGap <= 12)
        out << QStringLiteral("%1 has the climb edge (+%2 pts).").arg(climbLeader, f1(climbGap));
    // Both climbs must be above 0; otherwise two alliances that score nothing in the endgame would
    // count as climbing at similar rates.
    if (climbGap < 3 && redClimb > 0 && blueClimb > 0)
        out << QStringLiteral("Both alliances climb at similar rates. Execution on the day will decide it.");
    sideSentences(red, blue, out, 23);
    sideSentences(blue, red, out, 23);

    if (!ranked.empty()) {
        const Robot &top = ranked.front();
        out << QStringLiteral("Team ") + top.team()
                + QStringLiteral(" (%1) looks like the top robot: ~%2 pts (%3 auto, %4 teleop, %5 climb).")
                      .arg(top.side(), f1(top.total), f1(top.autoPts), f1(top.teleopPts), f1(top.climbPts));
        // A runner-up at 0 or below has no percentage to be ahead by: the sentence is left out.
        if (ranked.size() >= 2) {
            const Robot &runnerUp = ranked[1];
            // The lead must exceed 40%: 45 against 30 passes because 45 > 42, and the shown share
            // comes from 45 / 30 - 1 = 0.5.
            if (runnerUp.total > 0 && top.total > 1.4 * runnerUp.total)
                out << QStringLiteral("Team ") + top.team()
                        + QStringLiteral(" is significantly ahead of everyone else (")
                        + percentText(top.total / runnerUp.total - 1.0) + QStringLiteral("% more than #2, Team ")
                        + runnerUp.team() + QStringLiteral(").");
        }
        const Robot &bottom = ranked.back();
        // Needs at least 3 scouted matches, so a low figure resting on little data is not called
        // out. Teams below that count are named in the sentence about thin data further down.
        if (bottom.total < 5 && bottom.stats().matchCount >= 3)
            out << QStringLiteral("Team ") + bottom.team()
                    + QStringLiteral(" (%1) is projected low (~%2 pts). Their alliance is effectively playing with two "
                                     "scoring robots.")
                          .arg(bottom.side(), f1(bottom.total));
    }
    sideSentences(red, blue, out, 30);
    sideSentences(blue, red, out, 30);
    sideSentences(red, blue, out, 32);
    sideSentences(blue, red, out, 32);
    if (red.anyDefender() && blue.anyDefender())
        out << QStringLiteral("Both alliances have defenders. Expect a lower-scoring match.");
    // Also needs a teleop gap under 10, so without defenders a lopsided match gets no sentence
    // here.
    if (!red.anyDefender() && !blue.anyDefender() && teleopGap < 10)
        out << QStringLiteral("No defenders on either side. Should be a clean scoring match.");

    if (!ranked.empty()) {
        // Most breakdowns first; equal rates keep the ranking (higher total first).
        std::vector<Robot> fragile(ranked);
        // Sorts a copy because the list of thinly scouted teams below still relies on the order of
        // `ranked`.
        std::stable_sort(fragile.begin(), fragile.end(), [](const Robot &a, const Robot &b) {
            return higherFirst(a.stats().disableRate, b.stats().disableRate);
        });
        const Robot &f = fragile.front();
        if (f.stats().disableRate >= 0.25)
            out << QStringLiteral("Team ") + f.team()
                    + QStringLiteral(" (%1) breaks down often (%2% disable rate). ")
                          .arg(f.side(), percentText(f.stats().disableRate))
                    + (f.side() == favourite ? QStringLiteral("Could cost the favourite.")
                                             : QStringLiteral("Gives the underdog a real shot."));
    }
    if (std::all_of(ranked.begin(), ranked.end(), [](const Robot &r) { return r.stats().disableRate < 0.05; }))
        out << QStringLiteral("All six robots have been reliable so far. Should be a clean match.");
    // Looks at the phase result's reliability, not the disable rate used above. The sentence needs
    // at least three such robots across both alliances.
    const auto fragileCount =
        std::count_if(ranked.begin(), ranked.end(), [](const Robot &r) { return r.phase->reliability < 0.8; });
    if (fragileCount > 2)
        out << QStringLiteral("%1 robots have higher-than-normal breakdown rates. Real scores may end up lower.")
                   .arg(fragileCount);
    sideSentences(red, blue, out, 39);
    sideSentences(blue, red, out, 39);

    conflictSentences(red.name, blue.name, prediction.redConflicts, prediction.blueConflicts, out);
    conflictSentences(blue.name, red.name, prediction.blueConflicts, prediction.redConflicts, out);
    if (!prediction.redConflicts.isEmpty() && !prediction.blueConflicts.isEmpty())
        out << QStringLiteral("Both alliances have robots that may get in each other's way in auto.");
    severeConflict(red.name, prediction.redConflicts, out);
    severeConflict(blue.name, prediction.blueConflicts, out);

    // Confidence from 0.5 up to but not including 0.85 adds no sentence.
    if (confidence < 0.25)
        out << QStringLiteral("Not much data to go on here (%1% confidence). These numbers are rough estimates.")
                   .arg(confPct);
    if (confidence >= 0.25 && confidence < 0.5)
        out << QStringLiteral(
                   "Limited data for some teams (%1% confidence). Take the projections with a grain of salt.")
                   .arg(confPct);
    if (confidence >= 0.85)
        out << QStringLiteral(
                   "Good data on all six teams (%1% confidence). These projections should be fairly accurate.")
                   .arg(confPct);
    // Collects the teams in ranking order, so the strongest projection is named first. Three of
    // them read as "101 and 102 and 103".
    QStringList thin;
    for (const Robot &r : ranked) {
        if (r.stats().matchCount < 3)
            thin << r.team();
    }
    if (thin.size() == 1)
        out << QStringLiteral("Team ") + thin.front()
                + QStringLiteral(" has fewer than 3 matches scouted. Hard to know what to expect from them.");
    else if (thin.size() > 1)
        out << thin.join(QStringLiteral(" and "))
                + QStringLiteral(" have fewer than 3 matches scouted. Hard to know what to expect from them.");

    sideSentences(red, blue, out, 50);
    sideSentences(blue, red, out, 50);
    const Side &favoured = redFavoured ? red : blue;
    // Only the favoured alliance is searched, and only its first support robot in slot order is
    // mentioned.
    for (const Robot &r : favoured.robots) {
        if (hasRole(r, QLatin1String("support"))) {
            out << QStringLiteral("Team ") + r.team()
                    + QStringLiteral(" (%1) runs support, which helps keep their scorers running.").arg(favourite);
            break;
        }
    }
    sideSentences(red, blue, out, 53);
    sideSentences(blue, red, out, 53);
    sideSentences(red, blue, out, 55);
    sideSentences(blue, red, out, 55);
    if (totalGap < 5)
        out << f1(totalGap) + QStringLiteral(" pts on paper. One robot having a bad match could easily flip this.");
    if (totalGap > 40)
        out << QStringLiteral("%1 is up %2 pts in the projection. They can afford a bad robot and probably still win.")
                   .arg(favourite, f1(totalGap));
    // Strict comparisons mean this and the climb sentence below cannot both appear. A tie for the
    // largest gap, or teleop having the largest, adds neither.
    if (autoGap > teleopGap && autoGap > climbGap)
        out << QStringLiteral("Auto is where the biggest gap is. %1 could build a lead before teleop starts.")
                   .arg(autoLeader);
    if (climbGap > autoGap && climbGap > teleopGap)
        out << QStringLiteral("The climb gap (%1 pts) is the biggest factor here. Endgame could decide the match.")
                   .arg(f1(climbGap));

    // With 13 sentences the last three are dropped. Moving a check earlier can therefore push
    // another sentence out of the result, even though its own condition still holds.
    if (out.size() > 10)
        out = out.mid(0, 10);
    return out;
}

} // namespace quorvel
