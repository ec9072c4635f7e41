/*
 * Turns JSON replies into the structs of the header. Each `fromJson` fills a local struct field by
 * field through the shared readers, so a `JsonReadError` thrown midway leaves the caller with no
 * half-filled result. Strictness differs by field: a `team` of the wrong kind reads as absent,
 * while a `roster` of the wrong kind rejects the whole reply.
 */
#include "services/sync_types.h"

#include "base/json_read.h"

#include <QJsonArray>

namespace quorvel {

namespace {

// "role" as text; absent or null reads as "viewer".
QString readRole(const QJsonObject &json)
{
    return readOptionalAnyAsText(json.value(QLatin1String("role"))).value_or(QStringLiteral("viewer"));
}

// Absent, null and any other kind all become `nullopt`. An empty object `{}` still counts as
// present, so callers can tell it from no object.
std::optional<QJsonObject> readObjectOrAbsent(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

// A number where the reply may carry one: absent or null is fine, another kind is not.
void requireNumberOrAbsent(const QJsonObject &json, const char *key)
{
    // The value is dropped; the call is made only for the exception it raises on a wrong kind.
    readOptionalTruncated(json.value(QLatin1String(key)), QLatin1String(key));
}

} // namespace

AuthSyncResponse AuthSyncResponse::fromJson(const QJsonObject &json)
{
    AuthSyncResponse response;
    response.role = readRole(json);
    response.permissions = readTextList(json.value(QLatin1String("permissions")), QStringLiteral("permissions"));
    response.team = readObjectOrAbsent(json, "team");
    const QJsonValue roster = json.value(QLatin1String("roster"));
    // A missing key reads as undefined, not null, so both are tested before the list check.
    if (!roster.isUndefined() && !roster.isNull()) {
        if (!roster.isArray())
            throw JsonReadError("\"roster\" is not a list");
        QList<QJsonObject> members;
        for (const QJsonValue &member : roster.toArray()) {
            if (!member.isObject())
                throw JsonReadError("a roster element is not an object");
            members.append(member.toObject());
        }
        // Reached for `[]` too: an empty roster is a present, empty list, while a missing one
        // stays `nullopt`.
        response.roster = members;
    }
    // Absent or null becomes 0, the same as the field's default.
    response.minClientSchemaVersion = readOptionalTruncated(json.value(QLatin1String("min_client_schema_version")),
                                                            QStringLiteral("min_client_schema_version"))
                                          .value_or(0);
    return response;
}

// Builds a failure without a server reply: `success` stays false, and team, role and permissions
// keep their defaults.
TeamActionResponse TeamActionResponse::failed(const QString &detail)
{
    TeamActionResponse response;
    response.detail = detail;
    return response;
}

TeamActionResponse TeamActionResponse::fromJson(const QJsonObject &json)
{
    TeamActionResponse response;
    response.success = readStrictBool(json.value(QLatin1String("success")));
    response.detail = readOptionalAnyAsText(json.value(QLatin1String("detail")));
    response.team = readObjectOrAbsent(json, "team");
    response.role = readRole(json);
    response.permissions = readTextList(json.value(QLatin1String("permissions")), QStringLiteral("permissions"));
    return response;
}

CompatibilityStatus CompatibilityStatus::fromJson(const QJsonObject &json)
{
    CompatibilityStatus status;
    status.compatible = readStrictBool(json.value(QLatin1String("compatible")));
    status.reasons = readTextList(json.value(QLatin1String("reasons")), QStringLiteral("reasons"));
    // Not used, but a reply with these of the wrong kind is not one we can trust.
    requireNumberOrAbsent(json, "server_schema_version");
    requireNumberOrAbsent(json, "min_client_schema_version");
    return status;
}

ProfileUploadPermission ProfileUploadPermission::fromJson(const QJsonObject &json)
{
    ProfileUploadPermission permission;
    permission.uploadUrl = readAnyAsText(json.value(QLatin1String("upload_url")));
    permission.uploadId = readAnyAsText(json.value(QLatin1String("upload_id")));
    const QJsonValue headers = json.value(QLatin1String("headers"));
    // Headers that are absent or not an object leave the map empty instead of rejecting the reply.
    if (headers.isObject()) {
        const QJsonObject map = headers.toObject();
        for (auto it = map.begin(); it != map.end(); ++it)
            permission.headers.insert(it.key(), readAnyAsText(it.value()));
    }
    // Checked but not kept: the struct has no field for the lifetime.
    requireNumberOrAbsent(json, "expires_in");
    return permission;
}

} // namespace quorvel
