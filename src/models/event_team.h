#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace quorvel {

// One team attending the selected event; stored in the list "eventTeams".
struct EventTeam {
    qint64 teamNumber = 0;
    QString nickname;
    QString nameFull;
    QString city;
    QString stateProv;
    QString country;
    std::optional<qint64> rookieYear;
    QString robotName;
    QString website;

    // Every key optional; a text key holding another kind throws JsonReadError.
    static EventTeam fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const EventTeam &) const = default;
};

} // namespace quorvel
