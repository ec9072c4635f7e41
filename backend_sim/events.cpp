/*
 * Holds the season's events in memory and answers requests for their teams, matches and results,
 * while the chosen event is written to the store. Loading turns each entry into an event with
 * moved dates, kept in a list in file order, with a hash from upper-case code to list position.
 * The handlers first require a caller, and those that name an event look it up through that hash,
 * which makes codes case-insensitive and an unknown one a 404.
 */
#include "events.h"

#include "accounts.h"
#include "store.h"
#include "teams.h"

#include <QDateTime>
#include <QJsonDocument>
#include <stdexcept>

namespace quorvel::sim {

namespace {

// A missing key is refused like a value of the wrong type; an empty list is accepted.
QJsonArray requireArray(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        throw std::runtime_error(std::string("season file: \"") + key + "\" is not a list");
    return value.toArray();
}

// ISO-8601 text moved by whole years; other values stay as they are.
QJsonValue shiftYears(const QJsonValue &value, int years)
{
    // Text with only a date is read as midnight, so a moved 2025-03-14 comes back with a time
    // part.
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (years == 0 || !value.isString() || !time.isValid())
        return value;
    // Keeps month and day but not the weekday. Qt turns 29 February into the 28th when the target
    // year has none.
    return time.addYears(years).toString(Qt::ISODate);
}

// Works on its own copy, and does not add keys that the object lacks.
QJsonObject shifted(QJsonObject object, const QStringList &keys, int years)
{
    for (const QString &key : keys)
        if (object.contains(key))
            object.insert(key, shiftYears(object.value(key), years));
    return object;
}

} // namespace

// The handlers capture this, so the object must stay in place while the router can call them. Each
// {} in a path is a positional argument, read by index in the handlers.
Events::Events(Store &store, Router &router, Accounts &accounts, Teams &teams)
    : store_(store)
    , accounts_(accounts)
    , teams_(teams)
{
    router.add("GET", QStringLiteral("/api/events"), [this](const Request &r) { return list(r); });
    router.add("GET", QStringLiteral("/api/events/{}/teams"), [this](const Request &r) { return eventTeams(r); });
    router.add("GET", QStringLiteral("/api/events/{}/matches"), [this](const Request &r) { return eventMatches(r); });
    router.add("GET", QStringLiteral("/api/events/{}/match_details/{}/{}"),
               [this](const Request &r) { return matchDetails(r); });
    router.add("PUT", QStringLiteral("/api/events/selection"), [this](const Request &r) { return select(r); });
}

void Events::loadSeason(const QByteArray &json, int year)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (!doc.isObject())
        throw std::runtime_error("season file is not a JSON object: " + error.errorString().toStdString());
    const QJsonObject root = doc.object();
    // A missing or non-numeric season reads as 0 and is refused below.
    const int fileSeason = root.value(QStringLiteral("season")).toInt();
    if (fileSeason <= 0)
        throw std::runtime_error("season file: \"season\" is not a year");
    // A 2024 file loaded for 2026 gives 2; an earlier target year gives a negative shift.
    const int years = year - fileSeason;
    // The document's form and its year are checked before this point, so a file that fails those
    // checks leaves the loaded season as it was.
    season_ = year;
    events_.clear();
    byCode_.clear();
    for (const QJsonValue &item : requireArray(root, "events"))
        addEvent(item.toObject(), years);
}

// Builds the event completely before touching the members, so an entry that throws leaves both the
// list and the hash unchanged.
void Events::addEvent(const QJsonObject &source, int years)
{
    Event event;
    event.info = shifted(source.value(QStringLiteral("event")).toObject(),
                         {QStringLiteral("dateStart"), QStringLiteral("dateEnd")}, years);
    const QString code = event.info.value(QStringLiteral("code")).toString();
    if (code.isEmpty())
        throw std::runtime_error("season file: an event has no \"code\"");
    event.teams = requireArray(source, "teams");
    for (const QJsonValue &match : requireArray(source, "matches"))
        event.matches.append(shifted(match.toObject(), {QStringLiteral("scheduledTime")}, years));
    for (const QJsonValue &d : requireArray(source, "match_details")) {
        const QJsonObject details = d.toObject();
        // Keyed by match number for direct lookup; a later entry with the same number replaces the
        // earlier one.
        event.details.insert(details.value(QStringLiteral("matchNumber")).toInt(), details);
    }
    // Must come before the append, as the current size is the index the event will get: with three
    // events stored, the new one is at 3. A repeated code then leads to the newer event, while the
    // older stays in the list.
    byCode_.insert(code.toUpper(), events_.size());
    events_.append(event);
}

