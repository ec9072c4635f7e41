/*
 * Tells clients whether their schema version fits the server, hands out the module manifest and
 * stores which modules a team has enabled. The constructor reads the manifest once from the
 * program's resources and collects the module ids from it; updateSettings later accepts only those
 * ids. The compatibility check uses the request header and the version constants of Roster, and
 * touches neither the store nor the manifest.
 */
#include "compat_modules.h"

#include "accounts.h"
#include "roster.h"
#include "store.h"
#include "teams.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>

namespace quorvel::sim {

namespace {

const QString manifestResource = QStringLiteral(":/assets/modules/modules_manifest.json");

} // namespace

CompatModules::CompatModules(Store &store, Router &router, Accounts &accounts, Teams &teams)
    : store_(store)
    , accounts_(accounts)
    , teams_(teams)
{
    // Without the manifest there would be nothing to serve or to check ids against, so
    // construction fails before a route is added.
    QFile file(manifestResource);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the module manifest is missing from the program");
    manifest_ = QJsonDocument::fromJson(file.readAll()).object();
    for (const QJsonValue &entry : manifest_.value(QStringLiteral("modules")).toArray())
        moduleIds_.append(entry.toObject().value(QStringLiteral("id")).toString());

    router.add("GET", QStringLiteral("/api/compatibility"), [this](const Request &r) { return compatibility(r); });
    router.add("GET", QStringLiteral("/api/modules/manifest"),
               [this](const Request &) { return Reply::json(200, manifest_); });
    router.add("PUT", QStringLiteral("/api/modules/settings"), [this](const Request &r) { return updateSettings(r); });
}

Reply CompatModules::compatibility(const Request &request) const
{
    // Anyone may ask, signed in or not: the start-up probe sends no headers at all.
    QJsonArray reasons;
    const QByteArray sent = request.header("x-client-schema-version");
    // A request without the header collects no reasons and is therefore answered as compatible.
    if (!sent.isEmpty()) {
        bool ok = false;
        const int version = sent.trimmed().toInt(&ok);
        // Text that is not a number counts as too old. Both bounds are inclusive: the minimum
        // version and the server's own version pass.
        if (!ok || version < Roster::minClientSchemaVersion)
            reasons.append(
                QStringLiteral("This version of the application is too old for the server; please update it."));
        else if (version > Roster::schemaVersion)
            reasons.append(QStringLiteral("The server is older than this application."));
    }
    return Reply::json(200,
                       QJsonObject{{"compatible", reasons.isEmpty()},
                                   {"reasons", reasons},
                                   {"server_schema_version", Roster::schemaVersion},
                                   {"min_client_schema_version", Roster::minClientSchemaVersion},
                                   {"min_client_app_version", "1.0.0"}});
}

Reply CompatModules::updateSettings(const Request &request)
{
    const Caller who = accounts_.requireCaller(request);
    const Membership member = teams_.requirePermission(who.accountId, QStringLiteral("edit_modules"));
    const auto body = request.jsonObject();
    // A body that is missing or not an object leaves a null value here, so it ends in the same 400
    // as a value that is not a list.
    const QJsonValue list = body ? body->value(QStringLiteral("enabled_modules")) : QJsonValue();
    if (!list.isArray())
        return Reply::detail(400, QStringLiteral("\"enabled_modules\" must be a list"));
    QJsonArray enabled;
    for (const QJsonValue &id : list.toArray()) {
        // One unknown id refuses the whole request, and as the store is written only after the
        // loop, the earlier choice stays in place.
        if (!id.isString() || !moduleIds_.contains(id.toString()))
            return Reply::detail(400, QStringLiteral("Unknown module: %1").arg(id.toVariant().toString()));
        // Repeats are dropped and the first position is kept: ["a", "b", "a"] is stored as ["a",
        // "b"].
        if (!enabled.contains(id))
            enabled.append(id);
    }
    // The new list replaces the old one entirely, and an empty list turns every module off. The
    // team comes from the caller's membership, not from the body.
    store_.exec(QStringLiteral("UPDATE teams SET enabled_modules = ? WHERE id = ?"),
                {QString::fromUtf8(QJsonDocument(enabled).toJson(QJsonDocument::Compact)), member.teamId});
    return Reply::json(200, QJsonObject{{"status", "ok"}, {"enabled_modules", enabled}});
}

} // namespace quorvel::sim
