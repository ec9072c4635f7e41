/*
 * Reads and writes pit scouting reports as JSON, singly or as lists. A single pair of functions,
 * read() and write(), holds the format: fromJson and toJson call them directly, and the list
 * functions pass them as callbacks to shared helpers, so both routes follow the same rules. read()
 * walks the keys an object has and dispatches on each key's position in a table, which must match
 * the Key enum. Upgrading a report is a write, a changed version number and a read back.
 */
#include "models/pit_scouting_report.h"

#include "base/json_read.h"
#include "models/scouting_report_json.h"
#include "platform/clock.h"

#include <QJsonValue>

namespace quorvel {

namespace {

// The keys the reader knows, in the document order (the legacy texts last).
enum Key {
    // Starts at 0, and each enumerator equals the position of its key in the table below; read()
    // switches on that position. Insert or move a key in both places, or values land in the wrong
    // fields.
    kId,
    kTeamId,
    kTeamNumber,
    kEventCode,
    kScoutId,
    kScoutName,
    kTimestamp,
    kDrivetrainType,
    kIntakeMechanism,
    kCanClimbLevel1,
    kCanClimbLevel2,
    kCanClimbLevel3,
    kAutoCapability,
    kPreferredRole,
    kEstimatedAutoFuel,
    kEstimatedTeleopFuel,
    kTraits,
    kNotes,
    kRobotPhotoPath,
    kAutoPrograms,
    kReportVersion,
    kStrengths,
    kWeaknesses
};
const detail::KeyTable<23> &keys()
{
    // Built once, on the first call, and shared by all reads. The size 23 is the 21 keys that
    // write() produces plus the two legacy texts.
    static const detail::KeyTable<23> table({
        QLatin1String("id"),
        QLatin1String("teamId"),
        QLatin1String("teamNumber"),
        QLatin1String("eventCode"),
        QLatin1String("scoutId"),
        QLatin1String("scoutName"),
        QLatin1String("timestamp"),
        QLatin1String("drivetrainType"),
        QLatin1String("intakeMechanism"),
        QLatin1String("canClimbLevel1"),
        QLatin1String("canClimbLevel2"),
        QLatin1String("canClimbLevel3"),
        QLatin1String("autoCapability"),
        QLatin1String("preferredRole"),
        QLatin1String("estimatedAutoFuel"),
        QLatin1String("estimatedTeleopFuel"),
        QLatin1String("traits"),
        QLatin1String("notes"),
        QLatin1String("robotPhotoPath"),
        QLatin1String("autoPrograms"),
        QLatin1String("report_version"),
        QLatin1String("strengths"),
        QLatin1String("weaknesses"),
    });
    return table;
}

// "strengths" and "weaknesses": kept only when they hold non-empty text.
std::optional<QString> legacyText(QJsonValueConstRef value)
{
    // Another kind, null included, is dropped and not thrown, so an odd legacy value cannot stop
    // the rest of the report from being read.
    if (value.type() != QJsonValue::String)
        return std::nullopt;
    QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// One pass over the object's keys; absent keys keep the defaults set first, unknown keys are
// ignored.
PitScoutingReport read(const QJsonObject &json, detail::ReportTimeCodec *codec)
{
    using namespace detail;
    PitScoutingReport r;
    // A default-constructed report carries the current version. Without this reset, a document
    // that lacks "report_version" would pass as current and isOutdated() would be false for it.
    r.reportVersion = 0;
    bool haveTimestamp = false;
    KeyTable<23>::Cursor cursor(keys());
    for (auto it = json.constBegin(), end = json.constEnd(); it != end; ++it) {
        const QJsonValueConstRef v = it.value();
        // Cases run in whatever order the object yields its keys, so no case may depend on another
        // having run; what needs the whole object waits until after the loop.
        switch (cursor.field(it.key())) {
        // The texts read with strictText are plain strings, while those read with optionalText are
        // std::optional, which keeps an absent text apart from an empty one.
        case kId: r.id = strictText(v, "id"); break;
        case kTeamId: r.teamId = strictText(v, "teamId"); break;
        case kTeamNumber: r.teamNumber = strictText(v, "teamNumber"); break;
        case kEventCode: r.eventCode = optionalText(v, "eventCode"); break;
        case kScoutId: r.scoutId = optionalText(v, "scoutId"); break;
        case kScoutName: r.scoutName = optionalText(v, "scoutName"); break;
        case kTimestamp:
            r.timestamp = readReportTimestampOf(v, codec);
            // Records that the key was there, since the zero default of the field could not show
            // it.
            haveTimestamp = true;
            break;
        case kDrivetrainType: r.drivetrainType = strictText(v, "drivetrainType"); break;
        case kIntakeMechanism: r.intakeMechanism = strictText(v, "intakeMechanism"); break;
        case kCanClimbLevel1: r.canClimbLevel1 = strictBool(v); break;
        case kCanClimbLevel2: r.canClimbLevel2 = strictBool(v); break;
        case kCanClimbLevel3: r.canClimbLevel3 = strictBool(v); break;
        // The integer rule with 3 in place of 0 for values that are not numbers or integer text.
        case kAutoCapability: r.autoCapability = readIntRule(v, 3); break;
        // The second argument repeats the field's own default, so a missing key and a value with
        // no text form can agree on "offense".
        case kPreferredRole: r.preferredRole = anyAsText(v, QStringLiteral("offense")); break;
        case kEstimatedAutoFuel: r.estimatedAutoFuel = readIntRule(v, 0); break;
        case kEstimatedTeleopFuel: r.estimatedTeleopFuel = readIntRule(v, 0); break;
        // A malformed trait list yields an empty list here and does not fail the report, because
        // listFromJson catches its own errors.
        case kTraits: r.traits = RobotTrait::listFromJson(v); break;
        case kNotes: r.notes = strictText(v, "notes"); break;
        case kRobotPhotoPath: r.robotPhotoPath = optionalText(v, "robotPhotoPath"); break;
        case kAutoPrograms: r.autoPrograms = AutoProgram::listFromJson(v); break;
        case kReportVersion: r.reportVersion = readIntRule(v, 0); break;
        case kStrengths: r.strengths = legacyText(v); break;
        case kWeaknesses: r.weaknesses = legacyText(v); break;
        default: break;
        }
    }
    // A report without the key is stamped with the time of reading, so reading the same document
    // twice can give two reports that are not equal.
    if (!haveTimestamp)
        r.timestamp = Clock::instance().now();
    return r;
}

// Inserts the same 21 keys whatever the report holds. The legacy texts are left out on purpose by
// the format, so any write followed by a read loses them.
QJsonObject write(const PitScoutingReport &r, detail::ReportTimeCodec *codec)
{
    using detail::optionalTextValue;
    QJsonObject json;
    json.insert(QLatin1String("id"), r.id);
    json.insert(QLatin1String("teamId"), r.teamId);
    json.insert(QLatin1String("teamNumber"), r.teamNumber);
    json.insert(QLatin1String("eventCode"), optionalTextValue(r.eventCode));
    json.insert(QLatin1String("scoutId"), optionalTextValue(r.scoutId));
    json.insert(QLatin1String("scoutName"), optionalTextValue(r.scoutName));
    // codec may be null, as it is for single reports; the time then formats itself.
    json.insert(QLatin1String("timestamp"), codec ? codec->format(r.timestamp) : r.timestamp.toIsoString());
    json.insert(QLatin1String("drivetrainType"), r.drivetrainType);
    json.insert(QLatin1String("intakeMechanism"), r.intakeMechanism);
    json.insert(QLatin1String("canClimbLevel1"), r.canClimbLevel1);
    json.insert(QLatin1String("canClimbLevel2"), r.canClimbLevel2);
    json.insert(QLatin1String("canClimbLevel3"), r.canClimbLevel3);
    json.insert(QLatin1String("autoCapability"), r.autoCapability);
    json.insert(QLatin1String("preferredRole"), r.preferredRole);
    json.insert(QLatin1String("estimatedAutoFuel"), r.estimatedAutoFuel);
    json.insert(QLatin1String("estimatedTeleopFuel"), r.estimatedTeleopFuel);
    json.insert(QLatin1String("traits"), RobotTrait::listToJson(r.traits));
    json.insert(QLatin1String("notes"), r.notes);
    json.insert(QLatin1String("robotPhotoPath"), optionalTextValue(r.robotPhotoPath));
    json.insert(QLatin1String("autoPrograms"), AutoProgram::listToJson(r.autoPrograms));
    json.insert(QLatin1String("report_version"), r.reportVersion);
    return json;
}

} // namespace

// A single report needs no codec, hence the null; everything else is as for an element of a list.
PitScoutingReport PitScoutingReport::fromJson(const QJsonObject &json) { return read(json, nullptr); }

QJsonObject PitScoutingReport::toJson() const { return write(*this, nullptr); }

QList<PitScoutingReport> PitScoutingReport::listFromJson(const QJsonArray &array)
{
    // Passing read itself as the callback keeps list elements under the same key rules as
    // fromJson. The text is the error for an element of another kind.
    return detail::readReportList<PitScoutingReport>(array, "a pit report is not a JSON object", read);
}

bool PitScoutingReport::readElements(const QList<QByteArray> &elements, qsizetype from, qsizetype count,
                                     PitScoutingReport *out)
{
    // The caller owns out and must provide room for count reports. On false, treat its contents as
    // unusable, since some elements may already have been written.
    return detail::readReportElements(elements, from, count, out, read);
}

QJsonArray PitScoutingReport::listToJson(const QList<PitScoutingReport> &reports)
{
    return detail::writeReportList(reports, write);
}

PitScoutingReport PitScoutingReport::upgraded() const
{
    // Going through JSON is what drops the legacy texts: a version 3 report with strengths "fast"
    // comes back as version 6 with strengths unset. The timestamp is written too, so the reader
    // does not replace it with the current time. This report itself is left unchanged.
    QJsonObject json = toJson();
    // insert() replaces the value toJson() stored under this key, so the order of the two steps
    // matters.
    json.insert(QLatin1String("report_version"), kCurrentReportVersion);
    return fromJson(json);
}

} // namespace quorvel
