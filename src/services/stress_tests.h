#pragma once

#include "services/session_work.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace quorvel {

class LocalStore;
class PreferencesStore;
class SyncService;

// What the server stress test needs to know before it may send anything.
struct ServerStressInput {
    bool online = false;
    bool hasRefreshToken = false;
    std::optional<QString> teamCode;   // the current team's code
    QStringList localTeamNumbers;      // of the local match reports, then the pit reports
    std::uint64_t seed = 0;
    SessionWork session; // the session the run began under: every submission goes under it
};

struct ServerStressResult {
    int attempted = 0;
    int accepted = 0;
    int rejected = 0;
    std::optional<int> overwriteAttempts; // absent when the run could not start
    std::optional<int> insertAttempts;
};

struct LocalStressResult {
    int writes = 0;
    int corrupted = 0;
};

// The two pressure tests of the developer tools.
//
// The server test sends 360 malformed report submissions for the test event in twelve batches of
// 30: a batch's requests are all started before any is awaited, and the next batch starts only
// when the whole batch has answered. Later submissions mostly aim at ids this run sent before.
// It never fails for network reasons; with its conditions unmet it sends nothing.
//
// The local test writes unreadable copies of the nine core lists under keys of its own and 500
// junk entries (each with an event entry and its time stamp), one write after another, and then
// removes every key it wrote, also when a write failed; a failed write then reaches the caller.
namespace stress {

inline constexpr int batchCount = 12;
inline constexpr int batchSize = 30;
inline constexpr int idPoolSize = 40;
inline constexpr int localWrites = 500;

const QStringList &coreListNames();
QString ownKeyFor(const QString &listName); // "nuke:" + name

QCoro::Task<ServerStressResult> runServer(SyncService *sync, ServerStressInput input);
QCoro::Task<LocalStressResult> runLocal(LocalStore *store, PreferencesStore *preferences,
                                        std::optional<QString> selectedEventCode, std::uint64_t seed);

} // namespace stress

// "Nuke complete: ..." / "Nuke Local complete: ..."
QString serverStressSnackText(const ServerStressResult &result);
QString localStressSnackText(const LocalStressResult &result);

} // namespace quorvel
