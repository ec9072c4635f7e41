#pragma once

#include "base/date_time.h"
#include "models/chat_models.h"
#include "models/frc_match.h"
#include "models/scouting_report.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

// The eight broken-part names, in the order the drop-down lists them.
const QStringList &brokenPartNames();

// What a match form, or the edit mode of a match report sheet, holds.
struct MatchInputs {
    QString alliance = QStringLiteral("red");
    qint64 autoFuel = 0;
    bool autoCanClimb = false;
    bool autoSuccessful = false;
    qint64 teleopFuel = 0;
    qint64 teleopTower = 0;
    double defense = 3.0;
    double support = 3.0;
    double agility = 3.0;
    double driverSkill = 3.0;
    double humanPlayer = 3.0;
    QStringList brokenParts; // order of adding, no repeats
    bool disabled = false;
    QString notes;

    bool operator==(const MatchInputs &) const = default;
};

// Who writes a new report, and when.
struct ReportAuthor {
    QString id; // the new report's id
    QString teamId;
    std::optional<QString> eventCode;
    QString scoutId;
    QString scoutName;
    DateTime now;
};

enum class SubmitCheck { ok, noPermission, missingNumbers };
// The permission comes first, so a member without it hears of it even with empty fields. The
// team number must have something besides blanks; the match number only has to be non-empty.
SubmitCheck checkMatchSubmit(bool maySubmit, const QString &teamText, const QString &matchText);
// The snack bar text of a failed check; empty for ok.
QString submitCheckMessage(SubmitCheck check);

// The report a match form submits: the team number trimmed, the match number as typed.
ScoutingReport buildMatchReport(const MatchInputs &inputs, const QString &teamText, const QString &matchText,
                                const ReportAuthor &author);
// A stored report as the edit mode shows it: Can Climb for any autonomous level above 0, the
// teleop level held to 0..3, the alliance lower-cased ("red" when empty), repeated parts once.
MatchInputs matchInputsOf(const ScoutingReport &report);
// What saving the edit mode writes: identity, numbers, event, scout and time kept from the
// original, everything else from the inputs, version 6.
ScoutingReport savedMatchReport(const ScoutingReport &original, const MatchInputs &inputs);

// The chat embed of a shared match report: its numbers and estimated score as text.
ChatEmbed matchReportEmbed(const ScoutingReport &report);

// ---- Official-score auto-fill ----
struct AutofillTarget {
    qint64 matchNumber = 0;
    qint64 teamNumber = 0;
    QString alliance; // "Red" or "Blue"
    int slot = 0;     // 1-based position in that alliance
    QString pairKey;  // "<match>-<team>"
};
// The played match (the first in list order with that number and a red score) the typed numbers
// name, with the team's side and slot; none when a number does not parse, no played match has
// that number, or the team is in neither alliance.
std::optional<AutofillTarget> findAutofillTarget(const QList<FrcMatch> &matches, const QString &teamText,
                                                 const QString &matchText);
// The "<match>-<team>" key of the typed numbers, or none when either does not parse.
std::optional<QString> autofillPairKey(const QString &teamText, const QString &matchText);

struct AutofillReading {
    int autoLevel = 0;
    int endGameLevel = 0;
};
// The tower readings of one slot; none when a value is of the wrong kind (a tower value that is
// not text, a "hubScore" that is not a map, hub points that are not numbers).
std::optional<AutofillReading> readAutofillDetails(const QJsonObject &details, int slot);
// The inputs after an auto-fill; `mark` is set when either level is above 0 ("(tower auto-filled)").
MatchInputs applyAutofill(MatchInputs inputs, const AutofillTarget &target, const AutofillReading &reading, bool *mark);

// A rating as shown: one decimal when it has a fraction (3.5), else whole (3).
QString ratingText(double value);

} // namespace quorvel
