/*
 * Converts match scouting between form inputs, stored reports and chat embeds, and fills parts of
 * the form from official match data. New and edited reports both go through writeInputs;
 * matchInputsOf goes the other way to reopen a report. Autofill runs in steps: findAutofillTarget
 * locates the team's alliance and slot, readAutofillDetails reads that slot's tower levels, and
 * applyAutofill puts them into the inputs. Input that cannot be read stops a step with an empty
 * optional instead of a guessed value.
 */
#include "logic/scouting_forms.h"

#include "logic/shown_numbers.h"
#include "logic/tower_level.h"

#include <QJsonValue>
#include <cmath>

namespace quorvel {

const QStringList &brokenPartNames()
{
    static const QStringList names{QStringLiteral("Intake"),         QStringLiteral("Drivetrain"),
                                   QStringLiteral("Shooter"),        QStringLiteral("Climber"),
                                   QStringLiteral("Controls"),       QStringLiteral("Sensors"),
                                   QStringLiteral("Network Issues"), QStringLiteral("Other")};
    return names;
}

SubmitCheck checkMatchSubmit(bool maySubmit, const QString &teamText, const QString &matchText)
{
    // Permission comes first, so someone without it is told that instead of being asked for
    // numbers.
    if (!maySubmit)
        return SubmitCheck::noPermission;
    if (teamText.trimmed().isEmpty() || matchText.isEmpty())
        return SubmitCheck::missingNumbers;
    return SubmitCheck::ok;
}

QString submitCheckMessage(SubmitCheck check)
{
    switch (check) {
    case SubmitCheck::noPermission: return QStringLiteral("No permission to submit reports");
    case SubmitCheck::missingNumbers: return QStringLiteral("Enter team number and match number");
    case SubmitCheck::ok: break;
    }
    return QString();
}

namespace {

// Writes what the form can edit plus the version stamps. Ids, team, match, scout and time are left
// to the caller, because a new report and an edited one take them from different places.
void writeInputs(ScoutingReport &report, const MatchInputs &inputs)
{
    report.autoFuelScored = inputs.autoFuel;
    report.teleopFuelScored = inputs.teleopFuel;
    report.autoTowerLevel = inputs.autoCanClimb ? 1 : 0;
    report.teleopTowerLevel = inputs.teleopTower;
    report.autoSuccessful = inputs.autoSuccessful;
    report.disabled = inputs.disabled;
    report.defenseRating = inputs.defense;
    report.supportRating = inputs.support;
    report.agilityRating = inputs.agility;
    report.driverSkillRating = inputs.driverSkill;
    report.humanPlayerRating = inputs.humanPlayer;
    report.brokenParts = inputs.brokenParts;
    report.notes = inputs.notes;
    report.alliance = inputs.alliance;
    // An edited report is stamped with the current versions too, not with those it was first saved
    // under.
    report.schemaVersion = matchReportSchemaVersion();
    report.reportVersion = kCurrentReportVersion;
}

} // namespace

// Nothing is validated here; checkMatchSubmit is the check to run beforehand.
ScoutingReport buildMatchReport(const MatchInputs &inputs, const QString &teamText, const QString &matchText,
                                const ReportAuthor &author)
{
    ScoutingReport report;
    report.id = author.id;
    report.teamId = author.teamId;
    report.teamNumber = teamText.trimmed();
    report.matchNumber = matchText;
    report.eventCode = author.eventCode;
    report.scoutId = author.scoutId;
    report.scoutName = author.scoutName;
    report.timestamp = author.now;
    writeInputs(report, inputs);
    return report;
}

// The reverse of writeInputs, but not an exact one: an autonomous tower level of 2 becomes a plain
// yes and is saved again as 1.
MatchInputs matchInputsOf(const ScoutingReport &report)
{
    MatchInputs inputs;
    inputs.autoFuel = report.autoFuelScored;
    inputs.teleopFuel = report.teleopFuelScored;
    inputs.autoCanClimb = report.autoTowerLevel > 0;
    // The level is held to the range 0 to 3, so a stored 5 opens as 3 and a negative value as 0.
    inputs.teleopTower = std::clamp<qint64>(report.teleopTowerLevel, 0, 3);
    inputs.defense = report.defenseRating;
    inputs.support = report.supportRating;
    inputs.agility = report.agilityRating;
    inputs.driverSkill = report.driverSkillRating;
    inputs.humanPlayer = report.humanPlayerRating;
    inputs.autoSuccessful = report.autoSuccessful;
    inputs.disabled = report.disabled;
    // Repeats are dropped and the first position kept: Shooter, Intake, Shooter becomes Shooter,
    // Intake.
    for (const QString &part : report.brokenParts)
        if (!inputs.brokenParts.contains(part))
            inputs.brokenParts.append(part);
    // Lower case gives "Red" and "red" the same form, and a report without an alliance opens as
    // red.
    inputs.alliance = report.alliance.isEmpty() ? QStringLiteral("red") : report.alliance.toLower();
    inputs.notes = report.notes;
    return inputs;
}

ScoutingReport savedMatchReport(const ScoutingReport &original, const MatchInputs &inputs)
{
    // Starts from a fresh report, not a copy, so a field set neither here nor in writeInputs takes
    // its default instead of the original's value. The original timestamp stays, so an edit does
    // not move the report in time.
    ScoutingReport report;
    report.id = original.id;
    report.teamId = original.teamId;
    report.teamNumber = original.teamNumber;
    report.matchNumber = original.matchNumber;
    report.eventCode = original.eventCode;
    report.scoutId = original.scoutId;
    report.scoutName = original.scoutName;
    report.timestamp = original.timestamp;
    writeInputs(report, inputs);
    return report;
}

ChatEmbed matchReportEmbed(const ScoutingReport &report)
{
    ChatEmbed embed;
    embed.objectType = QStringLiteral("match_report");
    embed.objectId = report.id;
    embed.displayOrder = 0;
    // The score is worked out now and stored as text, so later edits to the report do not reach an
    // embed already built.
    embed.snapshot = QJsonObject{{QStringLiteral("teamNumber"), report.teamNumber},
                                 {QStringLiteral("matchNumber"), report.matchNumber},
                                 {QStringLiteral("score"), QString::number(estimatedScore(report))}};
    return embed;
}

namespace {

std::optional<qint64> parsedNumber(const QString &text)
{
    bool ok = false;
    // The flag tells a typed 0 from text that is no number or does not fit 64 bits; both failures
    // would otherwise read as 0.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A tower reading: absent or null reads as empty; any other kind than text is unreadable.
std::optional<QString> towerText(const QJsonObject &details, const QString &key)
{
    const QJsonValue value = details.value(key);
    if (value.isUndefined() || value.isNull())
        return QString();
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

std::optional<QString> autofillPairKey(const QString &teamText, const QString &matchText)
{
    const auto match = parsedNumber(matchText);
    const auto team = parsedNumber(teamText);
    if (!match || !team)
        return std::nullopt;
    // Built from the parsed numbers, so different spellings share a key: match " 12 " with team
    // "007" gives "12-7", the same as "12" with "7".
    return QString::number(*match) + QLatin1Char('-') + QString::number(*team);
}

std::optional<AutofillTarget> findAutofillTarget(const QList<FrcMatch> &matches, const QString &teamText,
                                                 const QString &matchText)
{
    const auto matchNumber = parsedNumber(matchText);
    const auto team = parsedNumber(teamText);
    if (!matchNumber || !team)
        return std::nullopt;
    for (const FrcMatch &m : matches) {
        // Matches without a red score are passed over, so a later entry with the same number can
        // still be used.
        if (m.matchNumber != *matchNumber || !m.redScore)
            continue;
        AutofillTarget target{*matchNumber, *team, QString(), 0, *autofillPairKey(teamText, matchText)};
        if (const qsizetype i = m.redTeams.indexOf(*team); i >= 0) {
            target.alliance = QStringLiteral("Red");
            // Slots count from 1 because readAutofillDetails appends them to its keys: the second
            // team in the list reads "autoTowerRobot2".
            target.slot = int(i) + 1;
        } else if (const qsizetype j = m.blueTeams.indexOf(*team); j >= 0) {
            target.alliance = QStringLiteral("Blue");
            target.slot = int(j) + 1;
        } else {
            // The first scored match with this number decides. If the team is in neither alliance,
            // the search ends here and does not try further entries.
            return std::nullopt;
        }
        return target;
    }
    return std::nullopt;
}

std::optional<AutofillReading> readAutofillDetails(const QJsonObject &details, int slot)
{
    const QString n = QString::number(slot);
    const auto autoText = towerText(details, QStringLiteral("autoTowerRobot") + n);
    const auto endText = towerText(details, QStringLiteral("endGameTowerRobot") + n);
    // An empty text passes this test and goes on to parseTowerLevel; only a value of the wrong
    // kind rejects the whole answer.
    if (!autoText || !endText)
        return std::nullopt;
    // The hub points are the alliance's, not this robot's: read only to refuse a malformed answer.
    const QJsonValue hub = details.value(QStringLiteral("hubScore"));
    if (!hub.isUndefined() && !hub.isNull()) {
        if (!hub.isObject())
            return std::nullopt;
        // Either value may be absent or null, but one that is present must be a number.
        for (const char *key : {"autoPoints", "teleopPoints"}) {
            const QJsonValue points = hub.toObject().value(QLatin1String(key));
            if (!points.isUndefined() && !points.isNull() && !points.isDouble())
                return std::nullopt;
        }
    }
    return AutofillReading{parseTowerLevel(*autoText), parseTowerLevel(*endText)};
}

// Replaces the alliance and both climb entries, even when a level is 0, and leaves fuel, ratings
// and notes as entered.
MatchInputs applyAutofill(MatchInputs inputs, const AutofillTarget &target, const AutofillReading &reading, bool *mark)
{
    inputs.alliance = target.alliance.toLower();
    inputs.autoCanClimb = reading.autoLevel > 0;
    inputs.teleopTower = std::clamp(reading.endGameLevel, 0, 3);
    // The mark is raised when a climb was found and is not cleared otherwise, so an earlier true
    // survives. Callers may pass null if they do not need it.
    if (mark && (reading.autoLevel > 0 || reading.endGameLevel > 0))
        *mark = true;
    return inputs;
}

QString ratingText(double value)
{
    // 3.5 differs from its floor and takes the one-decimal form, while 4.0 goes to wholeText. NaN
    // also differs from its floor, so the finite test is what keeps it out of this branch.
    if (std::isfinite(value) && value != std::floor(value))
        return fixedText(value, 1);
    return wholeText(value);
}

} // namespace quorvel