QStringList Events::eventCodes() const
{
    QStringList codes;
    for (const Event &e : events_)
        codes.append(e.info.value(QStringLiteral("code")).toString());
    return codes;
}

// The reference points into the event list, so it must not be kept across a load or an added
// event.
const Events::Event &Events::eventOf(const QString &code) const
{
    const auto it = byCode_.constFind(code.toUpper());
    if (it == byCode_.cend())
        throw HttpError{404, QStringLiteral("Unknown event")};
    return events_.at(*it);
}

Reply Events::list(const Request &request)
{
    accounts_.requireCaller(request);
    bool ok = false;
    const int season = request.queryValue(QStringLiteral("season")).toInt(&ok);
    if (!ok)
        return Reply::detail(400, QStringLiteral("\"season\" must be a year"));
    QJsonArray out;
    // Another season is not an error: it gets status 200 with an empty list.
    if (season == season_)
        for (const Event &e : events_)
            out.append(e.info);
    return Reply::json(200, QJsonObject{{"events", out}});
}

Reply Events::eventTeams(const Request &request)
{
    accounts_.requireCaller(request);
    return Reply::json(200, QJsonObject{{"teams", eventOf(request.args.value(0)).teams}});
}

Reply Events::eventMatches(const Request &request)
{
    accounts_.requireCaller(request);
    const Event &event = eventOf(request.args.value(0));
    const QString asked = request.queryValue(QStringLiteral("tournament_level"));
    // Null means that no level was asked for and lets every match through. Empty text is not null,
    // matches neither word and gets a 400.
    const QString level = asked.isNull() ? QString() : asked.toLower();
    if (!asked.isNull() && level != QLatin1String("qualification") && level != QLatin1String("playoff"))
        return Reply::detail(400, QStringLiteral("\"tournament_level\" is Qualification or Playoff"));
    QJsonArray out;
    for (const QJsonValue &match : event.matches) {
        const bool qualification =
            match.toObject().value(QStringLiteral("compLevel")).toString() == QLatin1String("qm");
        // Compares two yes-or-no values, so a playoff request takes every match whose level is not
        // qm, whatever its playoff round is called.
        if (asked.isNull() || qualification == (level == QLatin1String("qualification")))
            out.append(match);
    }
    return Reply::json(200, QJsonObject{{"matches", out}});
}

Reply Events::matchDetails(const Request &request)
{
    accounts_.requireCaller(request);
    const Event &event = eventOf(request.args.value(0));
    bool ok = false;
    const int number = request.args.value(1).toInt(&ok);
    const QString alliance = request.args.value(2).toLower();
    if (!ok || (alliance != QLatin1String("red") && alliance != QLatin1String("blue")))
        return Reply::detail(400, QStringLiteral("Ask for a match number and the alliance red or blue"));
    // An event without results for this number gets a 404, which tells a match without details
    // from a malformed request.
    const auto it = event.details.constFind(number);
    if (it == event.details.cend())
        return Reply::detail(404, QStringLiteral("No official results for this match yet"));
    // If the entry lacks the alliance, the reply is an empty object.
    return Reply::json(200, it->value(alliance).toObject());
}

Reply Events::select(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    // A missing or unreadable body counts as an empty object and so ends in the 400 for the code.
    const QJsonValue code = request.jsonObject().value_or(QJsonObject()).value(QStringLiteral("event_code"));
    if (!code.isString())
        return Reply::detail(400, QStringLiteral("\"event_code\" must be text"));
    // Stores the spelling of the season file, so a request for qvdemo saves QVDEMO. An unknown
    // code throws here, before anything is written.
    const QString canonical = eventOf(code.toString()).info.value(QStringLiteral("code")).toString();
    // The event is the team's: every member's sync carries it. Without a team it is the member's own.
    if (teams_.membershipOf(who.accountId)) {
        // The permission is asked for before the update, and the team id comes from the
        // membership, not from the request.
        const Membership member = teams_.requirePermission(who.accountId, QStringLiteral("select_event"));
        store_.exec(QStringLiteral("UPDATE teams SET selected_event_code = ? WHERE id = ?"),
                    {canonical, member.teamId});
    } else {
        // Without a team there is no permission to check, as the choice concerns only the caller's
        // own account.
        store_.exec(QStringLiteral("UPDATE accounts SET selected_event_code = ? WHERE id = ?"),
                    {canonical, who.accountId});
    }
    return Reply::json(200, QJsonObject{{"status", "ok"}, {"event_code", canonical}});
}

} // namespace quorvel::sim
