#pragma once

// Preference keys of the application state and the helpers its files share. Internal to the
// controller's implementation files.

#include "core/app_controller.h"
#include "core/encoded_list.h"
#include "base/log.h"
#include "platform/preferences_store.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QPromise>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace quorvel::controller_keys {

inline const QString userId = QStringLiteral("userId");
// The account whose data is on this device (absent for a guest's); the sign-in name last used
// here; marks of sessions ended here that an earlier version kept (read, never written).
inline const QString accountId = QStringLiteral("accountId");
inline const QString signInName = QStringLiteral("signInName");
inline const QString endedSessions = QStringLiteral("endedSessions");
inline const QString username = QStringLiteral("username");
inline const QString onboardingComplete = QStringLiteral("onboardingComplete");
inline const QString themeMode = QStringLiteral("themeMode");
inline const QString themeColorIndex = QStringLiteral("themeColorIndex");
inline const QString devToolsEnabled = QStringLiteral("devToolsEnabled");
inline const QString compactMode = QStringLiteral("compactMode");
inline const QString chatNotificationPreference = QStringLiteral("chatNotificationPreference");
inline const QString timeZoneOffset = QStringLiteral("timeZoneOffset");
inline const QString locationName = QStringLiteral("locationName");
inline const QString usePreciseLocation = QStringLiteral("usePreciseLocation");
inline const QString serverRole = QStringLiteral("serverRole");
inline const QString serverPermissions = QStringLiteral("serverPermissions");
inline const QString lastSyncTime = QStringLiteral("lastSyncTime");
inline const QString settingsEverOpened = QStringLiteral("settingsEverOpened");
inline const QString highContrast = QStringLiteral("highContrast");
inline const QString lastViewedReportCount = QStringLiteral("lastViewedReportCount");
inline const QString lastViewedRosterCount = QStringLiteral("lastViewedRosterCount");
inline const QString selectedEventCode = QStringLiteral("selectedEventCode");
inline const QString enabledModules = QStringLiteral("enabledModules");
inline const QString currentTeam = QStringLiteral("currentTeam");
inline const QString pendingJoinCode = QStringLiteral("pendingJoinCode");
// Written when a session's end begins on this device, with the marks of that session, and gone
// with everything else once the device is erased: a start that finds it finishes the erase.
inline const QString signOutPending = QStringLiteral("signOutPending");

inline const QString matches = QStringLiteral("matches");
inline const QString scoutingReports = QStringLiteral("scoutingReports");
inline const QString pitReports = QStringLiteral("pitReports");
inline const QString driveReminders = QStringLiteral("driveReminders");
inline const QString roster = QStringLiteral("roster");
inline const QString events = QStringLiteral("events");
inline const QString eventTeams = QStringLiteral("eventTeams");
inline const QString eventMatches = QStringLiteral("eventMatches");
inline const QString savedPredictions = QStringLiteral("savedPredictions");
inline const QString pendingReportOps = QStringLiteral("pendingReportOps");
inline const QString refusedReports = QStringLiteral("refusedReports");

// Where the raw text of a list that could not be read is kept.
inline QString unreadableCopy(const QString &key) { return key + QStringLiteral("__unreadable"); }

// The text of a list that cannot be read stays recoverable under its own key.
void keepUnreadable(PreferencesStore &store, const QString &key, const std::optional<QByteArray> &text);

// Settings writes are not waited for by anyone: a refused one is only logged, and the value in
// memory stays.
inline void noteWrite(bool ok, const PreferencesStore &store, const QString &key)
{
    if (!ok)
        qCWarning(lcController).noquote()
            << QStringLiteral("AppController: failed to store \"%1\": %2").arg(key, store.lastError());
}

} // namespace quorvel::controller_keys

namespace quorvel {

namespace controller_detail {

inline QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// ---- Waiting for a task at most a while ----

template<typename T>
using Outcome = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template<typename T>
struct Race {
    QPromise<std::optional<Outcome<T>>> promise;
    bool settled = false;

    void settle(std::optional<Outcome<T>> value)
    {
        if (settled)
            return;
        settled = true;
        promise.addResult(std::move(value));
        promise.finish();
    }
};

template<typename T>
QCoro::Task<void> runInRace(QCoro::Task<T> task, std::shared_ptr<Race<T>> race)
{
    std::optional<Outcome<T>> value;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            value = std::monostate{};
        } else {
            value = co_await std::move(task);
        }
    } catch (const std::exception &e) {
        qCWarning(lcController).noquote()
            << QStringLiteral("AppController: a bounded wait failed: ") + QString::fromUtf8(e.what());
    } catch (...) {
        qCWarning(lcController).noquote() << QStringLiteral("AppController: a bounded wait failed");
    }
    race->settle(std::move(value));
}

