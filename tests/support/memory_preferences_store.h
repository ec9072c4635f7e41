#pragma once

#include "platform/preferences_store.h"

#include <QHash>

namespace quorvel::test {

// Preferences in memory; failWrites makes every write report a failure without storing.
class MemoryPreferencesStore final : public PreferencesStore {
public:
    bool failWrites = false;
    int writeCount = 0;
    QHash<QString, int> writesOf; // the values written, by key

protected:
    bool persist(const QString &key, const Entry &) override
    {
        if (!accept())
            return false;
        ++writesOf[key];
        return true;
    }
    // Nothing is written anywhere: the array is not joined into one text for it (a season's list
    // is megabytes), as a real storage writes only the changed elements.
    bool persistArray(const QString &, const QList<QByteArray> *, const QList<QByteArray> &) override
    {
        return accept();
    }
    bool persistRemove(const QString &) override { return accept(); }
    bool persistClear(const QStringList &) override { return accept(); }

private:
    bool accept()
    {
        if (failWrites) {
            setError(QStringLiteral("write refused by test"));
            return false;
        }
        ++writeCount;
        return true;
    }
};

} // namespace quorvel::test
