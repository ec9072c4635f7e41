#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// One choice of the match time zone: a fixed offset from UTC in minutes, or none for the
// device's own zone.
struct TimeZoneChoice {
    QString label;
    std::optional<int> offset;
};

// The fixed list, "Device Default" first. Negative labels use the minus sign U+2212.
const QList<TimeZoneChoice> &timeZoneChoices();

// What the settings row shows for a stored offset: "Device Default" for none, the label of the
// first row with that offset, or "Unknown".
QString storedTimeZoneLabel(std::optional<int> stored);

// The name of the device's offset: a row's label, or one built as "UTC+5:45 (Device)" (a
// hyphen-minus for negative offsets).
QString deviceTimeZoneLabel(int deviceOffsetMinutes);

// The rows whose label contains the query, ignoring letter case, in list order; all of them for
// an empty query.
QList<TimeZoneChoice> filterTimeZones(const QString &query);

// The index of the row selected for a stored offset (none selects "Device Default"), or -1.
int selectedTimeZoneRow(const QList<TimeZoneChoice> &rows, std::optional<int> stored);

} // namespace quorvel
