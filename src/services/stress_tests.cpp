/*
 * Puts load on report submission and on local storage with malformed data, and words the outcome
 * of each run as one line of text. Both runs draw their choices from a generator seeded by the
 * caller, while the clock also enters payloads and some keys. The server run feeds the ids of each
 * finished batch into the choice of ids for later ones. The local run lists each key before
 * writing it, so its clean-up also covers a write that failed.
 */
#include "services/stress_tests.h"

#include "base/log.h"
#include "logic/seeded_random.h"
#include "logic/stress_payloads.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"
#include "services/local_store.h"
#include "services/sync_service.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>

#include <vector>

namespace quorvel::stress {

const QStringList &coreListNames()
{
    static const QStringList names{QStringLiteral("matches"),      QStringLiteral("scoutingReports"),
                                   QStringLiteral("pitReports"),   QStringLiteral("driveReminders"),
                                   QStringLiteral("roster"),       QStringLiteral("events"),
                                   QStringLiteral("eventTeams"),   QStringLiteral("eventMatches"),
                                   QStringLiteral("currentTeam")};
    return names;
}

// The prefix keeps the junk apart from the list it imitates: "roster" is written under
// "nuke:roster".
QString ownKeyFor(const QString &listName) { return QStringLiteral("nuke:") + listName; }

namespace {

// What the server run tracks for one sort of report; index 0 of its array is the match reports,
// index 1 the pit reports.
struct Kind {
    bool pit = false;
    QStringList pool;
    QStringList sent; // ids of finished batches; a list so picks stay reproducible
};

} // namespace

QCoro::Task<ServerStressResult> runServer(SyncService *syncPtr, ServerStressInput input)
{
    const QString teamCode = input.teamCode.value_or(QString()).trimmed();
    if (!syncPtr || !input.online || !input.hasRefreshToken || teamCode.isEmpty())
        co_return ServerStressResult{};

    // The service may be destroyed while this coroutine waits, so it is looked up anew before each
    // submission.
    QPointer<SyncService> sync(syncPtr);
    const SessionWork session = input.session;
    SeededRandom rng(input.seed);
    Kind kinds[2];
    kinds[1].pit = true;
    for (Kind &k : kinds)
        for (int i = 0; i < idPoolSize; ++i)
            k.pool.append(rng.uuid());

    ServerStressResult result;
    // Setting both counters marks the run as started; the early return above leaves them absent.
    result.overwriteAttempts = 0;
    result.insertAttempts = 0;
    for (int batch = 0; batch < batchCount; ++batch) {
        std::vector<QCoro::Task<bool>> running;
        QList<QPair<int, QString>> batchIds; // kind index, id
        for (int i = 0; i < batchSize; ++i) {
            const int kindIndex = rng.below(2) == 0 ? 1 : 0; // 0: pit, else match
            Kind &kind = kinds[kindIndex];
            QString id;
            // Nothing has been sent in the first batch, so its 30 picks all come from the pool.
            // Later about four in five repeat a sent id. A pool pick counts as an insert even if
            // that id went out before.
            if (!kind.sent.isEmpty() && rng.real() < 0.8) {
                id = rng.pick(kind.sent);
                ++*result.overwriteAttempts;
            } else {
                id = rng.pick(kind.pool);
                ++*result.insertAttempts;
            }
            const DateTime nowUtc = Clock::instance().now().toUtc();
            batchIds.append({kindIndex, id});
            if (!sync)
                break;
            if (kind.pit)
                running.push_back(sync->submitPitReport(
                    session, malformedPitPayload(rng, id, teamCode, input.localTeamNumbers, nowUtc)));
            else
                running.push_back(sync->submitMatchReport(
                    session, malformedMatchPayload(rng, id, teamCode, input.localTeamNumbers, nowUtc)));
        }
        for (auto &task : running) {
            bool ok = false;
            try {
                ok = co_await task;
            } catch (const std::exception &e) {
                qCWarning(lcApp).noquote() << QStringLiteral("[DevTools] Nuke submission failed: ") + QString::fromUtf8(e.what());
            }
            // A submission that threw leaves ok false and counts as rejected. If the service is
            // gone when a batch begins, none is started and the line below adds all 30, so
            // accepted and rejected still sum to 360.
            ++(ok ? result.accepted : result.rejected);
        }
        // Submissions never started (the sync service went away) count as refused.
        result.rejected += batchSize - int(running.size());
        for (const auto &[kindIndex, id] : batchIds)
            if (!kinds[kindIndex].sent.contains(id))
                kinds[kindIndex].sent.append(id);
    }
    result.attempted = batchCount * batchSize;
    co_return result;
}

// Both stores are used again after every wait, so the caller must keep them alive until the task
// ends.
QCoro::Task<LocalStressResult> runLocal(LocalStore *store, PreferencesStore *preferences,
                                        std::optional<QString> selectedEventCode, std::uint64_t seed)
{
    SeededRandom rng(seed);
    QStringList written;
    std::exception_ptr failure;
    try {
        const QStringList &names = coreListNames();
        for (int i = 0; i < names.size(); ++i) {
            const QString key = ownKeyFor(names.at(i));
            written.append(key);
            if (!preferences->setString(key, corruptListValue(rng, i)))
                throw PreferencesWriteError("LocalStress: " + preferences->lastError().toStdString());
        }
        const QString selected = selectedEventCode.value_or(QString()).trimmed();
        // The random number is drawn only when no event is selected, so one seed gives different
        // junk values with and without a selected event.
        const QString eventCode =
            selected.isEmpty() ? QStringLiteral("nuke_local_%1").arg(rng.below(99999)) : selected;
        for (int j = 0; j < localWrites; ++j) {
            // Many writes can fall in the same millisecond; the index is what keeps their keys
            // distinct.
            const QString key = QStringLiteral("nuke:%1:%2").arg(QDateTime::currentMSecsSinceEpoch() * 1000).arg(j);
            const QString value = randomAscii(rng, 256 + rng.below(3072));
            const QString eventKey = LocalStore::eventKey(eventCode, QStringLiteral("malformed_%1").arg(j));
            written.append(key);
            co_await store->put(key, value);
            written.append(eventKey);
            written.append(eventKey + QStringLiteral("__ts"));
            co_await store->putCached(eventKey, value);
        }
    } catch (...) {
        // The failure is held rather than passed on at once, so that the removal below runs first
        // on either path.
        failure = std::current_exception();
    }
    // Clean up whatever was written, also after a failure.
    for (const QString &key : written)
        if (preferences->contains(key) && !preferences->remove(key))
            qCWarning(lcApp).noquote() << QStringLiteral("[DevTools] Nuke Local could not remove ") + key;
    if (failure)
        std::rethrow_exception(failure);
    // Getting here means no write failed, so the constants are the true counts: 500 writes and 9
    // lists.
    co_return LocalStressResult{localWrites, int(coreListNames().size())};
}

} // namespace quorvel::stress

namespace quorvel {

QString serverStressSnackText(const ServerStressResult &r)
{
    return QStringLiteral("Nuke complete: %1 attempted, %2 accepted, %3 rejected, %4 overwrite attempts")
        .arg(r.attempted)
        .arg(r.accepted)
        .arg(r.rejected)
        .arg(r.overwriteAttempts.value_or(0));
}

QString localStressSnackText(const LocalStressResult &r)
{
    return QStringLiteral("Nuke Local complete: %1 writes").arg(r.writes);
}

} // namespace quorvel
