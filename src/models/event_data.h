#pragma once

#include "base/date_time.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace quorvel {

// One competition event of a season; stored in the list "events" and read from the server's
// event list, whose key spellings the reader also takes.
struct EventData {
    QString eventCode;
    QString name;
    QString location; // one line
    QString type = QStringLiteral("Regional");
    // Dates keep the form they were read in: UTC when the text had Z or an offset, else local.
    DateTime startDate = yearZeroUtc();
    DateTime endDate = yearZeroUtc();
    QString venue;
    QString address;
    QString website;
    QString timezone;
    std::optional<QString> districtCode;

    // The first instant of year 0 in UTC: the date of an event whose date is missing or unreadable.
    static DateTime yearZeroUtc();

    // Every key optional; a key holding a kind other than text throws JsonReadError.
    static EventData fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const EventData &) const = default;
};

} // namespace quorvel
