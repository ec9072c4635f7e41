#pragma once

#include "models/team_data.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace quorvel {

class PlainHttpClient;

// The kinds of issue a member can report, by the label shown and sent, in menu order.
const QStringList &issueTypeLabels();

// What a member reports and who they are.
struct IssueReport {
    QString issueType;   // one of issueTypeLabels()
    QString description; // sent trimmed
    QString username;
    std::optional<QString> accountId;
    std::optional<TeamData> team;
};

// The JSON document of a report, stamped with the present time in UTC.
QByteArray issueReportBody(const IssueReport &report);

// Sends issue reports to the maker's issue-report host. A plain client: no Authorization
// header, no entry in the request log.
class IssueReportSender : public QObject {
    Q_OBJECT
public:
    // The host's base address: https, or http on a loopback host (the dev backend); any other
    // base sends nothing.
    explicit IssueReportSender(QUrl base, QObject *parent = nullptr);
    ~IssueReportSender() override;

    static QUrl defaultBase(); // the build setting
    QUrl endpoint() const;     // invalid when the base is not allowed

    // True only when the host answered 2xx within the issue-report time-out.
    QCoro::Task<bool> send(IssueReport report);

private:
    QUrl base_;
    PlainHttpClient *http_ = nullptr; // owned as a child
};

} // namespace quorvel
