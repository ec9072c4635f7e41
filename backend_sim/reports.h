#pragma once

#include "router.h"

#include <QString>

namespace quorvel::sim {

class Accounts;
class Store;
class Teams;
struct Caller;
struct Membership;

// Match and pit reports, kept per team as the client sent them. The pulls answer
// {"reports": [{"report_id", "data", ...}]}, filtered by "event_code" when one is given.
class Reports {
public:
    Reports(Store &store, Router &router, Accounts &accounts, Teams &teams);

    static constexpr qsizetype maxReportSize = 256 * 1024;

private:
    Reply pull(const QString &kind, const Request &request);
    Reply submit(const QString &kind, const Request &request);
    Reply update(const QString &kind, const Request &request);
    Reply remove(const QString &kind, const Request &request);
    // The author may change a report while allowed to submit; anyone else needs the right to
    // change every report. Throws HttpError 403.
    void requireChangeRight(const QString &kind, const Caller &who, const Membership &member, const QString &authorId);

    Store &store_;
    Accounts &accounts_;
    Teams &teams_;
};

} // namespace quorvel::sim
