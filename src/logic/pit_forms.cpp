/*
 * Moves pit scouting data between the editable PitInputs and the stored PitScoutingReport, and
 * supplies the choices and texts such a form needs. pitInputsOf reads a report into inputs;
 * buildPitReport and savedPitReport go the other way, differing in where the identity fields come
 * from and sharing writeInputs for the rest. An editable field therefore has to be handled in both
 * pitInputsOf and writeInputs, or an edit loses it.
 */
#include "logic/pit_forms.h"

#include "models/robot_trait_templates.h"

#include <algorithm>

namespace quorvel {

const QStringList &drivetrainChoices()
{
    static const QStringList choices{QStringLiteral("Tank"),    QStringLiteral("Swerve"),     QStringLiteral("Mecanum"),
                                     QStringLiteral("H-Drive"), QStringLiteral("West Coast"), QStringLiteral("Other")};
    return choices;
}

const QStringList &intakeChoices()
{
    static const QStringList choices{QStringLiteral("Ground"), QStringLiteral("Human Player"),
                                     QStringLiteral("Conveyor"), QStringLiteral("Arm / Claw"), QStringLiteral("Other")};
    return choices;
}

QList<AutoProgram> PitInputs::defaultPrograms()
{
    // The second program differs from the first only in its alliance.
    return {AutoProgram(), AutoProgram().withAlliance(QStringLiteral("blue"))};
}

int climbLevelOf(const PitScoutingReport &report)
{
    // Tested from the top down, so a report with just the level 3 flag set still reads as 3.
    if (report.canClimbLevel3)
        return 3;
    if (report.canClimbLevel2)
        return 2;
    return report.canClimbLevel1 ? 1 : 0;
}

PitInputs pitInputsOf(const PitScoutingReport &report)
{
    PitInputs inputs;
    inputs.drivetrain = report.drivetrainType;
    inputs.intake = report.intakeMechanism;
    inputs.climbLevel = climbLevelOf(report);
    inputs.role = report.preferredRole;
    inputs.autoCapability = report.autoCapability;
    inputs.estAutoFuel = report.estimatedAutoFuel;
    inputs.estTeleopFuel = report.estimatedTeleopFuel;
    inputs.programs = report.autoPrograms;
    inputs.traits = report.traits;
    inputs.notes = report.notes;
    return inputs;
}

namespace {

void writeInputs(PitScoutingReport &report, const PitInputs &inputs)
{
    report.drivetrainType = inputs.drivetrain;
    report.intakeMechanism = inputs.intake;
    // The flags are cumulative: level 2 sets the first two and clears the third, and climbLevelOf
    // reads 2 back. A report that had only the level 3 flag comes out of an edit with all three
    // set.
    report.canClimbLevel1 = inputs.climbLevel >= 1;
    report.canClimbLevel2 = inputs.climbLevel >= 2;
    report.canClimbLevel3 = inputs.climbLevel >= 3;
    report.autoCapability = inputs.autoCapability;
    report.preferredRole = inputs.role;
    report.estimatedAutoFuel = inputs.estAutoFuel;
    report.estimatedTeleopFuel = inputs.estTeleopFuel;
    report.traits = inputs.traits;
    report.notes = inputs.notes;
    report.autoPrograms = inputs.programs;
    // These two have no counterpart in PitInputs, so they are cleared on new and edited reports
    // alike.
    report.strengths.reset();
    report.weaknesses.reset();
    report.reportVersion = kCurrentReportVersion;
}

} // namespace

PitScoutingReport buildPitReport(const PitInputs &inputs, const QString &teamText, const ReportAuthor &author)
{
    PitScoutingReport report;
    report.id = author.id;
    report.teamId = author.teamId;
    report.teamNumber = teamText;
    report.eventCode = author.eventCode;
    report.scoutId = author.scoutId;
    report.scoutName = author.scoutName;
    report.timestamp = author.now;
    writeInputs(report, inputs);
    return report;
}

PitScoutingReport savedPitReport(const PitScoutingReport &original, const PitInputs &inputs)
{
    // Starts from a blank report instead of a copy of the original, so a field neither copied here
    // nor set by writeInputs falls back to its default. A new field that must survive an edit has
    // to be added in one of the two places.
    PitScoutingReport report;
    report.id = original.id;
    report.teamId = original.teamId;
    report.teamNumber = original.teamNumber;
    report.eventCode = original.eventCode;
    report.scoutId = original.scoutId;
    report.scoutName = original.scoutName;
    report.timestamp = original.timestamp;
    report.robotPhotoPath = original.robotPhotoPath;
    writeInputs(report, inputs);
    return report;
}

QList<AutoProgram> mirrorRedToBlue(QList<AutoProgram> programs)
{
    // The size is taken before the loop because the loop appends to the same list; the copies are
    // not visited. Calling this twice appends a second set of blue copies.
    const qsizetype n = programs.size();
    for (qsizetype i = 0; i < n; ++i)
        if (programs.at(i).alliance == QLatin1String("red"))
            programs.append(programs.at(i).withAlliance(QStringLiteral("blue")));
    return programs;
}

QString targetLabel(const QString &target) { return autoProgramTargetLabels().value(target, target); }

QString programSummary(const AutoProgram &program)
{
    static const QString sep = QStringLiteral("  ·  ");
    QString text =
        QStringLiteral("Pos ") + QString::number(program.startingPosition) + sep + targetLabel(program.target);
    // A count of 0 or less leaves the pickup part out, separator included.
    if (program.pickupCount >= 1)
        text += sep + QString::number(program.pickupCount)
            + (program.pickupCount == 1 ? QStringLiteral(" pickup") : QStringLiteral(" pickups"));
    return text;
}

QList<RobotTraitTemplate> filterTraitTemplates(const QList<RobotTraitTemplate> &catalogue, const QString &query,
                                               const std::optional<QString> &category)
{
    QList<RobotTraitTemplate> found;
    const QString needle = query.toLower();
    for (const RobotTraitTemplate &row : catalogue) {
        if (category && row.category != *category)
            continue;
        // The query is not trimmed, so a trailing space has to match as well.
        if (!needle.isEmpty() && !row.label.toLower().contains(needle) && !row.category.toLower().contains(needle))
            continue;
        found.append(row);
    }
    return found;
}

QString defaultTraitValue(const RobotTraitTemplate &traitTemplate)
{
    if (traitTemplate.values.isEmpty())
        return QString();
    // Integer division picks the middle value, or the upper of the two middle ones: index 2 for
    // five values and also for four.
    return traitTemplate.values.at(traitTemplate.values.size() / 2);
}

const QStringList &traitPickerCategories()
{
    // The lambda runs on the first call only, and later calls return the same list. Rows sharing a
    // category add it once.
    static const QStringList categories = [] {
        QStringList list;
        for (const RobotTraitTemplate &row : robotTraitTemplates())
            if (!list.contains(row.category))
                list.append(row.category);
        std::sort(list.begin(), list.end());
        return list;
    }();
    return categories;
}

} // namespace quorvel
