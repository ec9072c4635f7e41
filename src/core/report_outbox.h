#pragma once

#include "platform/list_change.h"
#include "services/report_op.h"
#include "services/session_work.h"
#include "services/single_flight.h"

#include <QCoroTask>
#include <QHash>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

struct PitScoutingReport;
struct ScoutingReport;

// Report changes the server has not accepted yet. They are sent oldest first (at once, and
// again at the start of every sync run); only a failure a retry can cure keeps one waiting. A
// fetched report list never undoes a waiting change. After every change the queue is handed to
// the writer as one stored element per operation ({kind, op, id, body}), oldest first; elements
// of operations not changed are the very ones handed before, so a store that keeps elements
// apart writes only the operations that changed. An operation leaves the stored queue the
// moment its answer arrives, so a restart sends again only what the server has not answered.
//
// The outbox also remembers when each report was last changed here or answered by the server,
// so that a pull begun before that moment does not undo it (see changeMark).
class ReportOutbox : public QObject {
    Q_OBJECT
public:
    // Sends one operation under the session its drain began under; "no reply" (no status) when
    // the server could not be reached.
    using Sender = std::function<QCoro::Task<ReportOpResult>(SessionWork, PendingReportOp)>;
    // The session held now: each drain takes it as it begins and sends only under it.
    using SessionSource = std::function<SessionWork()>;
    // Keeps the stored form of the queue: one element per operation, in sending order, and what
    // changed since the last call (ListChange: one operation removed, say).
    using QueueWriter = std::function<void(const QList<QByteArray> &elements, ListChange change)>;
    // Keeps a stored text (the refused reports).
    using Writer = std::function<void(const QByteArray &storedText)>;
    // The account the member acts under now (its user id), none as a guest.
    using AccountSource = std::function<std::optional<QString>()>;

    ReportOutbox(Sender send, QueueWriter write, QObject *parent = nullptr);
    ~ReportOutbox() override;

    // Without one, every drain is of no session (a guest's).
    void setSessionSource(SessionSource source) { sessionSource_ = std::move(source); }

    QList<PendingReportOp> pending() const;
    bool isEmpty() const { return queue_.isEmpty(); }
    // The operations read from the store at start; nothing is written.
    void restore(const QList<PendingReportOp> &ops);
    // Hands the queue to the writer as it is (to store it again in the present form).
    void writeQueue() { save(); }
    // Forgets every operation, refusal and change without writing (the caller clears the store
    // itself). A send under way still ends, and changes nothing.
    void clear();

    // Changes queued from now on belong to the account the source names when they are queued.
    void setAccountSource(AccountSource account) { account_ = std::move(account); }

    // Reports the server refused for good, with the reason. Their stored form (a JSON list of
    // {kind, id, op, reason}) goes to its own writer. A refused new report stays marked until
    // edited or deleted; a refused change to a report the server holds, until a pull brings the
    // server's version back (releaseRefusedChanges).
    void setRefusedWriter(Writer write) { writeRefused_ = std::move(write); }
    void restoreRefused(const QList<RefusedReport> &refused) { refused_ = refused; }
    const QList<RefusedReport> &refused() const { return refused_; }
    std::optional<QString> refusedReason(ReportKind kind, const QString &id) const;
    // Ids of the reports of that kind whose update or deletion the server refused.
    QStringList refusedChanges(ReportKind kind) const;
    // The server's version of these reports is in place again: their refused changes are over.
    void releaseRefusedChanges(ReportKind kind, const QStringList &ids);
    // What a sign-out would erase before the server has it (a waiting deletion counts as well).
    UnsentReports unsentReports() const;

    // Adds operations, folding each into a waiting change of the same report where it can,
    // writes the queue (twice when a deletion drops waiting changes: with the deletion first,
    // then without them), and starts sending unless told not to.
    void queue(const QList<PendingReportOp> &ops, bool sendNow = true);
    // Deletions a caller sends itself (the paced delete-all): queued and stored like any other
    // (their reports' waiting changes go, and a restart sends what is left), and so kept deleted
    // through every pull, but the drain leaves them to the caller until settleClaimed. Many are
    // stored a part per turn of the event loop, so that a long list does not hold the window:
    // `stored` runs once every one of them is stored (at once for a few), or the outbox cleared.
    void queueClaimed(const QList<PendingReportOp> &deletions, std::function<void()> stored = {});
    // How many operations one turn stores while a long list of claimed deletions is stored.
    static constexpr qsizetype kStoredPerTurn = 500;
    enum class ClaimAnswer {
        done,    // the server's copy is gone
        refused, // for good: the operation ends, and a pull brings the server's copy back
        later,   // a failure a retry can cure: the outbox sends it from now on
    };
    void settleClaimed(ReportKind kind, const QString &id, ClaimAnswer answer);
    // Claimed deletions the caller will not send after all (its session ended): ordinary waiting
    // deletions of their account from now on, sent only under its session.
    void releaseClaimed(ReportKind kind, const QStringList &ids);

