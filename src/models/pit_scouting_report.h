#pragma once

#include "base/date_time.h"
#include "models/auto_program.h"
#include "models/robot_trait.h"
#include "models/scouting_report.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace quorvel {

// One scout's pit report on one team's robot. Identity is `id`; operator==
// compares every field. A default-constructed report has the reader's defaults, but
// `reportVersion` 6 and a zero `timestamp` (set it).
struct PitScoutingReport {
    QString id;
    QString teamId;
    QString teamNumber;
    std::optional<QString> eventCode;
    std::optional<QString> scoutId;
    std::optional<QString> scoutName;
    DateTime timestamp;
    QString drivetrainType;
    QString intakeMechanism;
    bool canClimbLevel1 = false;
    bool canClimbLevel2 = false;
    bool canClimbLevel3 = false;
    qint64 autoCapability = 3;
    QString preferredRole = QStringLiteral("offense");
    qint64 estimatedAutoFuel = 0;
    qint64 estimatedTeleopFuel = 0;
    QList<RobotTrait> traits;
    QString notes;
    // Legacy texts: read when non-empty, never written.
    std::optional<QString> strengths;
    std::optional<QString> weaknesses;
    std::optional<QString> robotPhotoPath;
    QList<AutoProgram> autoPrograms;
    qint64 reportVersion = kCurrentReportVersion;

    // Reads the JSON form; every key optional. Throws JsonReadError where the format says
    // reading fails ("id", "teamId", "teamNumber", "drivetrainType", "intakeMechanism",
    // "notes", "eventCode", "scoutId", "scoutName", "robotPhotoPath" or "timestamp" of a kind
    // other than text).
    static PitScoutingReport fromJson(const QJsonObject &json);
    // The 21 keys, absent texts as null; "strengths" and "weaknesses" are not written.
    QJsonObject toJson() const;

    // Stored lists: an element that is not an object, or one that cannot be read, throws.
    static QList<PitScoutingReport> listFromJson(const QJsonArray &array);
    // Elements [from, from + count) of a list stored one element per report, each read on its own,
    // into out[0, count); false when one is not an object or cannot be read (read the whole text
    // for the reason).
    static bool readElements(const QList<QByteArray> &elements, qsizetype from, qsizetype count, PitScoutingReport *out);
    static QJsonArray listToJson(const QList<PitScoutingReport> &reports);

    bool isOutdated() const { return reportVersion != kCurrentReportVersion; }
    // The JSON form with "report_version" set to 6, read back (so without the legacy texts).
    PitScoutingReport upgraded() const;

    bool operator==(const PitScoutingReport &) const = default;
};

} // namespace quorvel
