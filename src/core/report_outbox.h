#pragma once

#include "services/report_op.h"
#include "services/single_flight.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

namespace quorvel {

struct PitScoutingReport;
struct ScoutingReport;

// Report changes the server has not accepted yet. They are sent oldest first (at once, and
// again at the start of every sync run); only a failure a retry can cure keeps one waiting. A
// fetched report list never undoes a waiting change. After every change the queue is handed to
// the writer as one stored element per operation ({kind, op, id, body}), oldest first; elements
// of operations not changed are the very ones handed before, so a store that keeps elements
// apart writes only the operations that changed. Operations the server has answered leave the
// stored form in groups (see noteAnswered).
class ReportOutbox : public QObject {
    Q_OBJECT
public:
    // Sends one operation; "no reply" (no status) when the server could not be reached.
    using Sender = std::function<QCoro::Task<ReportOpResult>(PendingReportOp)>;
    // Keeps the stored form of the queue: one element per operation, in sending order.
    using QueueWriter = std::function<void(const QList<QByteArray> &elements)>;
    // Keeps a stored text (the refused reports).
    using Writer = std::function<void(const QByteArray &storedText)>;
    // The account the member acts under now (its user id), none as a guest.
    using AccountSource = std::function<std::optional<QString>()>;

    ReportOutbox(Sender send, QueueWriter write, QObject *parent = nullptr);
    ~ReportOutbox() override;

    QList<PendingReportOp> pending() const;
    bool isEmpty() const { return queue_.isEmpty(); }
    // The operations read from the store at start; nothing is written.
    void restore(const QList<PendingReportOp> &ops);
    // Hands the queue to the writer as it is (to store it again in the present form).
    void writeQueue() { save(); }
    // Forgets every operation and refusal without writing (the caller clears the store itself).
    // A send under way still ends, and changes nothing.
    void clear()
    {
        queue_.clear();
        refused_.clear();
        unsavedAnswers_ = 0;
    }

    // Changes queued from now on belong to the account the source names when they are queued.
    void setAccountSource(AccountSource account) { account_ = std::move(account); }

    // Reports the server refused for good: kept, with its reason, until edited or deleted. Their
    // stored form (a JSON list of {kind, id, op, reason}) goes to its own writer.
    void setRefusedWriter(Writer write) { writeRefused_ = std::move(write); }
    void restoreRefused(const QList<RefusedReport> &refused) { refused_ = refused; }
    const QList<RefusedReport> &refused() const { return refused_; }
    std::optional<QString> refusedReason(ReportKind kind, const QString &id) const;
    // Reports whose latest change has not reached the server: waiting or refused, deletions aside.
    int unsentReportCount() const;

    // Adds operations, folding each into a waiting change of the same report where it can,
    // writes the queue (twice when a deletion drops waiting changes: with the deletion first,
    // then without them), and starts sending unless told not to.
    void queue(const QList<PendingReportOp> &ops, bool sendNow = true);
    // The reports are gone locally: their waiting creates and updates need not be sent.
    void dropChanges(ReportKind kind, const QStringList &ids);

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

    // Ids of the reports of that kind with a waiting change, oldest first.
    QStringList waitingIds(ReportKind kind) const;
    // The fetched list with the local version of every waiting report in place of the server's
    // (appended when the server has none) and without the waiting reports that are gone locally.
    QList<ScoutingReport> withWaiting(const QList<ScoutingReport> &fetched, const QList<ScoutingReport> &local) const;
    QList<PitScoutingReport> withWaiting(const QList<PitScoutingReport> &fetched,
                                         const QList<PitScoutingReport> &local) const;

Q_SIGNALS:
    // The server refused a create or update for good; said once per refusal.
    void reportRefused(quorvel::ReportKind kind, const QString &id, const QString &reason);

private:
    struct Queued {
        PendingReportOp op;
        quint64 serial = 0;
        QByteArray json; // the op's stored form, kept so the queue is not encoded anew each time
    };

    Queued enqueue(const PendingReportOp &op);
    void save();
    // An operation the server answered for good has left the queue; see the definition.
    void noteAnswered();
    void saveRefused();
    QCoro::Task<void> drain();
    // The member changed or deleted the report: its refusal is over. An update of a report whose
    // create was refused is sent as a create, since the server never had it.
    void endRefusal(PendingReportOp &op);
    void noteRefusal(const PendingReportOp &op, const ReportOpResult &result);
    QStringList keptIds(ReportKind kind) const;

    Sender send_;
    QueueWriter write_;
    void backOff();

    Writer writeRefused_;
    AccountSource account_;
    QTimer retry_;
    std::chrono::milliseconds backoff_{0}; // the step now, 0 when not backing off
    QList<Queued> queue_;
    QList<RefusedReport> refused_;
    quint64 nextSerial_ = 1;
    quint64 inFlight_ = 0;   // serial of the operation being sent, 0 when none
    int unsavedAnswers_ = 0; // answered operations the stored queue still holds
    QElapsedTimer unsavedSince_;
    SingleFlight<void> flight_;
};

} // namespace quorvel