    // Sends the waiting operations, oldest first. Callers arriving while a flush runs share it.
    // After a curable failure the outbox backs off (2 s, doubling to 2 minutes, with jitter): a
    // flush asked for meanwhile sends nothing, and the drain runs again when the wait is over.
    QFuture<void> flush();
    bool isFlushing() const { return flight_.running(); }
    // A success elsewhere, a change of reachability or a manual sync: send at the next flush.
    void resetBackoff();
    bool isBackingOff() const { return retry_.isActive(); }
    std::chrono::milliseconds backoff() const { return backoff_; }

    // The accounts whose changes wait (each once, in sending order).
    QStringList accounts() const;
    // Operations that belong to no account (stored by an earlier version) are the account's from
    // now on; true when one changed (the caller stores the queue again).
    bool stampUnowned(const QString &account);

    // Ids of the reports of that kind with a waiting change, oldest first.
    QStringList waitingIds(ReportKind kind) const;
    // Ids of the reports whose local version a fetched list must not replace: a waiting change
    // or a refused new report.
    QStringList keptIds(ReportKind kind) const;
    // The fetched list with the local version of every kept report in place of the server's
    // (appended when the server has none) and without the kept reports that are gone locally.
    QList<ScoutingReport> withWaiting(const QList<ScoutingReport> &fetched, const QList<ScoutingReport> &local) const;
    QList<PitScoutingReport> withWaiting(const QList<PitScoutingReport> &fetched,
                                         const QList<PitScoutingReport> &local) const;

    // Changes made here and answers of the server, in order. A pull notes the mark when it
    // begins; the reports changed or answered after it keep their local state when the pull is
    // applied, since the server's answer may predate them.
    quint64 changeMark() const { return changeSerial_; }
    QStringList changedSince(ReportKind kind, quint64 mark) const;
    // A change made past the outbox that the server took (a paced delete-all).
    void noteChanged(ReportKind kind, const QString &id);
    // A pull begun at the mark has been applied: what came before it is in the server's lists.
    void forgetChangesUpTo(quint64 mark);

Q_SIGNALS:
    // The server refused the operation for good; said once per refusal.
    void reportRefused(const quorvel::PendingReportOp &op, const QString &reason);
    // What unsentReports() counts may have changed.
    void unsentChanged();

private:
    struct Queued {
        PendingReportOp op;
        quint64 serial = 0;
        // The op's stored form, kept so the queue is not encoded anew each time; null until it is
        // first stored.
        QByteArray json;
        // A deletion a caller sends itself: the drain leaves it alone.
        bool claimed = false;
    };

    Queued enqueue(const PendingReportOp &op);
    // Adds the operations in memory; true when a deletion among them made waiting changes
    // needless and the queue was written (the deletions first, then without those changes).
    bool add(const QList<PendingReportOp> &ops, bool claimed = false);
    // The operation's stored form, encoded when first needed.
    static const QByteArray &storedForm(Queued &queued);
    // Hands the whole queue to the writer (which compares it with what it holds).
    void save();
    // Stores the next part of the operations queued but not stored yet; again at the next turn
    // while some are left.
    void storeSome();
    void endStoring();
    // The operation at `at` leaves the queue, and the store loses that one element.
    void removeAt(qsizetype at);
    void saveRefused();
    QCoro::Task<void> drain();
    // The member changed or deleted the report: its refusal is over. An update of a report whose
    // create was refused is sent as a create, since the server never had it.
    void endRefusal(PendingReportOp &op);
    void noteRefusal(const PendingReportOp &op, const ReportOpResult &result);
    void noteChange(const PendingReportOp &op) { noteChanged(op.kind, op.id); }

    Sender send_;
    SessionSource sessionSource_;
    QueueWriter write_;
    void backOff();

    Writer writeRefused_;
    AccountSource account_;
    QTimer retry_;
    std::chrono::milliseconds backoff_{0}; // the step now, 0 when not backing off
    QList<Queued> queue_;
    // The stored elements of the queue's first operations, kept beside it so an answer's removal
    // hands the writer the queue without copying it. Only while a long list of claimed deletions
    // is being stored are the last operations not among them.
    QList<QByteArray> elements_;
    QTimer storing_;
    std::vector<std::function<void()>> whenStored_;
    QList<RefusedReport> refused_;
    quint64 nextSerial_ = 1;
    quint64 inFlight_ = 0; // serial of the operation being sent, 0 when none
    // Per kind of report, its id -> the serial of its latest change or answer.
    std::array<QHash<QString, quint64>, 2> changes_;
    QHash<QString, quint64> &changesOf(ReportKind kind) { return changes_[kind == ReportKind::pit ? 1 : 0]; }
    const QHash<QString, quint64> &changesOf(ReportKind kind) const
    {
        return changes_[kind == ReportKind::pit ? 1 : 0];
    }
    quint64 changeSerial_ = 0;
    SingleFlight<void> flight_;
};

} // namespace quorvel