// The task's outcome, or nothing when it failed or has not ended within the bound. A task that
// outlives the bound runs on; its outcome is dropped.
template<typename T>
QCoro::Task<std::optional<Outcome<T>>> within(QCoro::Task<T> task, std::chrono::milliseconds bound)
{
    auto race = std::make_shared<Race<T>>();
    race->promise.start();
    QFuture<std::optional<Outcome<T>>> future = race->promise.future();
    runInRace<T>(std::move(task), race);
    if (!race->settled)
        QTimer::singleShot(bound, [race] { race->settle(std::nullopt); });
    co_return co_await future;
}

// The JSON array of a list; the report types bring their own, faster, list writer.
template<typename T>
QJsonArray toJsonArray(const QList<T> &list)
{
    if constexpr (requires { T::listToJson(list); }) {
        return T::listToJson(list);
    } else {
        QJsonArray array;
        for (const T &element : list)
            array.append(element.toJson());
        return array;
    }
}

// One element appended to, or replaced in, a report list that is then saved. A refused write
// leaves the list in memory as the store still has it: the change is undone before the failure
// reaches the caller. The encoder lets go of the list first, so the change copies none of it.
template<typename T, typename Save>
void appendThenSave(QList<T> &list, EncodedList<T> &encoded, const T &element, Save save)
{
    encoded.release(list);
    list.append(element);
    try {
        save(list, ListChange::appended());
    } catch (...) {
        list.removeLast();
        throw;
    }
}

template<typename T, typename Save>
void replaceThenSave(QList<T> &list, EncodedList<T> &encoded, qsizetype index, const T &element, Save save)
{
    encoded.release(list);
    T former = std::exchange(list[index], element);
    try {
        save(list, ListChange::replacedAt(index));
    } catch (...) {
        list[index] = std::move(former);
        throw;
    }
}

// The elements under one id removed from a report list that is then saved. A refused write puts them
// back where they were before the failure reaches the caller.
template<typename T, typename Save>
bool removeThenSave(QList<T> &list, EncodedList<T> &encoded, const QString &id, Save save)
{
    if (std::none_of(list.cbegin(), list.cend(), [&id](const T &element) { return element.id == id; }))
        return false;
    encoded.release(list);
    QList<std::pair<qsizetype, T>> removed;
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list.at(i).id == id)
            removed.prepend({i, list.takeAt(i)});
    if (removed.isEmpty())
        return false;
    try {
        save(list, removed.size() == 1 ? ListChange::removedAt(removed.first().first) : ListChange{});
    } catch (...) {
        for (auto &[index, element] : removed)
            list.insert(index, std::move(element));
        throw;
    }
    return true;
}

} // namespace controller_detail

// The report lists' stored forms, a piece per report.
struct EncodedReportLists {
    EncodedList<ScoutingReport> match;
    EncodedList<PitScoutingReport> pit;

    template<typename T>
    EncodedList<T> &of()
    {
        if constexpr (std::is_same_v<T, ScoutingReport>)
            return match;
        else
            return pit;
    }
};

namespace controller_detail {
// The stored form of the saved predictions; a save re-encodes only the records not seen before.
QByteArray encodedPredictions(const QList<SavedPrediction> &list);
} // namespace controller_detail

template<typename T>
void AppController::saveList(const QString &key, const QList<T> &list, ListChange change)
{
    if constexpr (std::is_same_v<T, ScoutingReport> || std::is_same_v<T, PitScoutingReport>) {
        EncodedList<T> &encoded = encoded_->template of<T>();
        // A list not stored, or refused, is no longer what the encoder holds: its next change
        // compares the whole list.
        if (!mayWriteList(key)) {
            encoded.distrust();
            return;
        }
        try {
            writeArray(key, encoded.pieces(list, change), change);
        } catch (...) {
            encoded.distrust();
            throw;
        }
    } else if (!mayWriteList(key)) {
        return;
    } else if constexpr (std::is_same_v<T, SavedPrediction>) {
        writeText(key, controller_detail::encodedPredictions(list));
    } else {
        writeList(key, controller_detail::toJsonArray(list));
    }
}

} // namespace quorvel
