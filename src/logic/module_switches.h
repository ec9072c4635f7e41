#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

// The team's list of enabled modules after one switch, sorted. An empty stored list reads as the
// manifest's defaults (`defaultOn`), so the change starts from them; and a switch that would
// leave the list empty is refused (nullopt): stored, that would read as the defaults again and
// turn every default module back on.
std::optional<QStringList> enabledModulesAfterSwitch(const QStringList &enabled, const QStringList &defaultOn,
                                                     const QString &moduleId, bool on);

// The name a module's switch shows for its id: its words capitalised ("match_scouting" reads
// "Match Scouting").
QString moduleName(const QString &moduleId);

} // namespace quorvel
