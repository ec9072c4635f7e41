#pragma once

#include "platform/preferences_store.h"

#include <QString>

namespace quorvel {

// Preferences in one SQLite table (key, type, value) in WAL mode, read once into memory at open.
class SqlitePreferencesStore final : public PreferencesStore {
public:
    // Opens (creating when needed) the file; check isOpen() / lastError() afterwards.
    explicit SqlitePreferencesStore(const QString &filePath);
    ~SqlitePreferencesStore() override;

    SqlitePreferencesStore(const SqlitePreferencesStore &) = delete;
    SqlitePreferencesStore &operator=(const SqlitePreferencesStore &) = delete;

    bool isOpen() const { return open_; }
    QString filePath() const { return filePath_; }

    // "<application data folder>/preferences.sqlite"
    static QString defaultFilePath();

protected:
    bool persist(const QString &key, const Entry &entry) override;
    bool persistRemove(const QString &key) override;
    bool persistClear() override;

private:
    bool exec(const QString &sql, const QVariantList &values = {});
    void loadAll();

    QString connectionName_;
    QString filePath_;
    bool open_ = false;
};

} // namespace quorvel
