/*
 * Reads and writes match reports as JSON, singly or as stored lists, and estimates a report's
 * score. Both input forms, a parsed object and the raw text of a stored element, pass through
 * readMembers, which visits each member once and lets readField store it by its index in the key
 * table. Writing goes through write for single reports and lists alike. The time codec is
 * optional: the single-report calls pass null, and the list helpers receive the readers and the
 * writer as functions that accept one.
 */
#include "models/scouting_report.h"

#include "base/json_read.h"
#include "models/flat_json.h"
#include "models/scouting_report_json.h"
#include "platform/clock.h"

#include <QJsonValue>

namespace quorvel {

namespace {

QStringList readBrokenParts(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw JsonReadError("\"brokenParts\" is not a list");
    const QJsonArray array = value.toArray();
    QStringList parts;
    parts.reserve(array.size());
    for (const auto element : array) {
        // One bad element fails the whole list: ["arm", 3] throws instead of coming back as a list
        // with a part missing.
        if (!element.isString())
            throw JsonReadError("\"brokenParts\" holds a value that is not text");
        parts.append(element.toString());
    }
    return parts;
}

// The keys the reader knows, in the document order.
enum Key {
    // These values are indexes into the table in keys(), so both must keep the same order. A new
    // field needs an entry at the same position in each, a larger table size here and in
    // readMembers, a case in readField and an insert in write.
    kId,
    kTeamId,
    kTeamNumber,
    kMatchNumber,
    kEventCode,
    kScoutId,
    kScoutName,
    kTimestamp,
    kAutoFuelScored,
    kTeleopFuelScored,
    kAutoTowerLevel,
    kTeleopTowerLevel,
    kAutoSuccessful,
    kDisabled,
    kDefenseRating,
    kDriverSkillRating,
    kSupportRating,
    kAgilityRating,
    kHumanPlayerRating,
    kBrokenParts,
    kNotes,
    kSchemaVersion,
    kAlliance,
    kReportVersion
};
const detail::KeyTable<24> &keys()
{
    // Built on the first call and shared by every later read.
    static const detail::KeyTable<24> table({
        QLatin1String("id"),
        QLatin1String("teamId"),
        QLatin1String("teamNumber"),
        QLatin1String("matchNumber"),
        QLatin1String("eventCode"),
        QLatin1String("scoutId"),
        QLatin1String("scoutName"),
        QLatin1String("timestamp"),
        QLatin1String("autoFuelScored"),
        QLatin1String("teleopFuelScored"),
        QLatin1String("autoTowerLevel"),
        QLatin1String("teleopTowerLevel"),
        QLatin1String("autoSuccessful"),
        QLatin1String("disabled"),
        QLatin1String("defenseRating"),
        QLatin1String("driverSkillRating"),
        QLatin1String("supportRating"),
        QLatin1String("agilityRating"),
        QLatin1String("humanPlayerRating"),
        QLatin1String("brokenParts"),
        QLatin1String("notes"),
        QLatin1String("schemaVersion"),
        QLatin1String("alliance"),
        QLatin1String("report_version"),
    });
    return table;
}

// Stores one member's value in its field. It is a template because the value's type depends on the
// source, a QJsonValue from an object or whatever the flat reader hands over, and both must follow
// the same rules. A strict reader may throw midway; the half-filled report is then dropped with
// readMembers' stack frame.
template<typename V>
void readField(ScoutingReport &r, int field, const V &v, detail::ReportTimeCodec *codec, bool &haveTimestamp)
{
    using namespace detail;
    switch (field) {
    case kId: r.id = strictText(v, "id"); break;
    case kTeamId: r.teamId = strictText(v, "teamId"); break;
    case kTeamNumber: r.teamNumber = strictText(v, "teamNumber"); break;
    // Unlike the strict texts above, a match number of another kind, such as the number 12, does
    // not make reading fail.
    case kMatchNumber: r.matchNumber = anyAsText(v); break;
    case kEventCode: r.eventCode = optionalText(v, "eventCode"); break;
    case kScoutId: r.scoutId = optionalText(v, "scoutId"); break;
    case kScoutName: r.scoutName = optionalText(v, "scoutName"); break;
    case kTimestamp:
        r.timestamp = readReportTimestampOf(v, codec);
        // Set for a null value too, since readReportTimestampOf has already settled what that
        // means.
        haveTimestamp = true;
        break;
    case kAutoFuelScored: r.autoFuelScored = readIntRule(v, 0); break;
    case kTeleopFuelScored: r.teleopFuelScored = readIntRule(v, 0); break;
    case kAutoTowerLevel: r.autoTowerLevel = readIntRule(v, 0); break;
    case kTeleopTowerLevel: r.teleopTowerLevel = readIntRule(v, 0); break;
    case kAutoSuccessful: r.autoSuccessful = strictBool(v); break;
    case kDisabled: r.disabled = strictBool(v); break;
    case kDefenseRating: r.defenseRating = readRealRule(v, 3.0); break;
    case kDriverSkillRating: r.driverSkillRating = readRealRule(v, 3.0); break;
    case kSupportRating: r.supportRating = readRealRule(v, 3.0); break;
    case kAgilityRating: r.agilityRating = readRealRule(v, 3.0); break;
    case kHumanPlayerRating: r.humanPlayerRating = readRealRule(v, 3.0); break;
    case kBrokenParts: r.brokenParts = readBrokenParts(v); break;
    case kNotes: r.notes = strictText(v, "notes"); break;
    case kSchemaVersion: r.schemaVersion = anyAsText(v, matchReportSchemaVersion()); break;
    case kAlliance: r.alliance = anyAsText(v); break;
    case kReportVersion: r.reportVersion = readIntRule(v, 0); break;
    default: break; // unknown keys, such as "team_code", are ignored
    }
}

// One pass over the members `members(field)` hands to `field(key, value)` (much cheaper than 24
// look-ups); keys that are absent keep the defaults set first. Nothing when `members` declines.
template<typename Members>
std::optional<ScoutingReport> readMembers(Members members, detail::ReportTimeCodec *codec)
{
    ScoutingReport r;
    // A new report starts at the current version, but a stored one without "report_version" must
    // count as outdated. Without this line, reading {} would give 6 and isOutdated() would be
    // false.
    r.reportVersion = 0;
    bool haveTimestamp = false;
    detail::KeyTable<24>::Cursor cursor(keys());
    if (!members([&](const auto &key, const auto &value) { readField(r, cursor.field(key), value, codec, haveTimestamp); }))
        return std::nullopt;
    // Defaults cannot cover the time, because readField never runs for an absent key and the
    // timestamp would stay zero.
    if (!haveTimestamp)
        r.timestamp = Clock::instance().now();
    return r;
}

ScoutingReport read(const QJsonObject &json, detail::ReportTimeCodec *codec)
{
    // The lambda below always returns true, so the optional holds a report whenever readMembers
    // returns, and dereferencing it is valid.
    return *readMembers(
        [&json](const auto &field) {
            for (auto it = json.constBegin(), end = json.constEnd(); it != end; ++it)
                field(it.key(), it.value());
            return true;
        },
        codec);
}

// The same reading straight from a stored element's text; nothing when the text is not one that
// the flat reader takes (see readFlatObject).
std::optional<ScoutingReport> readText(QByteArrayView text, detail::ReportTimeCodec *codec)
{
    // False from readFlatObject becomes nullopt, which drops any fields already filled in, so a
    // caller never sees a partly read report.
    return readMembers([text](const auto &field) { return detail::readFlatObject(text, field); }, codec);
}

QJsonObject write(const ScoutingReport &r, detail::ReportTimeCodec *codec)
{
    QJsonObject json;
    json.insert(QLatin1String("id"), r.id);
    json.insert(QLatin1String("teamId"), r.teamId);
    json.insert(QLatin1String("teamNumber"), r.teamNumber);
    json.insert(QLatin1String("matchNumber"), r.matchNumber);
    json.insert(QLatin1String("eventCode"), detail::optionalTextValue(r.eventCode));
    json.insert(QLatin1String("scoutId"), detail::optionalTextValue(r.scoutId));
    json.insert(QLatin1String("scoutName"), detail::optionalTextValue(r.scoutName));
    // Without a codec, as in toJson, the time formats itself.
    json.insert(QLatin1String("timestamp"), codec ? codec->format(r.timestamp) : r.timestamp.toIsoString());
    json.insert(QLatin1String("autoFuelScored"), r.autoFuelScored);
    json.insert(QLatin1String("teleopFuelScored"), r.teleopFuelScored);
    json.insert(QLatin1String("autoTowerLevel"), r.autoTowerLevel);
    json.insert(QLatin1String("teleopTowerLevel"), r.teleopTowerLevel);
    json.insert(QLatin1String("autoSuccessful"), r.autoSuccessful);
    json.insert(QLatin1String("disabled"), r.disabled);
    json.insert(QLatin1String("defenseRating"), r.defenseRating);
    json.insert(QLatin1String("driverSkillRating"), r.driverSkillRating);
    json.insert(QLatin1String("supportRating"), r.supportRating);
    json.insert(QLatin1String("agilityRating"), r.agilityRating);
    json.insert(QLatin1String("humanPlayerRating"), r.humanPlayerRating);
    json.insert(QLatin1String("brokenParts"), QJsonArray::fromStringList(r.brokenParts));
    json.insert(QLatin1String("notes"), r.notes);
    json.insert(QLatin1String("schemaVersion"), r.schemaVersion);
    json.insert(QLatin1String("alliance"), r.alliance);
    json.insert(QLatin1String("report_version"), r.reportVersion);
    return json;
}

} // namespace

// The default of ScoutingReport::schemaVersion repeats this text, so the two must change together.
QString matchReportSchemaVersion() { return QStringLiteral("1.0"); }

DateTime readReportTimestamp(const QJsonValue &value) { return detail::readReportTimestamp(value, nullptr); }

ScoutingReport ScoutingReport::fromJson(const QJsonObject &json) { return read(json, nullptr); }

QJsonObject ScoutingReport::toJson() const { return write(*this, nullptr); }

QList<ScoutingReport> ScoutingReport::listFromJson(const QJsonArray &array)
{
    return detail::readReportList<ScoutingReport>(array, "a match report is not a JSON object", read);
}

bool ScoutingReport::readElements(const QList<QByteArray> &elements, qsizetype from, qsizetype count,
                                  ScoutingReport *out)
{
    // Both readers are handed over because readText can decline an element's text, whereas read
    // works from a parsed object.
    return detail::readReportElements(elements, from, count, out, read, readText);
}

QJsonArray ScoutingReport::listToJson(const QList<ScoutingReport> &reports)
{
    return detail::writeReportList(reports, write);
}

ScoutingReport ScoutingReport::upgraded() const
{
    // The insert replaces the version toJson wrote, so a report at version 4 comes back at 6. The
    // other fields go through the writer and reader as well, so a field missing from either would
    // fall back to its default here.
    QJsonObject json = toJson();
    json.insert(QLatin1String("report_version"), kCurrentReportVersion);
    return fromJson(json);
}

// Adds up fuel and tower points. For example, 12 auto and 40 teleop fuel with auto level 1 and
// teleop level 3 give 12 + 40 + 15 + 30 = 97. Levels outside the listed ones add nothing, so an
// auto level of 2 scores no tower points.
qint64 estimatedScore(const ScoutingReport &report)
{
    // Unsigned arithmetic wraps instead of overflowing for absurd stored counts.
    quint64 score = quint64(report.autoFuelScored) + quint64(report.teleopFuelScored);
    if (report.autoTowerLevel == 1)
        score += 15;
    switch (report.teleopTowerLevel) {
    case 1: score += 10; break;
    case 2: score += 20; break;
    case 3: score += 30; break;
    default: break;
    }
    // Converting back restores negative sums: stored counts of -3 and 2 wrap in unsigned form and
    // come out as -1.
    return qint64(score);
}

} // namespace quorvel
