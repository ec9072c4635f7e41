#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace quorvel {

enum class ThemeMode { system, light, dark };

QString themeModeName(ThemeMode mode); // "system", "light", "dark"
// The mode whose name equals the text exactly; anything else (or nothing) is system.
ThemeMode themeModeFromName(const std::optional<QString> &name);

// A report change the server has not accepted yet, kept under "pendingReportOps" and sent again
// at the start of the next sync run.
struct PendingReportOp {
    QString kind; // "match" or "pit"
    QString op;   // "create", "update" or "delete"
    QString id;   // the report's id
    QJsonObject body; // the server body; empty for a deletion

    // Throws JsonReadError when a key is missing, of the wrong kind or names an unknown kind or op.
    static PendingReportOp fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const PendingReportOp &) const = default;
};

} // namespace quorvel
