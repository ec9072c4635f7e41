#pragma once

#include "platform/sqlite_preferences_store.h"

#include <QTemporaryDir>
#include <memory>

namespace quorvel::test {

// A real preferences file in a folder removed with the object.
class TempPreferences {
public:
    TempPreferences()
        : path_(dir_.filePath(QStringLiteral("preferences.sqlite")))
    {
        reopen();
    }
    SqlitePreferencesStore &store() { return *store_; }
    // Closes the file and opens it again, as a new start of the program would.
    void reopen()
    {
        store_.reset();
        store_ = std::make_unique<SqlitePreferencesStore>(path_);
    }
    QString path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<SqlitePreferencesStore> store_;
};

} // namespace quorvel::test
