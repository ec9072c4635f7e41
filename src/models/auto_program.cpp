/*
 * Converts autonomous routines between JSON and AutoProgram values, one at a time or as lists.
 * Reading starts from a default program and overwrites a field when its key turns up, so missing
 * keys need no handling. The list functions build on the single ones, and a failure while reading
 * is caught at list level, where it is logged and costs the whole list.
 */
#include "models/auto_program.h"

#include "base/log.h"
#include "base/json_read.h"
#include "models/robot_trait_templates.h"
#include "models/scouting_report_json.h"

namespace quorvel {

namespace {

// These values must stay in the same order as the names in the table below, because the switch in
// fromJson matches the table's answer against them. Adding a key means changing both, and the
// table's size of 7.
enum Key { kAlliance, kStartingPosition, kTarget, kLeavesStartZone, kCrossesMidline, kPickupCount, kNotes };
const detail::KeyTable<7> &keys()
{
    static const detail::KeyTable<7> table({QLatin1String("alliance"), QLatin1String("startingPosition"),
                                            QLatin1String("target"), QLatin1String("leavesStartZone"),
                                            QLatin1String("crossesMidline"), QLatin1String("pickupCount"),
                                            QLatin1String("notes")});
    return table;
}

} // namespace

AutoProgram AutoProgram::fromJson(const QJsonObject &json)
{
    AutoProgram program; // the defaults of every missing key
    detail::KeyTable<7>::Cursor cursor(keys());
    for (auto it = json.constBegin(), end = json.constEnd(); it != end; ++it) {
        const QJsonValueConstRef v = it.value();
        switch (cursor.field(it.key())) {
        case kAlliance: program.alliance = detail::anyAsText(v, QStringLiteral("red")); break;
        case kStartingPosition: program.startingPosition = readIntRule(v, 0); break;
        case kTarget:
            // The value's text form when it is one of the eight target ids, else "flexible".
            if (!v.isNull()) {
                // Text outside the known ids is dropped without an error, leaving the default set
                // at construction.
                const QString text = detail::anyAsText(v);
                if (autoProgramTargets().contains(text))
                    program.target = text;
            }
            break;
        // True unless the value is the boolean false (json_read has only the opposite rule).
        case kLeavesStartZone: program.leavesStartZone = !(v.isBool() && !v.toBool()); break;
        case kCrossesMidline: program.crossesMidline = detail::strictBool(v); break;
        case kPickupCount: program.pickupCount = readIntRule(v, 0); break;
        case kNotes: program.notes = detail::anyAsText(v); break;
        default: break;
        }
    }
    return program;
}

QJsonObject AutoProgram::toJson() const
{
    // All seven keys are written even when they hold defaults, so the written form doesn't depend
    // on what a reader assumes for a missing key.
    QJsonObject json;
    json.insert(QLatin1String("alliance"), alliance);
    json.insert(QLatin1String("startingPosition"), startingPosition);
    json.insert(QLatin1String("target"), target);
    json.insert(QLatin1String("leavesStartZone"), leavesStartZone);
    json.insert(QLatin1String("crossesMidline"), crossesMidline);
    json.insert(QLatin1String("pickupCount"), pickupCount);
    json.insert(QLatin1String("notes"), notes);
    return json;
}

QList<AutoProgram> AutoProgram::listFromJson(const QJsonValue &value)
{
    QList<AutoProgram> programs;
    if (!value.isArray())
        return programs;
    const QJsonArray array = value.toArray();
    programs.reserve(array.size());
    try {
        for (const auto element : array) {
            // Other elements are skipped, so the result can be shorter than the array: an object,
            // a number and an object give two programs.
            if (element.isObject())
                programs.append(fromJson(element.toObject()));
        }
    } catch (const std::exception &e) {
        // Any failure while reading gives an empty list.
        qCWarning(lcModels).noquote() << QStringLiteral("AutoProgram: list not read: ") + QString::fromUtf8(e.what());
        // Programs already read are given up too: if the third element throws, the first two are
        // not returned.
        return {};
    }
    return programs;
}

QJsonArray AutoProgram::listToJson(const QList<AutoProgram> &programs)
{
    QJsonArray array;
    for (const AutoProgram &program : programs)
        array.append(program.toJson());
    return array;
}

} // namespace quorvel
