/*
 * Converts an event between its stored JSON form and the struct, accepting a second spelling for
 * some keys. Reading tries the current key first and then the alternative, and builds the location
 * from separate city and state fields when none is given. Writing uses the current keys only, so
 * an event read with the other spellings is saved in the stored form.
 */
#include "models/event_data.h"

#include "base/json_read.h"

namespace quorvel {

namespace {

using L = QLatin1String;

// "City, ST" from the server's separate fields; the city alone without a state, nothing
// without a city.
QString locationFromParts(const QJsonObject &json)
{
    const QJsonValue city = json.value(L("city"));
    const QJsonValue state = json.value(L("stateprov"));
    // A city of another kind counts as missing here instead of raising an error. With city
    // "Austin" and stateprov "TX" the result is "Austin, TX"; with an empty stateprov it is
    // "Austin".
    if (!city.isString() || city.toString().isEmpty())
        return QString();
    if (!state.isString() || state.toString().isEmpty())
        return city.toString();
    return city.toString() + QStringLiteral(", ") + state.toString();
}

DateTime readEventDate(const QJsonObject &json, L key, L legacyKey)
{
    // The name passed along is the current key even when the value came from legacyKey. A date
    // that yields no time becomes the year-zero instant, so the field always holds a value.
    return readOptionalTimeText(firstPresent(json, {key, legacyKey}), key).value_or(EventData::yearZeroUtc());
}

} // namespace

DateTime EventData::yearZeroUtc()
{
    // 0000-01-01T00:00:00Z: 719528 days before 1970-01-01 in the proleptic Gregorian calendar.
    return DateTime::fromMicros(-719528LL * 86400 * 1000000, true);
}

EventData EventData::fromJson(const QJsonObject &json)
{
    EventData e;
    e.eventCode = readStrictText(firstPresent(json, {L("eventCode"), L("code")}), QStringLiteral("eventCode"));
    e.name = readStrictText(json.value(L("name")), QStringLiteral("name"));
    const QJsonValue location = json.value(L("location"));
    // Only a missing or null location falls back to the parts. A location that is present as empty
    // text does not trigger the fallback.
    e.location = location.isUndefined() || location.isNull() ? locationFromParts(json)
                                                             : readStrictText(location, QStringLiteral("location"));
    e.type = readStrictText(json.value(L("type")), QStringLiteral("type"), QStringLiteral("Regional"));
    e.startDate = readEventDate(json, L("startDate"), L("dateStart"));
    e.endDate = readEventDate(json, L("endDate"), L("dateEnd"));
    e.venue = readStrictText(json.value(L("venue")), QStringLiteral("venue"));
    e.address = readStrictText(json.value(L("address")), QStringLiteral("address"));
    e.website = readStrictText(json.value(L("website")), QStringLiteral("website"));
    e.timezone = readStrictText(json.value(L("timezone")), QStringLiteral("timezone"));
    e.districtCode = readOptionalText(json.value(L("districtCode")), QStringLiteral("districtCode"));
    return e;
}

QJsonObject EventData::toJson() const
{
    // An absent district code is written as null, so the key is present in every saved event.
    return QJsonObject{
        {QStringLiteral("eventCode"), eventCode},
        {QStringLiteral("name"), name},
        {QStringLiteral("location"), location},
        {QStringLiteral("type"), type},
        {QStringLiteral("startDate"), startDate.toIsoString()},
        {QStringLiteral("endDate"), endDate.toIsoString()},
        {QStringLiteral("venue"), venue},
        {QStringLiteral("address"), address},
        {QStringLiteral("website"), website},
        {QStringLiteral("timezone"), timezone},
        {QStringLiteral("districtCode"), districtCode ? QJsonValue(*districtCode) : QJsonValue()},
    };
}

} // namespace quorvel
