#include "models/robot_trait.h"

#include "base/log.h"
#include "base/json_read.h"
#include "models/scouting_report_json.h"

namespace quorvel {

RobotTrait RobotTrait::fromJson(const QJsonObject &json)
{
    // One pass over the keys (cheaper than two look-ups when whole lists are read).
    static const detail::KeyTable<2> keys({QLatin1String("templateId"), QLatin1String("value")});
    detail::KeyTable<2>::Cursor cursor(keys);
    RobotTrait trait;
    for (auto it = json.constBegin(), end = json.constEnd(); it != end; ++it) {
        // The case numbers are positions in the table above: 0 is "templateId", 1 is "value". A
        // missing key leaves its text empty.
        switch (cursor.field(it.key())) {
        case 0: trait.templateId = detail::anyAsText(it.value()); break;
        case 1: trait.value = detail::anyAsText(it.value()); break;
        default: break;
        }
    }
    return trait;
}

QJsonObject RobotTrait::toJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("templateId"), templateId);
    json.insert(QLatin1String("value"), value);
    return json;
}

QList<RobotTrait> RobotTrait::listFromJson(const QJsonValue &value)
{
    QList<RobotTrait> traits;
    if (!value.isArray())
        return traits;
    const QJsonArray array = value.toArray();
    traits.reserve(array.size());
    try {
        for (const auto element : array) {
            // Other kinds are skipped: an object, a 5 and another object give two traits.
            if (element.isObject())
                traits.append(fromJson(element.toObject()));
        }
    } catch (const std::exception &e) {
        // Any failure while reading gives an empty list.
        qCWarning(lcModels).noquote() << QStringLiteral("RobotTrait: list not read: ") + QString::fromUtf8(e.what());
        // Returns a new empty list, not the traits gathered so far, so a failure cannot pass for a
        // shorter answer.
        return {};
    }
    return traits;
}

QJsonArray RobotTrait::listToJson(const QList<RobotTrait> &traits)
{
    QJsonArray array;
    for (const RobotTrait &trait : traits)
        array.append(trait.toJson());
    return array;
}

RobotTraitTemplate RobotTraitTemplate::substitute(const QString &templateId, const QStringList &values)
{
    // The members follow the order id, label, category, values, so the id appears twice to serve
    // as the label.
    return RobotTraitTemplate{templateId, templateId, QString(), values};
}

} // namespace quorvel
