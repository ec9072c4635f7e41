/*
 * Hands out one shared store: the installed one, or else a SQLite store made on first request and
 * kept.
 */
#include "platform/preferences_store.h"
#include "platform/sqlite_preferences_store.h"

namespace quorvel {

namespace {
std::shared_ptr<PreferencesStore> &installed()
{
    static std::shared_ptr<PreferencesStore> store;
    return store;
}
} // namespace

PreferencesStore &PreferencesStoreProvider::instance()
{
    auto &store = installed();
    if (!store)
        store = std::make_shared<SqlitePreferencesStore>(SqlitePreferencesStore::defaultFilePath());
    return *store;
}

// References from instance() do not keep the replaced store alive.
void PreferencesStoreProvider::install(std::shared_ptr<PreferencesStore> store) { installed() = std::move(store); }

} // namespace quorvel
