#pragma once

#include "base/date_time.h"
#include "models/permissions.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace quorvel {

// One member of the team roster; stored in the list "roster" and read from the server's
// roster rows, whose snake_case keys the reader also takes.
struct RosterMember {
    QString id; // the member's user id
    QString username;
    QString displayName;
    QString bio;
    QString profilePicUrl; // "" when none
    AppRole role = AppRole::scout;
    std::optional<QString> subteam;
    DateTime joinedAt;
    bool isActive = true;
    // The server's role text when this client does not know it (the member counts as a scout
    // meanwhile); kept, so the roster shows and stores what the server said.
    QString unknownRole = {};

    // Every key optional; only "is_active"/"isActive" holding something other than a boolean
    // throws JsonReadError.
    static RosterMember fromJson(const QJsonObject &json);
    QJsonObject toJson() const; // lowerCamelCase keys

    RosterMember withRole(AppRole newRole) const;

    bool operator==(const RosterMember &) const = default;
};

} // namespace quorvel
