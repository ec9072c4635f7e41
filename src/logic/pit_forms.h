#pragma once

#include "logic/scouting_forms.h"
#include "models/pit_scouting_report.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

const QStringList &drivetrainChoices();
const QStringList &intakeChoices();

// What a pit form, or the edit mode of a pit report sheet, holds. Drivetrain and intake are
// "" when nothing is chosen; a stored value outside the choices is kept as it is.
struct PitInputs {
    QString drivetrain;
    QString intake;
    int climbLevel = 0;
    QString role = QStringLiteral("offense");
    qint64 autoCapability = 3;
    qint64 estAutoFuel = 0;
    qint64 estTeleopFuel = 0;
    QList<AutoProgram> programs = defaultPrograms();
    QList<RobotTrait> traits;
    QString notes;

    // A red program, then the same in blue.
    static QList<AutoProgram> defaultPrograms();
    bool operator==(const PitInputs &) const = default;
};

// The highest level of the three climb flags (3, else 2, else 1, else 0).
int climbLevelOf(const PitScoutingReport &report);
PitInputs pitInputsOf(const PitScoutingReport &report);

// The pit form's new report; the team number as typed.
PitScoutingReport buildPitReport(const PitInputs &inputs, const QString &teamText, const ReportAuthor &author);
// What saving the edit mode writes: identity, team, event, scout, time and photo kept, no
// legacy texts, version 6.
PitScoutingReport savedPitReport(const PitScoutingReport &original, const PitInputs &inputs);

// A blue copy of every red program, appended in order; others stay.
QList<AutoProgram> mirrorRedToBlue(QList<AutoProgram> programs);
// "Pos 3  ·  Left Team-Side  ·  3 pickups" ("1 pickup"; nothing for none).
QString programSummary(const AutoProgram &program);
// The target's label, or the target itself when it has none.
QString targetLabel(const QString &target);

// ---- Traits ----
// The catalogue rows, in order, of the category (none: all) whose lower-cased label or category
// contains the lower-cased query as typed.
QList<RobotTraitTemplate> filterTraitTemplates(const QList<RobotTraitTemplate> &catalogue, const QString &query,
                                               const std::optional<QString> &category);
// The answer a newly picked trait starts with: the value at n / 2 (n values); "" when none.
QString defaultTraitValue(const RobotTraitTemplate &traitTemplate);
// The catalogue's categories in ascending text order, computed once.
const QStringList &traitPickerCategories();

} // namespace quorvel
