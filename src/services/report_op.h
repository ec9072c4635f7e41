#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <optional>

namespace quorvel {

enum class ReportKind { match, pit };
enum class ReportChange { create, update, remove };

// The names used in server paths and in the stored outbox: "match", "pit"; "create", "update",
// "delete". Changing them would make stored outboxes unreadable.
QString reportKindName(ReportKind kind);
QString reportChangeName(ReportChange change);
std::optional<ReportKind> reportKindFromName(QStringView name);
std::optional<ReportChange> reportChangeFromName(QStringView name);

// A report change the server has not accepted yet: the outbox's element and what the sync
// service sends. Stored as {"kind", "op", "id", "body"}, with "account" when it was made under one.
struct PendingReportOp {
    ReportKind kind = ReportKind::match;
    ReportChange change = ReportChange::create;
    QString id;       // the report's id
    // The server body. A deletion sends none; its body holds at most the report's "teamNumber",
    // to name the report should the server refuse the deletion.
    QJsonObject body;
    // The account whose session may send it (its user id); none for a change made as a guest,
    // which goes with the first account that signs in.
    std::optional<QString> account = std::nullopt;

    // Throws JsonReadError when a key is missing, of the wrong kind or names an unknown kind or op.
    static PendingReportOp fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const PendingReportOp &) const = default;
};

// The server's answer to one report submission, update or deletion. Only failures that a
// retry can cure (no reply, time-out, 401 after renewal, 408, 429, 5xx) keep a report waiting.
struct ReportOpResult {
    bool accepted = false;
    std::optional<int> statusCode; // absent when no reply came
    std::optional<QString> detail;  // the server's "detail" of a refusal, when it sent one

    bool retryable() const
    {
        if (accepted)
            return false;
        if (!statusCode)
            return true;
        const int s = *statusCode;
        return s == 401 || s == 408 || s == 429 || (s >= 500 && s <= 599);
    }
};

// A report change the server refused for good. A refused create: the report stays on the device,
// marked, until the member edits (sent again) or deletes it. A refused update or deletion of a
// report the server holds: marked until the next pull brings the server's version back. Stored
// as {"kind", "id", "op", "reason"}.
struct RefusedReport {
    ReportKind kind = ReportKind::match;
    QString id;
    ReportChange change = ReportChange::create; // what was refused
    QString reason;

    static RefusedReport fromJson(const QJsonObject &json); // throws JsonReadError
    QJsonObject toJson() const;
    bool operator==(const RefusedReport &) const = default;
    // A new report the server never took, as opposed to a change to one it holds.
    bool isNewReport() const { return change == ReportChange::create; }
};

// What a sign-out would erase before the server has it: reports whose change still waits to be
// sent, apart from it new reports the server refused, and apart again deletions still waiting
// (erased with the account, so the server keeps those reports).
struct UnsentReports {
    int waiting = 0;    // reports whose new content has not reached the server
    int refusedNew = 0; // new reports the server refused
    int deletions = 0;  // reports whose deletion has not reached the server (the server keeps them)

    int total() const { return waiting + refusedNew + deletions; }
    // Something waits to be sent: a last attempt before an erase is worth it.
    bool anyToSend() const { return waiting + deletions > 0; }
    bool operator==(const UnsentReports &) const = default;
};

} // namespace quorvel
