#pragma once

#include "base/date_time.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

// The report layout version that this application writes; any other version is outdated.
inline constexpr qint64 kCurrentReportVersion = 6;
// The schema version written into every new match report: "1.0".
QString matchReportSchemaVersion();

// One scout's report on one team's robot in one match. Identity is `id`; the
// operator== compares every field (for tests and change checks). A default-constructed report
// is a new report: reader defaults, but `reportVersion` 6 and a zero `timestamp` (set it).
struct ScoutingReport {
    QString id;
    QString teamId;
    QString teamNumber;
    QString matchNumber;
    std::optional<QString> eventCode;
    std::optional<QString> scoutId;
    std::optional<QString> scoutName;
    DateTime timestamp;
    qint64 autoFuelScored = 0;
    qint64 teleopFuelScored = 0;
    qint64 autoTowerLevel = 0;
    qint64 teleopTowerLevel = 0;
    bool autoSuccessful = false;
    bool disabled = false;
    double defenseRating = 3.0;
    double driverSkillRating = 3.0;
    double supportRating = 3.0;
    double agilityRating = 3.0;
    double humanPlayerRating = 3.0;
    QStringList brokenParts;
    QString notes;
    QString schemaVersion = QStringLiteral("1.0"); // matchReportSchemaVersion()
    QString alliance;
    qint64 reportVersion = kCurrentReportVersion;

    // Reads the JSON form; every key optional. Throws JsonReadError where the format says
    // reading fails ("id", "teamId", "teamNumber", "notes", "eventCode", "scoutId",
    // "scoutName" or "timestamp" of a kind other than text; "brokenParts" not a list of texts).
    static ScoutingReport fromJson(const QJsonObject &json);
    // All 24 keys, absent texts as null, the time as ISO-8601 text.
    QJsonObject toJson() const;

    // Stored lists: an element that is not an object, or one that cannot be read, throws.
    static QList<ScoutingReport> listFromJson(const QJsonArray &array);
    // Elements [from, from + count) of a list stored one element per report, each read on its own,
    // into out[0, count); false when one is not an object or cannot be read (read the whole text
    // for the reason).
    static bool readElements(const QList<QByteArray> &elements, qsizetype from, qsizetype count, ScoutingReport *out);
    static QJsonArray listToJson(const QList<ScoutingReport> &reports);

    bool isOutdated() const { return reportVersion != kCurrentReportVersion; }
    // The JSON form with "report_version" set to 6, read back.
    ScoutingReport upgraded() const;

    bool operator==(const ScoutingReport &) const = default;
};

// The reading of a report's "timestamp": missing or null gives the current
// local time (from Clock), text is read as ISO-8601 (text that is not a date-time gives the
// current local time), any other kind throws JsonReadError.
DateTime readReportTimestamp(const QJsonValue &value);

// Estimated score of one match report: auto fuel + teleop fuel, + 15 when
// `autoTowerLevel` is exactly 1, + 10, 20 or 30 when `teleopTowerLevel` is 1, 2 or 3.
// Not `Alliance::totalScore`.
qint64 estimatedScore(const ScoutingReport &report);

} // namespace quorvel
