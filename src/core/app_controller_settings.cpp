// Settings: their restore at start, their setters and the forms they are stored in.
#include "core/app_controller.h"

#include "core/app_controller_internal.h"
#include "logic/module_switches.h"
#include "modules/module_engine.h"
#include "platform/preferences_store.h"
#include "services/notification_service.h"
#include "services/sync_service.h"

#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <limits>

namespace quorvel {

namespace keys = controller_keys;

namespace {

// Preferences hold 64-bit integers while the fields are int. A value out of range stops at the
// nearest limit instead of wrapping: 3000000000 becomes 2147483647.
int toInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Anything but a JSON array of texts gives the guest set, silently.
ServerPermissions readPermissions(const std::optional<QString> &text)
{
    // Missing text, broken JSON, JSON that is not an array and entries that fromJson rejects by
    // throwing all end in the guest set, so damaged storage cannot stop the start.
    if (!text)
        return ServerPermissions::guestDefaults();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return ServerPermissions::guestDefaults();
    try {
        return ServerPermissions::fromJson(doc.array());
    } catch (const std::exception &) {
        return ServerPermissions::guestDefaults();
    }
}

} // namespace

// Fills the fields from the store, with a default for each missing key, so values from before the
// call do not linger. It writes nothing back and notifies nobody; that is left to the caller.
void AppController::restoreSettings(PreferencesStore &store)
{
    username_ = store.getString(keys::username).value_or(QString());
    onboardingComplete_ = store.getBool(keys::onboardingComplete).value_or(false);
    themeMode_ = themeModeFromName(store.getString(keys::themeMode));
    // The store gives 64 bits, so the number passes through toInt; a missing key means index 0.
    themeColorIndex_ = toInt(store.getInt(keys::themeColorIndex).value_or(0));
    devToolsEnabled_ = store.getBool(keys::devToolsEnabled).value_or(false);
    compactMode_ = store.getBool(keys::compactMode).value_or(false);
    chatNotificationPreference_ =
        chatNotificationPreferenceFromString(store.getString(keys::chatNotificationPreference));
    // A stored 0 is a chosen zone (UTC), not "the device's zone".
    if (const auto offset = store.getInt(keys::timeZoneOffset))
        timeZoneOffset_ = toInt(*offset);
    else
        timeZoneOffset_.reset();
    // Stays an optional: no stored name is kept apart from a stored text, as with the selected
    // event code below.
    locationName_ = store.getString(keys::locationName);
    usePreciseLocation_ = store.getBool(keys::usePreciseLocation).value_or(false);
    role_ = appRoleFromString(store.getString(keys::serverRole));
    permissions_ = readPermissions(store.getString(keys::serverPermissions));
    // The store keeps milliseconds and fromMicros takes microseconds, hence the factor: 1500
    // becomes 1500000. Without a stored time the field is emptied, not set to time zero.
    if (const auto ms = store.getInt(keys::lastSyncTime))
        lastSyncTime_ = DateTime::fromMicros(*ms * 1000, false);
    else
        lastSyncTime_.reset();
    settingsEverOpened_ = store.getBool(keys::settingsEverOpened).value_or(false);
    highContrast_ = store.getBool(keys::highContrast).value_or(false);
    lastViewedReportCount_ = toInt(store.getInt(keys::lastViewedReportCount).value_or(0));
    lastViewedRosterCount_ = toInt(store.getInt(keys::lastViewedRosterCount).value_or(0));
    selectedEventCode_ = store.getString(keys::selectedEventCode);
    // A missing key and a stored empty list both give an empty list here.
    enabledModules_ = store.getStringList(keys::enabledModules).value_or(QStringList());
}

// The setters below share this order: the field first, then the store, then the listeners, who
// therefore read the new value. The result of the write goes to noteWrite; the field is not put
// back if the write failed.
void AppController::setThemeMode(ThemeMode mode)
{
    themeMode_ = mode;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setString(keys::themeMode, themeModeName(mode)), store, keys::themeMode);
    notifyListeners();
}

void AppController::setThemeColorIndex(int index)
{
    // No upper bound here: the theme maps an index past its seed list to its fallback colour.
    themeColorIndex_ = std::max(index, 0);
    // The bounded field is what gets stored, not the argument: a call with -3 keeps and writes 0.
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setInt(keys::themeColorIndex, themeColorIndex_), store, keys::themeColorIndex);
    notifyListeners();
}

void AppController::setCompactMode(bool on)
{
    compactMode_ = on;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setBool(keys::compactMode, on), store, keys::compactMode);
    notifyListeners();
}

