#pragma once

// The exerciser's books: what the member asked for, under whose session, and in which stretch
// between two erasing ends (a sign-out, the guest choice, an account switch, a reset); the
// reports saved; the trail of the last steps; and the first broken promise.

#include "services/report_op.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

namespace quorvel::test {

// Who asked: the account ("" for a guest), the server session of the device then ("" without a
// live one), and the erasing ends before.
struct Ask {
    QString account;
    QString sid;
    int epoch = 0;
};

struct SavedReport {
    ReportKind kind = ReportKind::match;
    QString owner; // "" while a guest's (the first account to sign in takes it)
    int epoch = 0;
    QString gone;  // why it may be missing: deleted on purpose, or erased with its account
};

class Ledger {
public:
    int epoch = 0; // erasing ends so far
    QHash<QString, SavedReport> reports;
    QHash<QString, Ask> deletions; // report id: the delete-all that asked last
    QList<QPair<QString, Ask>> joins; // join code
    QHash<QString, Ask> chatSends;    // message text (each one unique)
    QHash<QString, Ask> uploads;      // "upload-<n>": a picture or attachment the walk uploads
    QList<Ask> accountDeletions;
    QHash<QString, Ask> generated; // report id: Dev Tools' Generate made it for that account
    // How often each check found something to check, for the summary of a run.
    QMap<QString, qint64> seen;

    // The guest's reports of this stretch go with the account that signs in.
    void adoptGuestReports(const QString &account)
    {
        for (SavedReport &report : reports)
            if (report.owner.isEmpty() && report.epoch == epoch && report.gone.isEmpty())
                report.owner = account;
    }
};

// The last steps, for the report of a failure.
class Trail {
public:
    Trail() { clock_.start(); }
    void note(const QString &line);
    void setEcho(bool on) { echo_ = on; }
    QStringList lines() const { return {lines_.begin(), lines_.end()}; }
    qint64 elapsedMs() const { return clock_.elapsed(); }

private:
    QElapsedTimer clock_;
    std::deque<QString> lines_;
    bool echo_ = false;
};

// The first broken promise ends the run; later ones are only counted.
class Verdict {
public:
    void fail(const QString &what);
    bool failed() const { return first_.has_value(); }
    const std::optional<QString> &first() const { return first_; }
    int count() const { return count_; }

private:
    std::optional<QString> first_;
    int count_ = 0;
};

} // namespace quorvel::test
