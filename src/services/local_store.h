#pragma once

#include <QCoroTask>
#include <QString>
#include <stdexcept>

namespace quorvel {

class PreferencesStore;

// A write the preferences store refused.
class PreferencesWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Free-form text entries in the preferences store: plain, time-stamped ("<key>__ts") and
// per-event ("event:<code>:<key>"). Failures of the store reach the caller as
// PreferencesWriteError from the returned task.
class LocalStore {
public:
    explicit LocalStore(PreferencesStore &store)
        : store_(&store)
    {}

    QCoro::Task<void> init();
    QCoro::Task<void> put(QString key, QString value);
    QCoro::Task<void> putCached(QString key, QString value);
    // Removes one entry (the developer tools clear single keys).
    QCoro::Task<void> remove(QString key);
    QCoro::Task<void> clearEventData(QString eventCode);
    QCoro::Task<void> clear();
    // Removes only what this store writes for events: every "event:" key with its time stamp.
    // Settings, the team, onboarding state and the report lists stay.
    QCoro::Task<void> clearOwned();

    static QString eventKey(const QString &eventCode, const QString &key);
    // Whether its entries live in that store (then clearing the store clears them).
    bool keepsIn(const PreferencesStore &store) const { return store_ == &store; }

private:
    PreferencesStore &store() { return *store_; }
    PreferencesStore *store_;
};

} // namespace quorvel