void AppController::setHighContrast(bool on)
{
    highContrast_ = on;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setBool(keys::highContrast, on), store, keys::highContrast);
    notifyListeners();
}

void AppController::setUsePreciseLocation(bool on)
{
    usePreciseLocation_ = on;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setBool(keys::usePreciseLocation, on), store, keys::usePreciseLocation);
    notifyListeners();
}

// No name and an empty name both remove the key, so the next restoreSettings finds no location
// name in either case.
void AppController::setLocationName(std::optional<QString> name)
{
    locationName_ = name;
    PreferencesStore &store = prefs();
    if (name && !name->isEmpty())
        keys::noteWrite(store.setString(keys::locationName, *name), store, keys::locationName);
    else
        keys::noteWrite(store.remove(keys::locationName), store, keys::locationName);
    notifyListeners();
}

void AppController::setTimeZoneOffset(std::optional<int> minutes)
{
    timeZoneOffset_ = minutes;
    PreferencesStore &store = prefs();
    // Tests whether there is a value, not whether it is nonzero: 0 is written as a chosen UTC,
    // while no value removes the key and so returns to the device's zone at the next restore.
    if (minutes)
        keys::noteWrite(store.setInt(keys::timeZoneOffset, *minutes), store, keys::timeZoneOffset);
    else
        keys::noteWrite(store.remove(keys::timeZoneOffset), store, keys::timeZoneOffset);
    notifyListeners();
}

void AppController::setUsername(QString name)
{
    username_ = name;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setString(keys::username, name), store, keys::username);
    // Runs after username_ has changed and before the listeners are told, so both work with the
    // new name.
    syncChatMentionKeys();
    notifyListeners();
}

void AppController::setDevToolsEnabled(bool on)
{
    devToolsEnabled_ = on;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setBool(keys::devToolsEnabled, on), store, keys::devToolsEnabled);
    notifyListeners();
}

// Tied to a session, unlike the plain display settings, because deviceAccount reads this flag as
// one of the signs that a stored user id belongs to an account. It is only ever set to true here.
void AppController::completeOnboarding(const SessionWork &session)
{
    if (!mayChangeUnder(session, "completeOnboarding"))
        return;
    onboardingComplete_ = true;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setBool(keys::onboardingComplete, true), store, keys::onboardingComplete);
    notifyListeners();
}

void AppController::setChatNotificationPreference(ChatNotificationPreference preference)
{
    // Choosing the current preference again stops here, without a write, a call to the
    // notification service or a notification.
    if (preference == chatNotificationPreference_)
        return;
    chatNotificationPreference_ = preference;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setString(keys::chatNotificationPreference, chatNotificationPreferenceName(preference)),
                    store, keys::chatNotificationPreference);
    // The notification service is handed the preference directly, so it does not depend on the
    // listeners for it.
    notifications_.setChatPreference(preference);
    notifyListeners();
}

// Collects the ids the manifest marks as enabled, in manifest order. Without a module engine the
// list is empty.
QStringList AppController::defaultOnModules() const
{
    QStringList ids;
    if (moduleEngine_)
        for (const ModuleEntry &entry : moduleEngine_->manifest())
            if (entry.enabled)
                ids.append(entry.id);
    return ids;
}

// Tries the switch-off without applying it: no resulting list means that the switch would be
// refused. It uses the same function and inputs as setModuleEnabled, so the two agree on which
// module must stay on.
bool AppController::isLastEnabledModule(const QString &moduleId) const
{
    return !enabledModulesAfterSwitch(enabledModules_, defaultOnModules(), moduleId, false);
}

QCoro::Task<void> AppController::setModuleEnabled(SessionWork session, QString moduleId, bool enabled)
{
    if (!mayChangeUnder(session, "setModuleEnabled"))
        co_return;
    // Switching one module changes only that one; the last one on stays on.
    const std::optional<QStringList> next =
        enabledModulesAfterSwitch(enabledModules_, defaultOnModules(), moduleId, enabled);
    // No list means the switch is refused: the field, the store and the server keep what they had,
    // and no listener is called.
    if (!next)
        co_return;
    // A local copy in the coroutine's frame, so the list sent to the server stays as it is even if
    // enabledModules_ changes during the wait.
    const QStringList sorted = *next;
    enabledModules_ = sorted;
    PreferencesStore &store = prefs();
    keys::noteWrite(store.setStringList(keys::enabledModules, sorted), store, keys::enabledModules);
    notifyListeners();
    // The server's copy follows; its outcome does not change the local list.
    if (QPointer<SyncService> sync = sync_)
        co_await sync->updateEnabledModules(session, sorted);
}

} // namespace quorvel
