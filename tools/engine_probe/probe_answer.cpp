/*
 * Answers one request line by parsing it, checking its op, building team statistics from the
 * reports it carries, and passing them to the statistics, prediction or alliance reply. All three
 * ops start from that same statistics list, so a report list that cannot be read fails any of
 * them. The helpers signal bad input by throwing, and answer() turns the exception into an error
 * reply, so one bad request does not stop the lines after it. Nothing is kept between requests.
 */
#include "probe.h"

#include "base/json_read.h"
#include "logic/statistics_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <exception>

namespace quorvel::probe {

namespace {

using L = QLatin1String;

// A missing key and an explicit null both read as an empty list, so a request may leave out
// reports it does not have. Any other type is refused: {"pitReports": {}} throws instead of
// passing for "no reports".
QJsonArray arrayAt(const QJsonObject &request, L key)
{
    const QJsonValue v = request.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        throw BadRequest(QStringLiteral("\"%1\" is not a list").arg(key).toStdString());
    return v.toArray();
}

// Follows the same rule as arrayAt, so a request without "overrides" or "tuning" runs with none
// set.
QJsonObject objectAt(const QJsonObject &request, L key)
{
    const QJsonValue v = request.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isObject())
        throw BadRequest(QStringLiteral("\"%1\" is not an object").arg(key).toStdString());
    return v.toObject();
}

QList<TeamStats> statisticsOf(const QJsonObject &request)
{
    const QString teamId = readAnyAsText(request.value(L("teamId")));
    return buildAllStats(teamId, ScoutingReport::listFromJson(arrayAt(request, L("matchReports"))),
                         PitScoutingReport::listFromJson(arrayAt(request, L("pitReports"))));
}

// The listed team of that number; a number without reports gets the no-data statistics.
TeamStats teamOf(const QList<TeamStats> &stats, const QString &number)
{
    // The text must match exactly: "0254" does not find "254" and gets no-data statistics under
    // "0254".
    for (const TeamStats &s : stats) {
        if (s.teamNumber == number)
            return s;
    }
    return TeamStats::fromData(nullptr, {}, number);
}

std::array<TeamStats, 3> alliance(const QJsonObject &request, L key, const QList<TeamStats> &stats)
{
    const QJsonArray numbers = arrayAt(request, key);
    // This also catches a missing alliance, which arrayAt returns as an empty list, and keeps the
    // three indexes below in range.
    if (numbers.size() != 3)
        throw BadRequest(QStringLiteral("\"%1\" needs three team numbers").arg(key).toStdString());
    return {teamOf(stats, readAnyAsText(numbers[0])), teamOf(stats, readAnyAsText(numbers[1])),
            teamOf(stats, readAnyAsText(numbers[2]))};
}

// Entries are keyed by the object's own keys, which are not checked against the alliances or the
// statistics. An empty object still adds an entry.
TeamOverrides overridesOf(const QJsonObject &request)
{
    TeamOverrides out;
    const QJsonObject all = objectAt(request, L("overrides"));
    for (auto it = all.begin(); it != all.end(); ++it) {
        // Unlike a null "overrides", a null inside it is an error, and one such entry fails the
        // whole request.
        if (!it.value().isObject())
            throw BadRequest("an override is not an object");
        const QJsonObject o = it.value().toObject();
        TeamOverride ov;
        ov.autoFuel = readOptionalNumber(o.value(L("autoFuel")), QStringLiteral("autoFuel"));
        ov.teleopFuel = readOptionalNumber(o.value(L("teleopFuel")), QStringLiteral("teleopFuel"));
        ov.climbLevel = readOptionalTruncated(o.value(L("climbLevel")), QStringLiteral("climbLevel"));
        ov.driverSkill = readOptionalNumber(o.value(L("driverSkill")), QStringLiteral("driverSkill"));
        ov.autoProgramIndex = readOptionalTruncated(o.value(L("autoProgramIndex")), QStringLiteral("autoProgramIndex"));
        out.insert(it.key(), ov);
    }
    return out;
}

AlgoTuning tuningOf(const QJsonObject &request)
{
    const QJsonObject t = objectAt(request, L("tuning"));
    // Starts from the engine's own defaults; a weight for which the reader finds no value keeps
    // its default through value_or.
    AlgoTuning tuning;
    tuning.autoWeight = readOptionalNumber(t.value(L("auto")), QStringLiteral("auto")).value_or(tuning.autoWeight);
    tuning.teleopWeight =
        readOptionalNumber(t.value(L("teleop")), QStringLiteral("teleop")).value_or(tuning.teleopWeight);
    tuning.climbWeight = readOptionalNumber(t.value(L("climb")), QStringLiteral("climb")).value_or(tuning.climbWeight);
    tuning.skillWeight = readOptionalNumber(t.value(L("skill")), QStringLiteral("skill")).value_or(tuning.skillWeight);
    return tuning;
}

// Splits the statistics into the asking team and its candidates. With teams 1, 2 and 3 and myTeam
// "2", the candidates are 1 and 3. The pointer to the own team refers into stats, so that list
// must stay unchanged while it is used.
QJsonObject allianceReply(const QList<TeamStats> &stats, const QString &myTeam)
{
    const TeamStats *mine = nullptr;
    QList<TeamStats> candidates;
    for (const TeamStats &s : stats) {
        if (s.teamNumber != myTeam)
            candidates.append(s);
        else if (!mine)
            mine = &s;
    }
    // An unknown own team or a lack of candidates is an ordinary empty result, not an error.
    if (myTeam.isEmpty() || !mine || candidates.isEmpty())
        return allianceJson({}, std::nullopt, {}, {});
    const QList<RankingEntry> rankings = buildRankings(*mine, candidates, stats);
    const std::optional<Recommendation> recommended = computeRecommended(*mine, rankings, stats);
    // The rankings are still sent when no pair can be recommended.
    if (!recommended)
        return allianceJson(rankings, std::nullopt, {}, {});
    // Each slot's backups leave out the partner in the other slot.
    return allianceJson(rankings, recommended, backupCandidates(*mine, stats, recommended->pick2.stats.teamNumber),
                        backupCandidates(*mine, stats, recommended->pick1.stats.teamNumber));
}

QJsonObject run(const QJsonObject &request)
{
    const QString op = request.value(L("op")).toString();
    // Checked before any report is read, and it lets the last return below stand for "alliance"
    // without another test. An op that is not text reads as empty and is refused here.
    if (op != L("stats") && op != L("predict") && op != L("alliance"))
        throw BadRequest("\"op\" is not \"stats\", \"predict\" or \"alliance\"");
    const QList<TeamStats> stats = statisticsOf(request);
    if (op == L("stats")) {
        QJsonArray teams;
        for (const TeamStats &s : stats)
            teams.append(statsJson(s));
        return QJsonObject{{QStringLiteral("teams"), teams}};
    }
    // C++ does not fix the order in which these arguments are evaluated, so with several bad parts
    // the one reported may vary.
    if (op == L("predict"))
        return predictionJson(runPrediction(alliance(request, L("red"), stats), alliance(request, L("blue"), stats),
                                            overridesOf(request), tuningOf(request)));
    return allianceReply(stats, readAnyAsText(request.value(L("myTeam"))));
}

QJsonObject error(const QString &why) { return QJsonObject{{QStringLiteral("error"), why}}; }

} // namespace

QJsonObject answer(const QByteArray &line)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return error(QStringLiteral("not JSON: ") + parseError.errorString());
    // Valid JSON such as [1] gets this far and is turned away here.
    if (!doc.isObject())
        return error(QStringLiteral("the request is not an object"));
    // Catches any standard exception, not just BadRequest. The messages built with toStdString are
    // UTF-8, so fromUtf8 restores a key with non-ASCII letters intact.
    try {
        return run(doc.object());
    } catch (const std::exception &e) {
        return error(QString::fromUtf8(e.what()));
    }
}

} // namespace quorvel::probe
